#pragma once

#include "SecretStore.h"

#include <functional>
#include <memory>

// Gives a keyring a time to answer each request, and lets one request out at a time: an unlock
// prompt nobody answers, or a keyring that hangs, counts as no answer once the time is up. The
// request cannot be cancelled (QtKeychain has no way to), so it stays out: its late answer is
// dropped, and until it comes every new request is answered at once with no answer, rather than
// queued behind it to run minutes later.
class TimedSecretStore : public SecretStore
{
    Q_OBJECT

public:
    // Starts the time of one request: expired runs once the time is up (it may run after the answer,
    // and then does nothing).
    using StartTimer = std::function<void(std::function<void()> expired)>;

    TimedSecretStore(std::unique_ptr<SecretStore> keyring, int answerTimeMs, QObject* parent = nullptr);
    TimedSecretStore(std::unique_ptr<SecretStore> keyring, StartTimer startTimer, QObject* parent = nullptr);
    ~TimedSecretStore() override;

    void load(const QString& userCode, Callback done) override;
    void save(const QString& userCode, const PortalSecret& secret, Callback done) override;
    void remove(const QString& userCode, Callback done) override;

    // A request is out, in its time or past it.
    bool isBusy() const { return m_busy; }

signals:
    // A request was answered after its time was up, and its answer dropped. A refusal is still worth
    // knowing: the user did cancel the prompt.
    void answeredLate(SecretStore::Outcome outcome);

private:
    void run(const std::function<void(Callback)>& request, Callback done);
    void answerLater(Callback done, const Answer& answer);

    std::unique_ptr<SecretStore> m_keyring;
    StartTimer m_startTimer;
    bool m_busy = false;
};
