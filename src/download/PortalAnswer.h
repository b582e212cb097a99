#pragma once

#include "HttpError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// What came back for one document request, as the fetch received it.
struct DocumentReply
{
    int status = 0;          // 0: no answer came, or the client refused it while it arrived
    QStringList headerLines; // raw, as received
    QByteArray body;         // the body of the answer (a 2xx answer's, or an error page)
    QString failure;         // the client's text when the request failed; null when it succeeded
    QString passingReason;   // no answer: the cause in the user's words when it passes by itself
    HttpError::Cause cause = HttpError::Cause::Other; // no answer: a cause of ours
};

// What an answer of the portal to a document request is, and what the fetch makes of it.
struct PortalAnswer
{
    enum class Kind
    {
        Document,         // stored
        Outage,           // no answer: waited out with growing pauses
        FrontEndDown,     // a front-end's 502 or 504: the portal behind it may be down, waited out as an outage
        PortalBusy,       // the portal answered that it cannot serve now: waited out like an outage
        SessionEnded,     // the portal's login, or a page that says the session is over: the run stops
        DocumentFailed,   // a server error, or an answer that makes no sense: tried again a few times
        DocumentNotGiven, // the portal refuses this document: tried once more, then given up
        PageInstead,      // an HTML page of the portal instead of the document: tried a few times
        LocalForRun,      // a cause of ours that fails every document (trust): the run stops at once
        LocalForDocument  // a cause of ours for this answer alone (its size): not tried again
    };

    Kind kind = Kind::DocumentFailed;
    // Why it is no document, in the user's words, without a closing period ("sunucu hatası (HTTP
    // 500)"); empty for a document.
    QString reason;
    // A document: the server's file name.
    QString serverFileName;
    // The pause the portal asked for with Retry-After.
    std::optional<qint64> retryAfterMs;
    // An HTML page that stood in for the document (kept for support).
    QString page;

    bool waitsOut() const { return waitsOut(kind); }
    static bool waitsOut(Kind kind)
    {
        return kind == Kind::Outage || kind == Kind::FrontEndDown || kind == Kind::PortalBusy;
    }
    // A reason of the portal's for not giving the document, counted towards the stop after several
    // documents in a row.
    bool portalsRefusal() const
    {
        return kind == Kind::DocumentFailed || kind == Kind::DocumentNotGiven || kind == Kind::PageInstead;
    }
};

// Reads the answer to a request for the document at `address`: the status, the headers
// (Content-Disposition, Content-Type, Location, Retry-After) and, for an HTML page, its text. A body
// is a document only when it is not HTML. A redirect ends the session when it leads to the start or
// login page, the login command, or away from the portal's host; a redirect to another address of
// the portal refuses the document.
PortalAnswer ReadPortalAnswer(const DocumentReply& reply, const QUrl& address, const QDateTime& now);
