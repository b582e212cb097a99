#pragma once

#include <QString>

// A keyring prompt the user cancelled (a new keyring's password, an unlock), remembered in the data
// folder so that the next start does not raise it again: the password and PIN of that user code stay
// in the settings file until the user presses "Kaydet" again. The file holds a digest of the user
// code, not the code itself. An empty path remembers nothing (no keyring is used).
class KeyringRefusal
{
public:
    KeyringRefusal() = default;
    explicit KeyringRefusal(QString path) : m_path(std::move(path)) {}

    bool isFor(const QString& userCode) const;
    void remember(const QString& userCode) const;
    void forget() const;

private:
    static QByteArray digest(const QString& userCode);

    QString m_path;
};
