#pragma once

#include "SecretStore.h"

#include <memory>

#ifdef KANDIL_GLIB_PUMP
class GlibContextPump;
#endif

namespace QKeychain {
class Job;
}

// The system's keyring through QtKeychain: the Secret Service (GNOME Keyring, KWallet) on Linux,
// the Credential Manager on Windows. The entry is text, so a password manager shows it readably.
class KeychainSecretStore : public SecretStore
{
    Q_OBJECT

public:
    explicit KeychainSecretStore(QObject* parent = nullptr);
    ~KeychainSecretStore() override;

    void load(const QString& userCode, Callback done) override;
    void save(const QString& userCode, const PortalSecret& secret, Callback done) override;
    void remove(const QString& userCode, Callback done) override;

private:
    void run(QKeychain::Job* job, const QString& userCode, std::function<Answer(QKeychain::Job&)> answer,
             Callback done);

#ifdef KANDIL_GLIB_PUMP
    // GLib's context run while a request is out (Linux): libsecret answers through it.
    std::unique_ptr<GlibContextPump> m_pump;
#endif
};
