#include "CredentialStore.h"

#include "AppError.h"
#include "ExLib.h"
#include "TimedSecretStore.h"

using namespace Qt::StringLiterals;

CredentialStore::CredentialStore(TExDB& db, std::unique_ptr<SecretStore> keyring, KeyringRefusal refusal,
                                 QObject* parent)
    : QObject(parent), m_table(db), m_keyring(std::move(keyring)), m_refusal(std::move(refusal)),
      m_place(m_keyring ? Place::Unknown : Place::File)
{
    // A late answer acts on nothing stored; only a cancelled prompt is remembered, since the user
    // did cancel it.
    if (auto* timed = qobject_cast<TimedSecretStore*>(m_keyring.get()))
        connect(timed, &TimedSecretStore::answeredLate, this, [this](Outcome outcome) {
            if (outcome == Outcome::Refused) {
                m_refusal.remember();
                emit stateChanged();
            }
        });
}

CredentialStore::~CredentialStore() = default;

CredentialStore::Credentials CredentialStore::readFile() const
{
    return {m_table.Read(AyarlarTable::KullaniciKodu), m_table.Read(AyarlarTable::Parola),
            m_table.Read(AyarlarTable::Sifre)};
}

bool CredentialStore::keyringRefused() const
{
    return m_keyring && m_refusal.isSet();
}

void CredentialStore::forgetRefusal()
{
    if (!keyringRefused())
        return;
    m_refusal.forget();
    emit stateChanged();
}

bool CredentialStore::mayAskKeyring() const
{
    return m_keyring && !m_refusal.isSet();
}

void CredentialStore::show(Fill fill)
{
    const Credentials file = readFile();
    const bool inFile = !file.secret().isEmpty();
    m_shown = {file.KullaniciKodu, file.secret(), inFile || !m_keyring ? Place::File : Place::Unknown};
    if (inFile)
        setPlace(Place::File);
    else if (!m_keyring)
        setPlace(Place::None);
    fill(file);
    if (inFile || !mayAskKeyring() || isWaiting()) {
        emit stateChanged();
        return;
    }
    ++m_loadsUnderway;
    ask([&](SecretStore::Callback answered) { m_keyring->load(file.KullaniciKodu, answered); },
        [this, file, fill = std::move(fill)](const SecretStore::Answer& answer) {
            --m_loadsUnderway;
            if (answer.outcome == Outcome::Done && !answer.secret.isEmpty()) {
                setPlace(Place::Keyring);
                if (fill({file.KullaniciKodu, answer.secret.password, answer.secret.pin}))
                    m_shown = {file.KullaniciKodu, answer.secret, Place::Keyring};
                return;
            }
            if (answer.outcome == Outcome::Done || answer.outcome == Outcome::NotFound) {
                m_shown.from = Place::None;
                setPlace(Place::None);
            } else {
                setPlace(Place::Unknown);
            }
            fill(file);
        });
}

void CredentialStore::loadSecret(const QString& userCode, std::function<void(const PortalSecret&)> ready)
{
    if (!mayAskKeyring() || isWaiting()) {
        ready({});
        return;
    }
    ++m_loadsUnderway;
    ask([&](SecretStore::Callback answered) { m_keyring->load(userCode, answered); },
        [this, ready = std::move(ready)](const SecretStore::Answer& answer) {
            --m_loadsUnderway;
            ready(answer.outcome == Outcome::Done ? answer.secret : PortalSecret{});
        });
}

void CredentialStore::moveIn(std::function<void(bool moved)> done)
{
    const Credentials file = readFile();
    const auto finished = [done = std::move(done)](bool moved) {
        if (done)
            done(moved);
    };
    if (file.secret().isEmpty()) {
        finished(false);
        return;
    }
    setPlace(Place::File);
    if (!mayAskKeyring() || isWaiting()) {
        finished(false);
        return;
    }
    putInKeyring(file.KullaniciKodu, file.secret(), [this, file, finished](KeyringResult result) {
        bool moved = false;
        try {
            if (result == KeyringResult::Held && readFile() == file) {
                emptySecretInFile(file.Parola);
                setPlace(Place::Keyring);
                if (m_shown.userCode == file.KullaniciKodu && m_shown.secret == file.secret())
                    m_shown.from = Place::Keyring;
                moved = true;
            }
        } catch (const AppError&) {
            // The file keeps what it holds; the next start tries again.
        }
        finished(moved);
    });
}

void CredentialStore::store(const Credentials& values, StoreFinished done)
{
    const QString userCode = AyarlarTable::StoredForm(values.KullaniciKodu);
    const PortalSecret secret{TrimBlanks(values.Parola), TrimBlanks(values.Sifre)};
    if (secret.isEmpty()) {
        storeEmptied(userCode, done);
        return;
    }
    const Shown inFile{userCode, secret, Place::File};
    // A prompt cancelled during this save (the restart test's read) is not raised again by it.
    if (!mayAskKeyring()) {
        finish(done, Place::File, inFile, [this, userCode, secret] { writeFile(userCode, secret); });
        return;
    }
    putInKeyring(userCode, secret, [this, userCode, secret, inFile, done](KeyringResult result) {
        if (result != KeyringResult::Held) {
            finish(done, Place::File, inFile, [this, userCode, secret] { writeFile(userCode, secret); });
            return;
        }
        // The keyring holds them: the file keeps the user code and an empty password and PIN.
        finish(done, Place::Keyring, {userCode, secret, Place::Keyring}, [this, userCode] { writeFile(userCode, {}); });
    });
}

void CredentialStore::storeEmptied(const QString& userCode, const StoreFinished& done)
{
    // Boxes that were emptied after they showed the keyring's password and PIN remove its entry
    // (emptying the user code with them clears them all); empty boxes that showed nothing, or what
    // was not known, remove nothing.
    const bool sameCode = m_shown.userCode == userCode || userCode.isEmpty();
    if (m_keyring && m_shown.from == Place::Keyring && sameCode && !m_shown.secret.isEmpty()) {
        removeShown(userCode, done);
        return;
    }
    const bool knownEmpty = !m_keyring || (m_shown.from == Place::None && m_shown.userCode == userCode);
    const Place place = knownEmpty ? Place::None : Place::Unknown;
    finish(done, place, {userCode, {}, place}, [this, userCode] { writeFile(userCode, {}); });
}

void CredentialStore::removeShown(const QString& userCode, const StoreFinished& done)
{
    const Shown shown = m_shown;
    if (!mayAskKeyring()) {
        keepShownInFile(shown, done);
        return;
    }
    ask([&](SecretStore::Callback answered) { m_keyring->remove(shown.userCode, answered); },
        [this, userCode, shown, done](const SecretStore::Answer& answer) {
            if (answer.outcome == Outcome::Done || answer.outcome == Outcome::NotFound) {
                // An emptied user code may have an entry of its own.
                const Place place = userCode == shown.userCode ? Place::None : Place::Unknown;
                finish(done, place, {userCode, {}, place}, [this, userCode] { writeFile(userCode, {}); });
                return;
            }
            keepShownInFile(shown, done);
        });
}

void CredentialStore::keepShownInFile(const Shown& shown, const StoreFinished& done)
{
    // The removal may still land later, or never: the file keeps what the boxes showed, so that the
    // password and PIN are stored whichever way it goes.
    finish(
        done, Place::File, {shown.userCode, shown.secret, Place::File},
        [this, shown] { writeFile(shown.userCode, shown.secret); },
        u"Sistemin parola deposu silmeyi onaylamadı; parola ve şifre ayar dosyasında saklanıyor."_s);
}

void CredentialStore::putInKeyring(const QString& userCode, const PortalSecret& secret,
                                   std::function<void(KeyringResult)> done)
{
    const auto failed = [](const SecretStore::Answer& answer) {
        return answer.outcome == Outcome::Refused ? KeyringResult::Refused : KeyringResult::NoAnswer;
    };
    ask([&](SecretStore::Callback answered) { m_keyring->save(userCode, secret, answered); },
        [this, userCode, secret, failed, done = std::move(done)](const SecretStore::Answer& saved) {
            if (saved.outcome != Outcome::Done) {
                done(failed(saved));
                return;
            }
            ask([&](SecretStore::Callback answered) { m_keyring->load(userCode, answered); },
                [secret, failed, done](const SecretStore::Answer& readBack) {
                    const bool held = readBack.outcome == Outcome::Done && readBack.secret == secret;
                    done(held ? KeyringResult::Held : failed(readBack));
                });
        });
}

void CredentialStore::ask(const std::function<void(SecretStore::Callback)>& request, SecretStore::Callback done)
{
    ++m_requestsOut;
    emit stateChanged();
    request([this, done = std::move(done)](const SecretStore::Answer& answer) {
        if (answer.outcome == Outcome::Refused)
            m_refusal.remember();
        m_unanswered = answer.outcome == Outcome::NoAnswer || answer.outcome == Outcome::Refused;
        // A request that follows this one is counted before this one ends, so that a save never
        // finds the keyring idle between two steps.
        done(answer);
        --m_requestsOut;
        emit stateChanged();
    });
}

void CredentialStore::writeFile(const QString& userCode, const PortalSecret& secret)
{
    const Credentials before = readFile();
    try {
        writeKeys(userCode, secret);
    } catch (const AppError&) {
        // What the file held goes back, as far as it can be written: a failed save loses nothing.
        try {
            writeKeys(before.KullaniciKodu, before.secret());
        } catch (const AppError&) {
            // The error of the save is the one the user sees.
        }
        throw;
    }
}

void CredentialStore::writeKeys(const QString& userCode, const PortalSecret& secret)
{
    const Credentials before = readFile();
    if (!before.secret().isEmpty())
        emptySecretInFile(before.Parola);
    m_table.Write(AyarlarTable::KullaniciKodu, userCode);
    // An empty secret is what the file holds by now.
    if (secret.isEmpty())
        return;
    m_table.Write(AyarlarTable::Parola, secret.password);
    try {
        m_table.Write(AyarlarTable::Sifre, secret.pin);
    } catch (const AppError&) {
        try {
            m_table.Write(AyarlarTable::Parola, QString());
        } catch (const AppError&) {
            // Nothing more can be written now.
        }
        throw;
    }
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

void CredentialStore::finish(const StoreFinished& done, Place place, const Shown& shown,
                             const std::function<void()>& write, const std::optional<QString>& failure)
{
    try {
        write();
    } catch (const AppError& error) {
        m_shown.from = Place::Unknown;
        setPlace(Place::Unknown);
        done(error.text());
        return;
    }
    m_shown = shown;
    setPlace(place);
    done(failure);
}

void CredentialStore::setPlace(Place place)
{
    // Without a keyring the file is the only place there is, or nothing is stored.
    if (!m_keyring && place != Place::None)
        place = Place::File;
    if (m_place == place)
        return;
    m_place = place;
    emit stateChanged();
}
