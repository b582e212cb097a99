/*
 * Puts a time limit on the requests to another SecretStore. load(), save() and remove() go through
 * run(), which passes the request to the keyring and then starts its time. Answer and time-out
 * share one callback holder, so the caller hears once, while m_busy stays set until the keyring
 * itself answers.
 */
#include "TimedSecretStore.h"

#include <QPointer>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

TimedSecretStore::TimedSecretStore(std::unique_ptr<SecretStore> keyring, int answerTimeMs, QObject* parent)
    : TimedSecretStore(
          std::move(keyring),
          [this, answerTimeMs](std::function<void()> expired) { QTimer::singleShot(answerTimeMs, this, expired); },
          parent)
{
}

TimedSecretStore::TimedSecretStore(std::unique_ptr<SecretStore> keyring, StartTimer startTimer, QObject* parent)
    : SecretStore(parent), m_keyring(std::move(keyring)), m_startTimer(std::move(startTimer))
{
}

TimedSecretStore::~TimedSecretStore() = default;

void TimedSecretStore::load(const QString& userCode, Callback done)
{
    // run() calls this lambda before it returns, so capturing the arguments by reference is
    // enough.
    run([&](Callback answered) { m_keyring->load(userCode, std::move(answered)); }, std::move(done));
}

void TimedSecretStore::save(const QString& userCode, const PortalSecret& secret, Callback done)
{
    run([&](Callback answered) { m_keyring->save(userCode, secret, std::move(answered)); }, std::move(done));
}

void TimedSecretStore::remove(const QString& userCode, Callback done)
{
    run([&](Callback answered) { m_keyring->remove(userCode, std::move(answered)); }, std::move(done));
}

void TimedSecretStore::run(const std::function<void(Callback)>& request, Callback done)
{
    if (m_busy) {
        answerLater(std::move(done), {Outcome::NoAnswer, {}, u"an earlier request is still out"_s});
        return;
    }
    // Set before the request goes out, because a keyring that answers at once clears it inside
    // that call.
    m_busy = true;
    // Whichever of the answer and the time-out comes first takes the callback; the other finds none.
    auto pending = std::make_shared<Callback>(std::move(done));
    request([this, pending](const Answer& answer) {
        m_busy = false;
        if (const Callback callback = std::exchange(*pending, nullptr))
            callback(answer);
        else
            emit answeredLate(answer.outcome);
    });
    // The keyring goes with this store, and with it the answer; the time-out must not outlive it.
    m_startTimer([self = QPointer<TimedSecretStore>(this), pending] {
        if (!self)
            return;
        // m_busy stays set: the keyring still has the request, and only its own answer clears it.
        if (const Callback callback = std::exchange(*pending, nullptr))
            callback({Outcome::NoAnswer, {}, u"the keyring did not answer in time"_s});
    });
}

void TimedSecretStore::answerLater(Callback done, const Answer& answer)
{
    // Queued, so the callback does not run inside the caller's own load(), save() or remove(); Qt
    // drops the call if this store is destroyed first.
    QMetaObject::invokeMethod(
        this, [done = std::move(done), answer] { done(answer); }, Qt::QueuedConnection);
}
