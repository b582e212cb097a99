#pragma once

#include <QString>

// What became of one document: stored (its path, size and the SHA-256 of its content) or failed with
// the message that told why, and whether a bulk run can go on after it.
struct DocumentOutcome
{
    // Why a bulk run must stop after this document: the storage folder cannot be written, the portal
    // stayed out of reach past the outage budget, the portal's session has ended, a cause of ours
    // fails every document (the portal's certificate), or "Durdur" ended the document's fetch (then
    // the document is neither failed nor journalled: the next run asks for it).
    enum class RunStop
    {
        None,
        Disk,
        Outage,
        Session,
        Local,
        Stopped
    };

    QString storedPath;
    qint64 size = -1;
    QString sha256; // lower-case hex
    QString failure;
    RunStop stop = RunStop::None;
    QString unwritableFolder; // Disk: the folder, as the user reads it
    QString writeReason;      // Disk: why it cannot be written
    QString localCause;       // Local: what fails every document, in the user's words
    // Given up for a reason of the portal's (a server error, a refusal, a page instead of the
    // document): the reason in the user's words. A run stops when several documents in a row end so.
    QString portalReason;
    // Given up because the portal sent pages instead of the document.
    bool pagesInstead = false;
    // A bulk run's document that kept failing in a way that passes (no answer, the front-end's 502 or
    // 504, a busy answer) while it was not yet known whether the portal serves the next ones: asked
    // for again after them.
    bool heldBack = false;

    bool stored() const { return !storedPath.isEmpty(); }

    // The text as a sentence that ends with one period.
    static QString sentence(const QString& text)
    {
        const QString trimmed = text.trimmed();
        return trimmed.endsWith(u'.') || trimmed.endsWith(u'!') || trimmed.endsWith(u'?') ? trimmed : trimmed + u'.';
    }

    static DocumentOutcome failedWith(const QString& failure)
    {
        DocumentOutcome outcome;
        outcome.failure = failure;
        return outcome;
    }
};
