#pragma once

#include "SecretStore.h"

#include <memory>

// Gives a keyring a time to answer each request: an unlock prompt nobody answers, or a keyring
// that hangs, counts as no answer once the time is up, and its late answer is dropped.
class TimedSecretStore : public SecretStore
{
    Q_OBJECT

public:
    TimedSecretStore(std::unique_ptr<SecretStore> keyring, int answerTimeMs, QObject* parent = nullptr);
    ~TimedSecretStore() override;

    void load(const QString& userCode, Callback done) override;
    void save(const QString& userCode, const PortalSecret& secret, Callback done) override;
    void remove(const QString& userCode, Callback done) override;

private:
    // The callback that runs first of the answer and the time-out, and only once.
    Callback timed(Callback done);

    std::unique_ptr<SecretStore> m_keyring;
    int m_answerTimeMs;
};
