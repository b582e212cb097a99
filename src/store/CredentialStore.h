#pragma once

#include "AyarlarTable.h"
#include "KeyringRefusal.h"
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
// password and PIN). Nothing leaves the file before the keyring has been read back to hold it,
// nothing is removed while it is not known what is stored, and the file never holds a user code
// beside another code's password and PIN, nor a password beside another save's PIN.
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

    // What the program knows of the stored password and PIN.
    enum class Place
    {
        Unknown, // not known yet, or the keyring did not answer
        Keyring,
        File,
        None, // neither holds any
    };

    // Without a keyring the password and PIN stay in the file always. refusal remembers a keyring
    // prompt the user cancelled.
    CredentialStore(TExDB& db, std::unique_ptr<SecretStore> keyring, KeyringRefusal refusal = {},
                    QObject* parent = nullptr);
    ~CredentialStore() override;

    // The stored values as the file holds them, trimmed. Throws AppError when it cannot be read.
    Credentials readFile() const;

    // Puts stored values into the boxes; false when the boxes did not take them (the user code was
    // changed while the keyring's answer was on its way).
    using Fill = std::function<bool(const Credentials&)>;
    // Hands the stored values to fill: at once what the file holds, and again once the keyring has
    // given the password and PIN (when it is asked and answers). What the boxes took is what they
    // show, which a later save of emptied boxes goes by. Throws AppError when the file cannot be read.
    void show(Fill fill);
    // The keyring's password and PIN for the user code, empty when it holds none, does not answer, or
    // may not be asked (a cancelled prompt, a request already out).
    void loadSecret(const QString& userCode, std::function<void(const PortalSecret&)> ready);
    bool isLoadingSecret() const { return m_loadsUnderway > 0; }

    // A password and PIN that the file still holds go into the keyring: written, read back and
    // compared, and only then emptied in the file. On any failure the file keeps them. done, when
    // given, learns whether they moved. Throws AppError when the file cannot be read.
    void moveIn(std::function<void(bool moved)> done = {});

    // Stores the values trimmed: the password and PIN in the keyring (read back before the file's
    // are emptied) or, where none answers, in the file. Emptied boxes remove the stored password and
    // PIN only when the boxes showed them; an entry the keyring did not confirm removed stays in the
    // file. done gets the error's text when the values could not be stored.
    using StoreFinished = std::function<void(const std::optional<QString>& failure)>;
    void store(const Credentials& values, StoreFinished done);

    Place place() const { return m_place; }
    // A keyring request is out and in its time: a save waits for its answer.
    bool isWaiting() const { return m_requestsOut > 0; }
    // The last keyring request got no answer, and nothing was changed by it.
    bool keyringDidNotAnswer() const { return m_unanswered; }
    // The user cancelled a keyring prompt: until "Kaydet" the keyring is not asked again, and the
    // password and PIN stay in the file.
    bool keyringRefused() const;
    // "Kaydet" was pressed: the user's word that the keyring may prompt again.
    void forgetRefusal();

signals:
    // The place, the waiting, the refusal or an unanswered request changed.
    void stateChanged();

private:
    enum class KeyringResult
    {
        Held,
        Refused,
        NoAnswer,
    };
    using Outcome = SecretStore::Outcome;

    // What the boxes were last given, and from where.
    struct Shown
    {
        QString userCode;
        PortalSecret secret;
        Place from = Place::Unknown;
    };

    // A keyring request, counted while it is out; a refusal is remembered.
    void ask(const std::function<void(SecretStore::Callback)>& request, SecretStore::Callback done);
    // A keyring is used and no prompt of it was cancelled since the last "Kaydet".
    bool mayAskKeyring() const;
    // done(Held) once the keyring holds the secret as read back.
    void putInKeyring(const QString& userCode, const PortalSecret& secret, std::function<void(KeyringResult)> done);
    void storeEmptied(const QString& userCode, const StoreFinished& done);
    void removeShown(const QString& userCode, const StoreFinished& done);
    void keepShownInFile(const Shown& shown, const StoreFinished& done);
    // Writes the file's three keys, the old password and PIN emptied first, so that no failure in
    // between leaves a user code beside another code's secret or half of a secret; on a failure
    // what the file held is put back as far as it can be.
    void writeFile(const QString& userCode, const PortalSecret& secret);
    void writeKeys(const QString& userCode, const PortalSecret& secret);
    // Empties the file's password and PIN; when the PIN cannot be emptied, the password is put back
    // so that the file never holds half a secret that would later replace the keyring's whole one.
    void emptySecretInFile(const QString& password);
    // Runs a write of the file: on success the place and what the boxes show, else the error's text.
    void finish(const StoreFinished& done, Place place, const Shown& shown, const std::function<void()>& write,
                const std::optional<QString>& failure = std::nullopt);
    void setPlace(Place place);

    AyarlarTable m_table;
    std::unique_ptr<SecretStore> m_keyring;
    KeyringRefusal m_refusal;
    Place m_place;
    Shown m_shown;
    int m_loadsUnderway = 0;
    int m_requestsOut = 0;
    bool m_unanswered = false;
};
