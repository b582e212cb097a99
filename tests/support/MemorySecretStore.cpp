/*
 * Each request is logged first, then refused or worked out against the map at once; only the
 * callback waits for the event loop. A load made right after a save therefore finds the new entry,
 * even before either callback has run.
 */
#include "MemorySecretStore.h"

#include <QTimer>

using namespace Qt::StringLiterals;

void MemorySecretStore::load(const QString& userCode, Callback done)
{
    requests << u"load "_s + userCode;
    if (refusesEverything())
        return answerLater(std::move(done), refusal());
    if (!entries.contains(userCode))
        return answerLater(std::move(done), {Outcome::NotFound, {}, {}});
    // A copy is altered here, so the stored entry stays as it was saved.
    PortalSecret secret = entries.value(userCode);
    if (behaviour == Behaviour::ReadsBackOther)
        secret.password += u"?"_s;
    answerLater(std::move(done), {Outcome::Done, secret, {}});
}

void MemorySecretStore::save(const QString& userCode, const PortalSecret& secret, Callback done)
{
    requests << u"save "_s + userCode;
    if (refusesEverything())
        return answerLater(std::move(done), refusal());
    // Returning before the insert keeps an earlier entry for the same user when the write fails.
    if (behaviour == Behaviour::SaveFails)
        return answerLater(std::move(done), {Outcome::NoAnswer, {}, u"the keyring refused the write"_s});
    entries.insert(userCode, secret);
    answerLater(std::move(done), {Outcome::Done, {}, {}});
}

void MemorySecretStore::remove(const QString& userCode, Callback done)
{
    requests << u"remove "_s + userCode;
    if (refusesEverything())
        return answerLater(std::move(done), refusal());
    answerLater(std::move(done), {entries.remove(userCode) > 0 ? Outcome::Done : Outcome::NotFound, {}, {}});
}

void MemorySecretStore::answerLater(Callback done, const Answer& answer)
{
    if (behaviour == Behaviour::Silent)
        return;
    // With the store as context object, destroying it before the loop runs cancels the answer.
    QTimer::singleShot(0, this, [done = std::move(done), answer] { done(answer); });
}

// Silent belongs here too, so that a save or removal that gets no answer also leaves the entries
// untouched.
bool MemorySecretStore::refusesEverything() const
{
    return behaviour == Behaviour::NoKeyring || behaviour == Behaviour::RefusesUnlock || behaviour == Behaviour::Silent;
}

SecretStore::Answer MemorySecretStore::refusal() const
{
    return {Outcome::NoAnswer,
            {},
            behaviour == Behaviour::RefusesUnlock ? u"the unlock prompt was dismissed"_s : u"no keyring"_s};
}
