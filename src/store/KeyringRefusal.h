#pragma once

#include <QString>

// A keyring prompt the user cancelled (a new keyring's password, an unlock), remembered in the data
// folder, which is this user's, so that the next start does not raise it again: the password and
// PIN stay in the settings file until the user presses "Kaydet" again. An empty path remembers
// nothing (no keyring is used).
class KeyringRefusal
{
public:
    KeyringRefusal() = default;
    explicit KeyringRefusal(QString path) : m_path(std::move(path)) {}

    bool isSet() const;
    void remember() const;
    void forget() const;

private:
    QString m_path;
};
