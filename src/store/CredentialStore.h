#pragma once

#include "AyarlarTable.h"
#include "PortalSecret.h"
#include "SecretStore.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TExDB;

// Where the three portal credentials of the settings page are kept: the user code in the settings
// file always; the password and PIN in the system's keyring where one answers, else in the file as
// they always were. The file keeps its format, so an older Kandil still reads it (with an empty
// password and PIN). Nothing leaves the file before the keyring has been read back to hold it.
class CredentialStore : public QObject
{
    Q_OBJECT

public:
    struct Credentials
    {
        QString KullaniciKodu;
        QString Parola;
        QString Sifre;

        bool operator==(const Credentials&) const = default;
        PortalSecret secret() const { return {Parola, Sifre}; }
    };

    enum class Place
    {
        Unknown, // no keyring answer yet
        Keyring,
        File,
    };

    // Without a keyring the password and PIN stay in the file always.
    CredentialStore(TExDB& db, std::unique_ptr<SecretStore> keyring, QObject* parent = nullptr);
    ~CredentialStore() override;

    // The stored values as the file holds them, trimmed. Throws AppError when it cannot be read.
    Credentials readFile() const;
    // Whether the password and PIN of values read from the file are to be fetched from the keyring:
    // a keyring is used and the file holds neither.
    bool secretInKeyring(const Credentials& file) const;
    // The keyring's password and PIN for the user code, empty when it holds none or does not answer.
    void loadSecret(const QString& userCode, std::function<void(const PortalSecret&)> ready);
    bool isLoadingSecret() const { return m_loadsUnderway > 0; }

    // A password and PIN that the file still holds go into the keyring: written, read back and
    // compared, and only then emptied in the file. On any failure the file keeps them. done, when
    // given, learns whether they moved. Throws AppError when the file cannot be read.
    void moveIn(std::function<void(bool moved)> done = {});

    // Stores the values trimmed: the password and PIN in the keyring (read back before the file's
    // are emptied) or, where none answers, in the file; a keyring entry of a user code left behind
    // is removed. done gets the error's text when the file could not be written; values written
    // before the failure stay written.
    using StoreFinished = std::function<void(const std::optional<QString>& failure)>;
    void store(const Credentials& values, StoreFinished done);

    Place place() const { return m_place; }

signals:
    void placeChanged(CredentialStore::Place place);

private:
    // done(true) once the keyring holds the secret as read back (an empty secret: no entry).
    void putInKeyring(const QString& userCode, const PortalSecret& secret, std::function<void(bool held)> done);
    void finishStore(const QString& userCode, const PortalSecret& secret, bool inKeyring, const StoreFinished& done);
    // Empties the file's password and PIN; when the PIN cannot be emptied, the password is put back
    // so that the file never holds half a secret that would later replace the keyring's whole one.
    void emptySecretInFile(const QString& password);
    void setPlace(Place place);

    AyarlarTable m_table;
    std::unique_ptr<SecretStore> m_keyring;
    Place m_place;
    int m_loadsUnderway = 0;
};
