#pragma once

#include <QString>

// What became of one document: stored (its path, size and the SHA-256 of its content) or failed with
// the message that told why, and whether a bulk run can go on after it.
struct DocumentOutcome
{
    // Why a bulk run must stop after this document: the storage folder cannot be written, the portal
    // stayed out of reach past the outage budget, the portal's session has ended, or "Durdur" ended
    // the document's fetch.
    enum class RunStop
    {
        None,
        Disk,
        Outage,
        Session,
        Stopped
    };

    QString storedPath;
    qint64 size = -1;
    QString sha256; // lower-case hex
    QString failure;
    RunStop stop = RunStop::None;
    QString unwritableFolder; // Disk: the folder, as the user reads it
    QString writeReason;      // Disk: why it cannot be written
    // Given up on server errors: their reason in the user's words. A run stops when every
    // document of several in a row ends so.
    QString serverError;

    bool stored() const { return !storedPath.isEmpty(); }

    static DocumentOutcome failedWith(const QString& failure)
    {
        DocumentOutcome outcome;
        outcome.failure = failure;
        return outcome;
    }
};
