/*
 * Moves the portal password and PIN between the settings file and a keyring that answers through
 * callbacks. Both store and moveIn go through putInKeyring, which reports a secret as held only
 * after a matching read-back, and only then is the file's copy emptied. The outcome is kept in
 * m_place, and placeChanged announces a change of it. Reading starts with readFile; loadSecret
 * follows when secretInKeyring says so, as it uses the keyring without testing for one.
 */
#include "CredentialStore.h"

#include "AppError.h"
#include "ExLib.h"
#include "SecretStore.h"

// m_place tests the member, not the parameter, which is empty after the move; this relies on
// m_keyring being declared before m_place.
CredentialStore::CredentialStore(TExDB& db, std::unique_ptr<SecretStore> keyring, QObject* parent)
    : QObject(parent), m_table(db), m_keyring(std::move(keyring)), m_place(m_keyring ? Place::Unknown : Place::File)
{
}

CredentialStore::~CredentialStore() = default;

CredentialStore::Credentials CredentialStore::readFile() const
{
    return {m_table.Read(AyarlarTable::KullaniciKodu), m_table.Read(AyarlarTable::Parola),
            m_table.Read(AyarlarTable::Sifre)};
}

bool CredentialStore::secretInKeyring(const Credentials& file) const
{
    return m_keyring && file.secret().isEmpty();
}

void CredentialStore::loadSecret(const QString& userCode, std::function<void(const PortalSecret&)> ready)
{
    ++m_loadsUnderway;
    m_keyring->load(userCode, [this, ready = std::move(ready)](const SecretStore::Answer& answer) {
        // Lowered before ready runs, so a callback that asks isLoadingSecret no longer counts this
        // load.
        --m_loadsUnderway;
        setPlace(answer.outcome == SecretStore::Outcome::NoAnswer ? Place::File : Place::Keyring);
        ready(answer.outcome == SecretStore::Outcome::Done ? answer.secret : PortalSecret{});
    });
}

void CredentialStore::moveIn(std::function<void(bool moved)> done)
{
    const Credentials file = readFile();
    const auto finish = [done = std::move(done)](bool moved) {
        if (done)
            done(moved);
    };
    if (!m_keyring || file.secret().isEmpty()) {
        finish(false);
        return;
    }
    setPlace(Place::File);
    putInKeyring(file.KullaniciKodu, file.secret(), [this, file, finish](bool held) {
        bool moved = false;
        try {
            // A save made meanwhile has put its own values in place.
            if (held && readFile() == file) {
                // When this throws, the two lines below are not reached, so done learns that
                // nothing moved.
                emptySecretInFile(file.Parola);
                setPlace(Place::Keyring);
                moved = true;
            }
        } catch (const AppError&) {
            // The file keeps what it holds; the next start tries again.
        }
        finish(moved);
    });
}

void CredentialStore::store(const Credentials& values, StoreFinished done)
{
    // The keyring entry is named by the code as the file will give it back, so a later loadSecret
    // with readFile's user code finds it.
    const QString userCode = AyarlarTable::StoredForm(values.KullaniciKodu);
    const PortalSecret secret{TrimBlanks(values.Parola), TrimBlanks(values.Sifre)};
    if (!m_keyring) {
        finishStore(userCode, secret, false, done);
        return;
    }
    putInKeyring(userCode, secret, [this, userCode, secret, done = std::move(done)](bool held) {
        finishStore(userCode, secret, held, done);
    });
}

void CredentialStore::finishStore(const QString& userCode, const PortalSecret& secret, bool inKeyring,
                                  const StoreFinished& done)
{
    try {
        // Read before any write: the old password is needed to undo a half-finished emptying, and
        // the old user code to find a keyring entry left behind.
        const Credentials before = readFile();
        m_table.Write(AyarlarTable::KullaniciKodu, userCode);
        if (inKeyring) {
            emptySecretInFile(before.Parola);
        } else {
            m_table.Write(AyarlarTable::Parola, secret.password);
            m_table.Write(AyarlarTable::Sifre, secret.pin);
        }
        setPlace(inKeyring ? Place::Keyring : Place::File);
        if (inKeyring && before.KullaniciKodu != userCode)
            m_keyring->remove(before.KullaniciKodu, [](const SecretStore::Answer&) {});
        done(std::nullopt);
    } catch (const AppError& error) {
        done(error.text());
    }
}

void CredentialStore::putInKeyring(const QString& userCode, const PortalSecret& secret,
                                   std::function<void(bool held)> done)
{
    using Outcome = SecretStore::Outcome;
    // An empty secret counts as held when no entry remains, so any reply but NoAnswer will do.
    if (secret.isEmpty()) {
        m_keyring->remove(userCode, [done = std::move(done)](const SecretStore::Answer& answer) {
            done(answer.outcome != Outcome::NoAnswer);
        });
        return;
    }
    m_keyring->save(userCode, secret,
                    [this, userCode, secret, done = std::move(done)](const SecretStore::Answer& saved) {
                        if (saved.outcome != Outcome::Done) {
                            done(false);
                            return;
                        }
                        // An accepted save is not enough: done(true) lets the caller empty the
                        // file, so the secret must first come back equal.
                        m_keyring->load(userCode, [secret, done](const SecretStore::Answer& readBack) {
                            done(readBack.outcome == Outcome::Done && readBack.secret == secret);
                        });
                    });
}

void CredentialStore::emptySecretInFile(const QString& password)
{
    m_table.Write(AyarlarTable::Parola, QString());
    try {
        m_table.Write(AyarlarTable::Sifre, QString());
    } catch (const AppError&) {
        m_table.Write(AyarlarTable::Parola, password);
        throw;
    }
}

void CredentialStore::setPlace(Place place)
{
    if (m_place == place)
        return;
    m_place = place;
    emit placeChanged(place);
}
