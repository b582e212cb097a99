#pragma once

#include <QSet>
#include <QString>

// What a test, a benchmark or the demo wants of the demo portal.
struct DemoPortalOptions
{
    int rows = 25;           // declarations in the lists
    int pageSize = 10;       // rows a result page shows
    int latencyMs = 0;       // pause before every answer
    int waitNoticeMs = 2000; // how long the lists' wait notice stays while a page is fetched

    // Documents: a pause before each, the share of answers that fail with one of the document faults
    // listed in faults, and how long the time-out fault keeps silent.
    int documentLatencyMs = 0;
    int documentFaultPercent = 100;
    int documentStallMs = 35000;

    // The credentials the login page accepts; an empty one accepts any non-empty input.
    QString userCode;
    QString password;
    QString pin;

    // Faults by name, each read by the area it concerns (for instance "status500", "noDisposition",
    // "timeout", "redirect", "waitNotice").
    QSet<QString> faults;

    // A deadline day in the document area. After outageAfterDocuments documents the server refuses
    // every connection for outageMs; the first busyAnswers document requests are answered 503 with
    // "Retry-After: <busyRetryAfter>"; after sessionEndsAfterDocuments documents the session ends
    // and document requests get the login page (HTML, no Content-Disposition). Negative or 0: off.
    int outageAfterDocuments = -1;
    int outageMs = 0;
    int busyAnswers = 0;
    QString busyRetryAfter = QStringLiteral("1");
    int sessionEndsAfterDocuments = -1;
    // How document requests of that ended session are answered: "loginPage" (200, the login page),
    // "redirect" (302 to the start page), "401" or "403".
    QString sessionEndAnswer = QStringLiteral("loginPage");

    // Answers the portal gives in its other ordinary ways. The documents of one row (by its oid)
    // answer 500 every time (only its "BYN" or "THK" one when alwaysFailingKind names it), or 404; the first
    // busyPageAnswers document requests get the portal's busy page (200, HTML, the busy text); after heldAfterDocuments
    // documents (0: from the first), heldAnswers document requests (-1: all) are held without an answer for heldMs.
    QString alwaysFailingOid;
    QString alwaysFailingKind;
    QString missingOid;
    int busyPageAnswers = 0;
    int heldAfterDocuments = -1;
    int heldAnswers = -1;
    int heldMs = 0;

    // How the list pages meet that ended session. Off: their document scripts open the document
    // address as always, and its answer is the login page. On: the scripts ask the portal for the
    // session first and, once it has ended, take their own page to the login page instead, as the
    // portal's pages do on their next call.
    bool sessionEndLeavesListPage = false;

    bool hasFault(const QString& name) const { return faults.contains(name); }

    // A portal that misbehaves at random (DemoChaos): from this seed (0: off) every document request
    // gets an answer drawn from the chaos table instead of the faults above. A held answer waits at
    // most chaosHeldMs, a silent one chaosSilenceMs; an outage lasts at most chaosOutageMs.
    quint64 chaosSeed = 0;
    int chaosHeldMs = 100;
    int chaosSilenceMs = 3000;
    int chaosOutageMs = 1000;

    // A portal on a deadline day. The start page answers first this many times with 503 and its busy
    // page, then this many times with 200 and a page without the login script. The result page with
    // this number (from 1; 0: none) answers the busy text instead of the list this many times (-1:
    // always); the list page's script fetches it again after busyRetryMs, as the portal's window
    // does. unknownRowMarkup: the lists' rows come in markup of a kind the portal never used.
    int startPageBusyAnswers = 0;
    int startPageWithoutScriptAnswers = 0;
    int busyResultPage = 0;
    int busyResultPageAnswers = 0;
    int busyRetryMs = 1000;
    bool unknownRowMarkup = false;

    // The account that the demo and the end-to-end tests of the login log in with.
    static DemoPortalOptions demoAccount()
    {
        DemoPortalOptions options;
        options.userCode = QStringLiteral("11111111111");
        options.password = QStringLiteral("demo");
        options.pin = QStringLiteral("1234");
        return options;
    }
};
