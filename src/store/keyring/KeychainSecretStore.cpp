#include "KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#ifdef KANDIL_GLIB_PUMP
#include "GlibContextPump.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#endif

using namespace Qt::StringLiterals;

namespace {

SecretStore::Answer done()
{
    return {SecretStore::Outcome::Done, {}, {}};
}

SecretStore::Answer readAnswer(QKeychain::Job& job)
{
    const auto secret = PortalSecret::fromEntry(static_cast<QKeychain::ReadPasswordJob&>(job).textData());
    if (!secret)
        return {SecretStore::Outcome::NoAnswer, {}, u"the keyring entry is not one of this program"_s};
    return {SecretStore::Outcome::Done, *secret, {}};
}

// Whether a keyring service runs or can be started: a Secret Service, or KDE's wallet, which QtKeychain
// speaks to on Plasma. QtKeychain gives one error for a cancelled prompt and for a session without any
// keyring service; only the first is the user's refusal.
bool secretServiceReachable()
{
#ifdef KANDIL_GLIB_PUMP
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names)
        return false;
    const QStringList activatable = names->activatableServiceNames().value();
    for (const QString& service :
         {u"org.freedesktop.secrets"_s, u"org.kde.kwalletd6"_s, u"org.kde.kwalletd5"_s, u"org.kde.kwalletd"_s}) {
        if (names->isServiceRegistered(service).value() || activatable.contains(service))
            return true;
    }
    return false;
#else
    return true;
#endif
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QObject* parent) : SecretStore(parent)
{
#ifdef KANDIL_GLIB_PUMP
    m_pump = std::make_unique<GlibContextPump>();
#endif
}

KeychainSecretStore::~KeychainSecretStore() = default;

void KeychainSecretStore::load(const QString& userCode, Callback done)
{
    run(new QKeychain::ReadPasswordJob(Service), userCode, readAnswer, std::move(done));
}

void KeychainSecretStore::save(const QString& userCode, const PortalSecret& secret, Callback done)
{
    auto* job = new QKeychain::WritePasswordJob(Service);
    job->setTextData(secret.toEntry());
    run(
        job, userCode, [](QKeychain::Job&) { return ::done(); }, std::move(done));
}

void KeychainSecretStore::remove(const QString& userCode, Callback done)
{
    run(
        new QKeychain::DeletePasswordJob(Service), userCode, [](QKeychain::Job&) { return ::done(); }, std::move(done));
}

void KeychainSecretStore::run(QKeychain::Job* job, const QString& userCode,
                              std::function<Answer(QKeychain::Job&)> answer, Callback done)
{
    job->setKey(userCode);
    // A job goes only after its answer: libsecret answers into the job it was given, so a job
    // deleted before (with its store) would be written to after its end. Once the store has gone,
    // the answer reaches nobody.
    job->setAutoDelete(true);
    // Never the plain settings file QtKeychain falls back to on request: without a keyring the
    // secrets stay in Kandil's own file.
    job->setInsecureFallback(false);
    connect(
        job, &QKeychain::Job::finished, this,
        [this, answer = std::move(answer), done = std::move(done)](QKeychain::Job* finished) {
#ifdef KANDIL_GLIB_PUMP
            m_pump->release();
#endif
            switch (finished->error()) {
            case QKeychain::NoError:
                done(answer(*finished));
                break;
            case QKeychain::EntryNotFound:
                // A write finds nothing only when the keyring to write into could not be had:
                // libsecret's answer when the prompt for a new keyring was dismissed.
                if (qobject_cast<QKeychain::WritePasswordJob*>(finished))
                    done({Outcome::Refused, {}, finished->errorString()});
                else
                    done({Outcome::NotFound, {}, {}});
                break;
            case QKeychain::NoBackendAvailable:
            case QKeychain::NotImplemented:
                done({Outcome::NoAnswer, {}, finished->errorString()});
                break;
            default:
                // A cancelled prompt comes as one of these (libsecret's "cancelled" is no error
                // of its own to QtKeychain), and so does a keyring that turned the request down;
                // so does a session without a Secret Service, which the next start tries again.
                done({secretServiceReachable() ? Outcome::Refused : Outcome::NoAnswer, {}, finished->errorString()});
            }
        });
#ifdef KANDIL_GLIB_PUMP
    m_pump->hold();
#endif
    job->start();
}
