#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <httplib.h>
#include <mutex>

class DemoPortal;

// A portal that misbehaves at random, from a seed: every document request gets an answer drawn from
// a table of what real servers and their front-ends send (server errors, gateway pages, busy answers,
// refusals, redirects, pages instead of the document, answers without a file name, connections that
// end early, held and trickling answers, file names quoted, unquoted and odd). What a document does
// is fixed per document (it fails always, its first few times, or never), drawn from the seed and the
// document's name, so it does not depend on the order of the requests. Over the whole portal the seed
// may bring episodes: an outage (connections refused, or gateway pages, or connections ending
// without an answer), a busy spell, and the session's end at some request, told by the login page, a
// redirect or a 403.
//
// It records every document request with the answer it got, and the bytes it served as each
// document, for tests to check the run against.
class DemoChaos
{
public:
    // What a document's failing answers are.
    enum class Failure
    {
        None,
        ConnectionEnds,           // the status and headers, then the connection ends with no body
        ShortBody,                // the connection ends half way through the announced body
        Silence,                  // no answer for chaosSilenceMs
        Status500,                // the portal's own error page
        Status502,                // a front-end's "502 Bad Gateway" page
        Status503,                // busy, with Retry-After
        Status504,                // a front-end's "504 Gateway Time-out" page
        Status403,                // no right to this document
        Status404,                // no such document
        Status410,                // gone
        DispatchRedirect,         // 302 to another of the portal's dispatch commands
        Status304,                // not modified, to a request that asked for nothing of the kind
        RedirectWithoutLocation,  // 302 without a Location
        ErrorPage,                // 200, the portal's error page, no Content-Disposition
        ErrorPageWithDisposition, // 200, the error page under the document's file name
        BusyPage,                 // 200, the portal's busy text
        PdfWithoutDisposition,    // 200, the document without Content-Disposition
        DispositionWithoutName,   // 200, the document with "Content-Disposition: attachment"
    };
    enum class Persistence
    {
        Never,
        FirstTimes,
        Always
    };
    // How a good answer travels.
    enum class Delivery
    {
        Whole,
        Held,    // after a pause of at most chaosHeldMs
        Trickle, // in small pieces with pauses between them
    };
    // How the ended session answers a document request.
    enum class SessionEnd
    {
        LoginPage,
        StartPageRedirect,
        LoginDispatchRedirect,
        OtherHostRedirect,
        Forbidden
    };
    enum class OutageForm
    {
        Refused,
        GatewayPages,
        ConnectionsEnd
    };

    struct DocumentPlan
    {
        Failure failure = Failure::None;
        Persistence persistence = Persistence::Never;
        int failingTimes = 0; // FirstTimes: how many
        Delivery delivery = Delivery::Whole;
        int heldMs = 0;
        QString disposition; // the Content-Disposition value of a good answer
        QString fileName;    // the file name it means, as the portal names the document
        QByteArray body;     // the document
    };

    struct Episodes
    {
        // From this document request (counted from 1; 0: none) the portal is out for outageMs.
        int outageAtRequest = 0;
        int outageMs = 0;
        OutageForm outageForm = OutageForm::Refused;
        // From this request, this many requests are answered 503 (a busy portal).
        int busyFromRequest = 0;
        int busyRequests = 0;
        // At this request the session ends, and every later request of its token gets `sessionEnd`.
        int sessionEndsAtRequest = 0;
        SessionEnd sessionEnd = SessionEnd::LoginPage;
    };

    // One document request as it was answered.
    struct Answered
    {
        qint64 atMs = 0;  // since the epoch
        QString document; // "BYN:<oid>"
        QString answer;   // what it got ("document", "Status500", "outage", "sessionEnded", …)
        bool episode = false;
    };

    DemoChaos(quint64 seed, int heldMs, int silenceMs, int outageMs);

    quint64 seed() const { return m_seed; }
    const Episodes& episodes() const { return m_episodes; }
    // What the document ("BYN" or "THK") does; the same for every call.
    DocumentPlan plan(const QString& kind, const QString& oid) const;
    // The plan in a few words, for the report of a failing seed.
    QString describe(const QStringList& documents) const;
    // The requests answered so far, with their time from the first ("+0 BYN:7000 document, +12 …;
    // an episode's answers marked with '*'), for the report of a failing seed.
    QString history() const;

    // Answers a document request.
    void answer(DemoPortal& portal, const httplib::Request& request, httplib::Response& response);

    // From now on every document is served whole and no episode begins: the portal serves them all.
    void calm();

    QList<Answered> answered() const;
    // The bytes served as each document whole ("BYN:<oid>" -> body).
    QHash<QString, QByteArray> served() const;
    // The first request whose answer told the session's end; 0 when none did.
    int sessionEndedAtRequest() const;

    static QString documentKey(const QString& kind, const QString& oid) { return kind + u':' + oid; }
    static QString failureName(Failure failure);

private:
    // Which of the episodes answers this request (its number from 1); empty when none.
    QString episodeAnswer(DemoPortal& portal, int request, const QString& token, httplib::Response& response);
    // Answers with the document's own failure when it is one of its failing times.
    bool answeredFailure(DemoPortal& portal, const DocumentPlan& plan, int times, httplib::Response& response);
    void serveDocument(DemoPortal& portal, const DocumentPlan& plan, httplib::Response& response);
    void record(const QString& document, const QString& answer, bool episode);

    const quint64 m_seed;
    const int m_heldMs;
    const int m_silenceMs;
    Episodes m_episodes;
    mutable std::mutex m_mutex;
    bool m_calm = false;
    int m_requests = 0;
    qint64 m_outageUntilMs = 0;
    QString m_endedToken;
    int m_sessionEndedAt = 0;
    QHash<QString, int> m_timesAsked;
    QList<Answered> m_answered;
    QHash<QString, QByteArray> m_served;
};
