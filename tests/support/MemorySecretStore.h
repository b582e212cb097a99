#pragma once

#include "SecretStore.h"

#include <QList>
#include <QMap>
#include <QStringList>

// A keyring in memory that answers from the event loop, as a real one does, and can be told to
// fail the ways a real one fails, or to hold its requests until the test answers them.
class MemorySecretStore : public SecretStore
{
    Q_OBJECT

public:
    enum class Behaviour
    {
        Answers,
        NoKeyring,      // every request: no answer
        RefusesUnlock,  // every request: the user dismissed the unlock prompt
        CancelsPrompt,  // every request: the user cancelled the prompt (a new keyring's password)
        Silent,         // no request is ever answered
        SaveFails,      // writes fail, reads and removals answer
        ReadsBackOther, // writes succeed but a read gives something else
        Holds,          // every request waits for answerHeld(); nothing happens before
    };

    using SecretStore::SecretStore;

    void load(const QString& userCode, Callback done) override;
    void save(const QString& userCode, const PortalSecret& secret, Callback done) override;
    void remove(const QString& userCode, Callback done) override;

    // Answers the oldest held request as the behaviour given would have, its effect (a write, a
    // removal) happening now. False when none is held.
    bool answerHeld(Behaviour as = Behaviour::Answers);
    qsizetype heldCount() const { return m_held.size(); }

    Behaviour behaviour = Behaviour::Answers;
    QMap<QString, PortalSecret> entries;
    QStringList requests; // "load 111", "save 111", "remove 111", in order

private:
    struct Request
    {
        enum Kind
        {
            Load,
            Save,
            Remove
        } kind;
        QString userCode;
        PortalSecret secret;
        Callback done;
    };

    void take(Request request);
    // The request's effect and its answer, as the behaviour has them.
    Answer respond(const Request& request, Behaviour as);
    static Answer refusal(Behaviour as);

    QList<Request> m_held;
};
