#pragma once

#include "PortalSecret.h"

#include <QLatin1String>
#include <QObject>
#include <QString>
#include <functional>

// Where the portal password and PIN are kept when the system has a keyring: one entry of the
// service "Kandil" a user code, the user code being the entry's account. Every request answers
// later, on the thread that made it, exactly once while the store lives; a store that goes away
// drops the answers still due. QtKeychain cannot cancel a request, so one that is out stays out
// until the keyring answers it, however late.
class SecretStore : public QObject
{
    Q_OBJECT

public:
    static constexpr QLatin1String Service{"Kandil"};

    enum class Outcome
    {
        Done,     // loaded (the secret set), saved or removed
        NotFound, // the keyring answered: no entry for this user code
        NoAnswer, // no keyring, a time-out, an earlier request still out
        Refused,  // the keyring declined: a prompt cancelled (a new keyring's password, an unlock)
    };

    struct Answer
    {
        Outcome outcome = Outcome::NoAnswer;
        PortalSecret secret; // a load's result
        QString reason;      // why there was no answer, for the developer
    };

    using Callback = std::function<void(const Answer&)>;

    using QObject::QObject;

    virtual void load(const QString& userCode, Callback done) = 0;
    virtual void save(const QString& userCode, const PortalSecret& secret, Callback done) = 0;
    virtual void remove(const QString& userCode, Callback done) = 0;
};
