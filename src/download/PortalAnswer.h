#pragma once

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
    QByteArray body;         // the body of a 2xx answer
    QString failure;         // the client's text when the request failed; null when it succeeded
    QString passingReason;   // no answer: the cause in the user's words when it passes by itself
};

// What an answer of the portal to a document request is, and what the fetch makes of it.
struct PortalAnswer
{
    enum class Kind
    {
        Document,        // stored
        Outage,          // no answer: waited out with growing pauses
        PortalBusy,      // the portal answered that it cannot serve now: waited out like an outage
        SessionEnded,    // the portal's login, or a page that says the session is over: the run stops
        DocumentFailed,  // a server error: tried again after growing pauses, a few times
        DocumentNotGiven // the portal refuses this document: tried once more, then given up
    };

    Kind kind = Kind::DocumentFailed;
    // Why it is no document, in the user's words ("sunucu hatası (HTTP 500)"); empty for a document.
    QString reason;
    // A document: the server's file name.
    QString serverFileName;
    // The pause the portal asked for with Retry-After.
    std::optional<qint64> retryAfterMs;
    // An HTML page that stood in for the document (kept for support when the portal is busy).
    QString page;

    bool waitsOut() const { return kind == Kind::Outage || kind == Kind::PortalBusy; }
};

// Reads the answer to a request for the document at `address`: the status, the headers
// (Content-Disposition, Content-Type, Location, Retry-After) and, for an HTML page, its text. A
// redirect to the start, login or dispatch page of the address's own host means the session has
// ended; a redirect anywhere else is a refusal of the document.
PortalAnswer ReadPortalAnswer(const DocumentReply& reply, const QUrl& address, const QDateTime& now);
