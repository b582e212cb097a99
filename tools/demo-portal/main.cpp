// demo-portal: serves the stand-in portal on loopback until it is interrupted.

#include "DemoPortal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <csignal>
#include <cstdio>

namespace {

// Set by the signal handler, the only thing a handler may safely do; the event loop looks at it.
volatile std::sig_atomic_t stopRequested = 0;

// SIGINT and SIGTERM both arrive here and end the program the same way. QCoreApplication::quit()
// may not be called from a signal handler, since it can take locks or allocate memory that the
// interrupted code is using, so that call is left to the timer in main().
void onStopSignal(int)
{
    stopRequested = 1;
}

} // namespace

// Reads the command line into DemoPortalOptions, starts the portal and the maker's service, prints
// their addresses and then sits in the event loop until a stop signal. The options must be
// complete before the portal is constructed, because it keeps its own copy. The exit code is 1
// when the CA file cannot be written, a server cannot start or the answer file cannot be read.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("demo-portal"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A stand-in for the e-Beyanname portal over HTTPS on loopback."));
    parser.addHelpOption();
    // Defaults are given as text and converted further down with toInt(), which yields 0 for
    // anything that is not a number. So "--port abc" behaves like "--port 0" and takes a free
    // port.
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to serve on (0: a free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    // The default is a full path made from the directory the program is started in, so the ca=
    // line printed later can be used from another directory too.
    const QCommandLineOption caOut(QStringLiteral("ca-out"), QStringLiteral("Where to write the CA certificate (PEM)."),
                                   QStringLiteral("file"), QDir::current().filePath(QStringLiteral("demo-ca.pem")));
    const QCommandLineOption rows(QStringLiteral("rows"), QStringLiteral("Declarations in the lists."),
                                  QStringLiteral("n"), QStringLiteral("25"));
    const QCommandLineOption pageSize(QStringLiteral("page-size"), QStringLiteral("Rows a result page shows."),
                                      QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption latency(QStringLiteral("latency"), QStringLiteral("Pause before every answer (ms)."),
                                     QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption fault(QStringLiteral("fault"), QStringLiteral("A fault to simulate (repeatable)."),
                                   QStringLiteral("name"));
    // These three credentials have no default value, so leaving one out gives an empty string, and
    // the login then accepts any non-empty input for that field.
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Accepted user code (empty: any)."),
                                  QStringLiteral("code"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Accepted password (empty: any)."),
                                      QStringLiteral("text"));
    const QCommandLineOption pin(QStringLiteral("pin"), QStringLiteral("Accepted PIN (empty: any)."),
                                 QStringLiteral("text"));
    const QCommandLineOption serviceAnswer(QStringLiteral("service-answer"),
                                           QStringLiteral("File whose text the maker's service answers with "
                                                          "(default: every kind of advert)."),
                                           QStringLiteral("file"));
    const QCommandLineOption documentLatency(QStringLiteral("document-latency"),
                                             QStringLiteral("Pause before every document answer (ms)."),
                                             QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption documentFaultPercent(
        QStringLiteral("document-fault-percent"),
        QStringLiteral("Share of document answers that fail with one of the document faults given (0-100)."),
        QStringLiteral("percent"), QStringLiteral("100"));
    const QCommandLineOption documentStall(QStringLiteral("document-stall"),
                                           QStringLiteral("Silence of the documentTimeout fault (ms)."),
                                           QStringLiteral("ms"), QStringLiteral("35000"));
    // An option has to be added before process() runs, otherwise the parser rejects it as unknown.
    // A new option therefore needs three steps: its definition, its place in one of these lists
    // and its copy into the options below.
    parser.addOptions({port, caOut, rows, pageSize, latency, fault, user, password, pin, serviceAnswer});
    parser.addOptions({documentLatency, documentFaultPercent, documentStall});
    // A deadline day at the portal.
    const QCommandLineOption startBusy(QStringLiteral("start-busy"),
                                       QStringLiteral("Answers of the start page with 503 and a busy page."),
                                       QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption startWithoutScript(
        QStringLiteral("start-without-script"),
        QStringLiteral("Answers of the start page, after the busy ones, with 200 and no login script."),
        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption busyPage(QStringLiteral("busy-page"),
                                      QStringLiteral("Result page (from 1) answered with the busy text."),
                                      QStringLiteral("n"), QStringLiteral("0"));
    // The default is 1 here but 0 in DemoPortalOptions, so --busy-page has an effect by itself:
    // "--busy-page 3" makes page 3 busy once, and the next request for it gets the list.
    const QCommandLineOption busyPageAnswers(QStringLiteral("busy-page-answers"),
                                             QStringLiteral("How often that page is busy (-1: always)."),
                                             QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption busyRetry(QStringLiteral("busy-retry"),
                                       QStringLiteral("When the list's window asks again for a busy page (ms)."),
                                       QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption unknownRowMarkup(QStringLiteral("unknown-row-markup"),
                                              QStringLiteral("List rows in markup the list reading does not know."));
    parser.addOptions({startBusy, startWithoutScript, busyPage, busyPageAnswers, busyRetry, unknownRowMarkup});
    // A deadline day in the document area.
    const QCommandLineOption outageAfter(QStringLiteral("outage-after-documents"),
                                         QStringLiteral("Documents served before the server refuses connections."),
                                         QStringLiteral("n"), QStringLiteral("-1"));
    // Works together with --outage-after-documents: that one sets the moment, this one the length.
    // With the default of 0 ms no lasting outage comes about, so a simulated outage needs both.
    const QCommandLineOption outage(QStringLiteral("outage"), QStringLiteral("How long connections are refused (ms)."),
                                    QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption busyDocuments(QStringLiteral("busy-documents"),
                                           QStringLiteral("Document requests answered 503 with Retry-After."),
                                           QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption busyRetryAfter(QStringLiteral("busy-retry-after"),
                                            QStringLiteral("The Retry-After of those answers."),
                                            QStringLiteral("value"), QStringLiteral("1"));
    const QCommandLineOption sessionEndsAfter(QStringLiteral("session-ends-after-documents"),
                                              QStringLiteral("Documents served before the session ends."),
                                              QStringLiteral("n"), QStringLiteral("-1"));
    parser.addOptions({outageAfter, outage, busyDocuments, busyRetryAfter, sessionEndsAfter});
    // The portal's other ordinary ways with documents.
    const QCommandLineOption sessionEndAnswer(
        QStringLiteral("session-end-answer"),
        QStringLiteral("How documents of the ended session are answered: loginPage, redirect, 401 or 403."),
        QStringLiteral("how"), QStringLiteral("loginPage"));
    const QCommandLineOption failingDocument(QStringLiteral("failing-document"),
                                             QStringLiteral("The oid of a document that answers 500 every time."),
                                             QStringLiteral("oid"));
    const QCommandLineOption failingKind(QStringLiteral("failing-kind"),
                                         QStringLiteral("Only this document of that oid fails: BYN or THK."),
                                         QStringLiteral("kind"));
    const QCommandLineOption missingDocument(QStringLiteral("missing-document"),
                                             QStringLiteral("The oid of a document that answers 404."),
                                             QStringLiteral("oid"));
    // Differs from --busy-documents, which gives 503 with Retry-After. These answers look like a
    // success by their status, and only the HTML body shows that no document came.
    const QCommandLineOption busyDocumentPages(
        QStringLiteral("busy-document-pages"),
        QStringLiteral("Document requests answered with the busy page (200, HTML)."), QStringLiteral("n"),
        QStringLiteral("0"));
    const QCommandLineOption heldAfter(QStringLiteral("held-after-documents"),
                                       QStringLiteral("Documents served before requests are held unanswered."),
                                       QStringLiteral("n"), QStringLiteral("-1"));
    const QCommandLineOption heldAnswers(QStringLiteral("held-answers"),
                                         QStringLiteral("How many requests are held (-1: all)."), QStringLiteral("n"),
                                         QStringLiteral("-1"));
    const QCommandLineOption held(QStringLiteral("held"), QStringLiteral("How long a request is held (ms)."),
                                  QStringLiteral("ms"), QStringLiteral("0"));
    parser.addOptions({sessionEndAnswer, failingDocument, failingKind, missingDocument, busyDocumentPages, heldAfter,
                       heldAnswers, held});
    const QCommandLineOption chaos(QStringLiteral("chaos"),
                                   QStringLiteral("Answer documents at random from this seed (0: off), as the chaos "
                                                  "test's portal does."),
                                   QStringLiteral("seed"), QStringLiteral("0"));
    parser.addOption(chaos);
    // Ends the program right here for --help or an unknown option, before a CA file is written or
    // a port is taken.
    parser.process(app);

    // Fields without a command line option keep the defaults of the struct: waitNoticeMs,
    // sessionEndLeavesListPage and the three chaos times.
    DemoPortalOptions options;
    options.rows = parser.value(rows).toInt();
    // A result page holds at least one row, so 0, a negative number and text that is not a number
    // all become 1.
    options.pageSize = qMax(1, parser.value(pageSize).toInt());
    options.latencyMs = parser.value(latency).toInt();
    options.documentLatencyMs = parser.value(documentLatency).toInt();
    // Kept within 0 to 100: 150 becomes 100 and -3 becomes 0.
    options.documentFaultPercent = qBound(0, parser.value(documentFaultPercent).toInt(), 100);
    options.documentStallMs = parser.value(documentStall).toInt();
    // The list needs a name of its own because begin() and end() must come from the same
    // container, and each call of values() returns a new list. The set then folds a fault that was
    // given twice into one.
    const QStringList faults = parser.values(fault);
    options.faults = QSet<QString>(faults.begin(), faults.end());
    options.userCode = parser.value(user);
    options.password = parser.value(password);
    options.pin = parser.value(pin);
    options.startPageBusyAnswers = parser.value(startBusy).toInt();
    options.startPageWithoutScriptAnswers = parser.value(startWithoutScript).toInt();
    options.busyResultPage = parser.value(busyPage).toInt();
    // The names cross over here: the option busyPageAnswers belongs to the list's result page and
    // fills busyResultPageAnswers, while the field busyPageAnswers, which concerns documents, is
    // filled from busyDocumentPages.
    options.busyResultPageAnswers = parser.value(busyPageAnswers).toInt();
    options.busyRetryMs = parser.value(busyRetry).toInt();
    // A plain switch without a value, so its presence is what counts.
    options.unknownRowMarkup = parser.isSet(unknownRowMarkup);
    options.outageAfterDocuments = parser.value(outageAfter).toInt();
    options.outageMs = parser.value(outage).toInt();
    options.busyAnswers = parser.value(busyDocuments).toInt();
    options.busyRetryAfter = parser.value(busyRetryAfter);
    options.sessionEndsAfterDocuments = parser.value(sessionEndsAfter).toInt();
    options.sessionEndAnswer = parser.value(sessionEndAnswer);
    options.alwaysFailingOid = parser.value(failingDocument);
    options.alwaysFailingKind = parser.value(failingKind);
    options.missingOid = parser.value(missingDocument);
    options.busyPageAnswers = parser.value(busyDocumentPages).toInt();
    options.heldAfterDocuments = parser.value(heldAfter).toInt();
    options.heldAnswers = parser.value(heldAnswers).toInt();
    options.heldMs = parser.value(held).toInt();
    // The seed is an unsigned 64-bit number, too wide for toInt(). Text that is not a number gives
    // 0, which leaves the chaos mode off.
    options.chaosSeed = parser.value(chaos).toULongLong();

    DemoPortal portal(options);
    // Written before the server starts, so the CA file is in place by the time a client learns the
    // address and has to verify the certificate.
    if (!portal.writeCaPem(parser.value(caOut))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(parser.value(caOut)));
        return 1;
    }
    if (!portal.start(parser.value(port).toInt())) {
        std::fprintf(stderr, "cannot serve on port %s\n", qPrintable(parser.value(port)));
        return 1;
    }
    // Runs on a free port of its own over plain HTTP, apart from the portal's port.
    if (!portal.service().start()) {
        std::fprintf(stderr, "cannot serve the maker's service\n");
        return 1;
    }
    // The origin contains the port, which is known only after the service has started, so this
    // cannot move above start().
    QString answer = DemoService::sampleAnswer(portal.service().origin());
    if (parser.isSet(serviceAnswer)) {
        QFile file(parser.value(serviceAnswer));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(parser.value(serviceAnswer)));
            return 1;
        }
        answer = QString::fromUtf8(file.readAll());
    }
    // Set before the addresses are printed, so a client that waits for those lines gets the chosen
    // answer from its first request.
    portal.service().setAnswer(answer);
    // One key=value pair a line, for a script to read. With port 0 this is where the caller learns
    // which ports were taken.
    std::printf("host=%s\nca=%s\nservice=%s\n", qPrintable(portal.host()), qPrintable(parser.value(caOut)),
                qPrintable(portal.service().host()));
    // Output to a pipe is buffered in blocks, and the program now runs on until it is stopped.
    // Without the flush a waiting reader would not see the lines until the end.
    std::fflush(stdout);

    // Quit through the event loop on Ctrl+C (SIGINT, on Windows too) or SIGTERM so the server stops
    // cleanly. Standard C signals and a timer that looks for the request work on every system.
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    QTimer stopCheck;
    // A signal that arrives before exec() is not lost: the flag stays set and the first tick finds
    // it. quit() makes exec() return 0.
    QObject::connect(&stopCheck, &QTimer::timeout, &app, [] {
        if (stopRequested)
            QCoreApplication::quit();
    });
    // Looking every 100 ms means a stop request waits about a tenth of a second at most while the
    // event loop is idle.
    stopCheck.start(100);
    const int code = app.exec();
    // Stops the HTTPS server while the portal is still whole, so no handler is running when its
    // members are destroyed. Handlers waiting in DemoServer::pause() are woken, so a long latency
    // does not hold up the exit.
    portal.stop();
    return code;
}
