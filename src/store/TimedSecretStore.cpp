/*
 * Puts a time limit on each request by handing the wrapped store a callback that shares one slot
 * with a timer; whichever comes first empties the slot.
 */
#include "TimedSecretStore.h"

#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

TimedSecretStore::TimedSecretStore(std::unique_ptr<SecretStore> keyring, int answerTimeMs, QObject* parent)
    : SecretStore(parent), m_keyring(std::move(keyring)), m_answerTimeMs(answerTimeMs)
{
}

TimedSecretStore::~TimedSecretStore() = default;

void TimedSecretStore::load(const QString& userCode, Callback done)
{
    m_keyring->load(userCode, timed(std::move(done)));
}

void TimedSecretStore::save(const QString& userCode, const PortalSecret& secret, Callback done)
{
    m_keyring->save(userCode, secret, timed(std::move(done)));
}

void TimedSecretStore::remove(const QString& userCode, Callback done)
{
    m_keyring->remove(userCode, timed(std::move(done)));
}

SecretStore::Callback TimedSecretStore::timed(Callback done)
{
    // Shared because the timer and the keyring each hold a copy of answerOnce, and both must see
    // the slot emptied.
    auto pending = std::make_shared<Callback>(std::move(done));
    const auto answerOnce = [pending](const Answer& answer) {
        if (!*pending)
            return;
        const Callback callback = std::exchange(*pending, nullptr);
        callback(answer);
    };
    // With this as context, the time-out goes unreported once the store is destroyed.
    QTimer::singleShot(m_answerTimeMs, this, [answerOnce, ms = m_answerTimeMs] {
        answerOnce({Outcome::NoAnswer, {}, u"the keyring did not answer within %1 ms"_s.arg(ms)});
    });
    return answerOnce;
}
