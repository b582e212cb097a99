#pragma once

#include "SecretStore.h"

#include <QMap>
#include <QStringList>

// A keyring in memory that answers from the event loop, as a real one does, and can be told to
// fail the ways a real one fails.
class MemorySecretStore : public SecretStore
{
    Q_OBJECT

public:
    enum class Behaviour
    {
        Answers,
        NoKeyring,      // every request: no answer
        RefusesUnlock,  // every request: the user dismissed the unlock prompt
        Silent,         // no request is ever answered
        SaveFails,      // writes fail, reads and removals answer
        ReadsBackOther, // writes succeed but a read gives something else
    };

    using SecretStore::SecretStore;

    void load(const QString& userCode, Callback done) override;
    void save(const QString& userCode, const PortalSecret& secret, Callback done) override;
    void remove(const QString& userCode, Callback done) override;

    Behaviour behaviour = Behaviour::Answers;
    QMap<QString, PortalSecret> entries;
    QStringList requests; // "load 111", "save 111", "remove 111", in order

private:
    // Answers later from the event loop, or not at all when the behaviour says so.
    void answerLater(Callback done, const Answer& answer);
    bool refusesEverything() const;
    Answer refusal() const;
};
