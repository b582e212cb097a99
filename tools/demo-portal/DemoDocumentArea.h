#pragma once

#include <QByteArray>
#include <QString>

class DemoPortal;

// The portal's document answers: beyannameGoruntule(oid) and tahakkukGoruntule(oid), called by the
// list rows' scripts, open "/belge?tur=BYN|THK&oid=…&TOKEN=…" in a new window; the answer carries the
// document as a small PDF with "Content-Disposition: attachment; filename=…" and a name of six "_"
// pieces ending in BYN or THK. Only an open session's token is served.
//
// Options: documentLatencyMs delays every document; the faults "documentStatus500",
// "documentNoDisposition", "documentRedirect", "documentTimeout" (silence for documentStallMs) and
// "documentTruncated" (the connection ends half way through the announced body) strike
// documentFaultPercent of the answers, one of the listed faults at random each time. The deadline-day
// options bring a busy portal (503 with Retry-After), an outage after some documents (connections
// refused) and a session that ends after some documents (the login page instead of a document, or,
// with sessionEndLeavesListPage, the list page's next document call going to the login page).
// With a chaos seed every document request is answered by DemoChaos instead.
class DemoDocumentArea
{
public:
    static void registerRoutes(DemoPortal& portal);

    // The script block list pages carry for their rows' document calls; it needs the session
    // script's sessionToken (DemoLoginArea::sessionScript). When it asks for the session, a call
    // first asks "/oturum?TOKEN=…" ("acik" or "kapali") and, for a session that has ended, takes its
    // page to the login page "/giris.html" instead of opening the document.
    static QString documentScript(bool asksForSession = false);

    // The address path and query of a document ("BYN" or "THK"), without the origin.
    static QString documentTarget(const QString& kind, const QString& oid, const QString& token);

    // The server's file name of a document: "<oid>_1_KDV1_201701_000001_<kind>.pdf", the oid made
    // of letters and digits only.
    static QString fileName(const QString& kind, const QString& oid);

    // A small valid PDF whose page shows the text.
    static QByteArray pdf(const QString& text);
};
