/*
 * Each request is logged and handed to take(), which answers it, holds it or drops it by the
 * current behaviour. respond() applies the effect to entries and builds the answer, both for
 * immediate requests and for those answerHeld() releases.
 */
#include "MemorySecretStore.h"

#include <QMetaObject>

using namespace Qt::StringLiterals;

void MemorySecretStore::load(const QString& userCode, Callback done)
{
    requests << u"load "_s + userCode;
    take({Request::Load, userCode, {}, std::move(done)});
}

void MemorySecretStore::save(const QString& userCode, const PortalSecret& secret, Callback done)
{
    requests << u"save "_s + userCode;
    take({Request::Save, userCode, secret, std::move(done)});
}

void MemorySecretStore::remove(const QString& userCode, Callback done)
{
    requests << u"remove "_s + userCode;
    take({Request::Remove, userCode, {}, std::move(done)});
}

bool MemorySecretStore::answerHeld(Behaviour as)
{
    if (m_held.isEmpty())
        return false;
    // Taken off the list before its callback runs, so the callback may make new requests or answer
    // the next one.
    const Request request = m_held.takeFirst();
    const Answer answer = respond(request, as);
    // Silent uses the request up without calling back, and the result is still true.
    if (as != Behaviour::Silent)
        request.done(answer);
    return true;
}

void MemorySecretStore::take(Request request)
{
    if (behaviour == Behaviour::Holds) {
        m_held << std::move(request);
        return;
    }
    if (behaviour == Behaviour::Silent)
        return;
    // The effect on entries happens now and only the callback waits for the event loop. With this
    // object as context, a queued answer is dropped if the store is destroyed first.
    const Answer answer = respond(request, behaviour);
    QMetaObject::invokeMethod(
        this, [done = std::move(request.done), answer] { done(answer); }, Qt::QueuedConnection);
}

SecretStore::Answer MemorySecretStore::respond(const Request& request, Behaviour as)
{
    // These behaviours turn down every kind of request before entries is touched.
    switch (as) {
    case Behaviour::NoKeyring:
    case Behaviour::RefusesUnlock:
    case Behaviour::CancelsPrompt:
    case Behaviour::Silent:
        return refusal(as);
    default:
        break;
    }
    switch (request.kind) {
    case Request::Load: {
        if (!entries.contains(request.userCode))
            return {Outcome::NotFound, {}, {}};
        PortalSecret secret = entries.value(request.userCode);
        // Only the copy changes: a stored "abc" reads back as "abc?" while the entry keeps "abc".
        if (as == Behaviour::ReadsBackOther)
            secret.password += u"?"_s;
        return {Outcome::Done, secret, {}};
    }
    case Request::Save:
        // Checked before the insert, so an earlier entry keeps its old secret.
        if (as == Behaviour::SaveFails)
            return {Outcome::NoAnswer, {}, u"the keyring refused the write"_s};
        entries.insert(request.userCode, request.secret);
        return {Outcome::Done, {}, {}};
    case Request::Remove:
        return {entries.remove(request.userCode) > 0 ? Outcome::Done : Outcome::NotFound, {}, {}};
    }
    return {};
}

SecretStore::Answer MemorySecretStore::refusal(Behaviour as)
{
    switch (as) {
    case Behaviour::RefusesUnlock:
        return {Outcome::Refused, {}, u"the unlock prompt was dismissed"_s};
    case Behaviour::CancelsPrompt:
        return {Outcome::Refused, {}, u"the prompt was cancelled"_s};
    default:
        return {Outcome::NoAnswer, {}, u"no keyring"_s};
    }
}
