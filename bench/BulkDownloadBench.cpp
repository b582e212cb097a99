// BulkDownloadBench: the bulk download run over 50 rows against the demo portal without latency,
// with a scripted pop-up page that opens each document's address at once (no browser). Prints the
// wall time per row beside the pauses the run itself makes per row, once with the accrual waiting
// for its own fetch and once with the old fixed 1000-cycle pause after the accrual script. A GET
// runs on its worker while the window thread sits in the fetch's first 100-cycle polling wait, so a
// fast fetch hides inside that wait.
//
// It also prints the time of one document GET with a new client (and so a new TLS connection) per
// request against one client whose connection is kept, as a bulk run's requests share it, and the
// time of a second run over the same rows, which the journal lets skip every stored document.
//
// Last, a run of 12 rows with the program's own pauses through a 60 s outage that begins after the
// second document (the demo portal refuses connections): the requests sent into the outage and the
// run's time beside the outage plus the pauses it waited. It takes about a minute and a half.

#include "AppState.h"
#include "BulkDownloadRun.h"
#include "DemoDocumentArea.h"
#include "DemoPortal.h"
#include "DocumentFetcher.h"
#include "DocumentPage.h"
#include "ExLib.h"
#include "HttpClient.h"
#include "InstallSettings.h"
#include "ListViewFetchSource.h"
#include "ListViewRows.h"
#include "Pacing.h"
#include "ProcessHelpers.h"
#include "RecordingMessages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRows = 50;
// The cycles of WaitWithMessages the run and the fetch make per row: the run's 25 after selecting
// and 1 between the documents; per document the fetch's first polling wait of 100 and the wait of
// 100 after storing.
constexpr int kRunCycles = 25 + 1;
constexpr int kFetchCyclesPerDocument = 100 + 100;
constexpr int kOldAccrualPause = 1000;

// Opens the document's address in the "download page" as soon as the row script runs.
class InstantPopupPage : public DocumentPage
{
public:
    std::function<void(const QUrl&)> open;
    QString origin;
    QString token;

    QString documentHtml() override { return QString(); }
    bool executeScript(const QString& script) override
    {
        static const QRegularExpression call(u"^(beyanname|tahakkuk)Goruntule\\('([^']*)'"_s);
        const QRegularExpressionMatch match = call.match(script);
        const QString kind = match.captured(1) == u"beyanname"_s ? u"BYN"_s : u"THK"_s;
        const QUrl address(origin + DemoDocumentArea::documentTarget(kind, match.captured(2), token));
        QTimer::singleShot(0, [this, address] { open(address); });
        return true;
    }
    void clickByTitle(const QString&) override {}
    void setInputValue(const QString&, const QString&) override {}
    bool isBusy() const override { return false; }
};

constexpr int kOutageRows = 12;
constexpr int kOutageMs = 60000;

struct RunFigures
{
    double msPerRow = 0;
    qsizetype messages = 0;
    BulkDownloadRun::Counts counts;
    double totalMs = 0;
    QStringList runMessages;
};

RunFigures runOnce(DemoPortal& portal, const InstallSettings& settings, const QString& folder, int accrualFixedPause,
                   int rowCount = kRows)
{
    AppState state;
    QString html;
    QList<DeclarationRow> rows;
    for (int i = 0; i < rowCount; ++i) {
        DeclarationRow row;
        row.SiraNo = ZeroPad(i + 1, 2);
        row.BIndir = row.TIndir = u"Evet"_s;
        row.AdSoyadUnvan = u"MÜKELLEF %1 LTD. ŞTİ."_s.arg(i + 1);
        row.Durumu = u"Onaylandı"_s;
        row.Donemi = u"%1/2017-%1/2017"_s.arg(i % 12 + 1, 2, 10, QLatin1Char('0'));
        row.VergiNo = u"2000000%1"_s.arg(i, 3, 10, QLatin1Char('0'));
        row.RowId = QString::number(3000 + i);
        rows << row;
        html += u"<TR id=row"_s + row.RowId + u"><TD><A onclick=\"beyannameGoruntule('"_s + row.RowId +
                u"')\">B</A><A onclick=\"tahakkukGoruntule('"_s + row.RowId + u"')\">T</A></TD></TR>\r"_s;
    }
    state.StoredListHtml = html;
    state.CurrentPageKind = ListPageKind::DeclarationList;

    QTreeWidget list;
    SetUpDeclarationList(&list);
    AppendRows(&list, rows);
    QLineEdit folderEdit(folder);
    ListViewFetchSource source(&list, &folderEdit);
    RecordingMessages messages;
    const Pacing pacing;
    DocumentFetcher fetcher(state, settings, source, messages, pacing, [](const QString&) {});
    InstantPopupPage page;
    page.origin = portal.origin();
    page.token = portal.openSession(u"bench"_s);
    page.open = [&fetcher](const QUrl& address) {
        bool cancel = false;
        fetcher.WebBrowser2BeforeNavigate2(address, &cancel);
    };
    BulkDownloadRun run(state, page, fetcher, {.list = &list, .storageFolder = &folderEdit}, messages, pacing);
    run.setAccrualFixedPause(accrualFixedPause);

    QElapsedTimer timer;
    timer.start();
    run.run();
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    return {elapsed / rowCount, qsizetype(run.runMessages().size()), run.counts(), elapsed, run.runMessages()};
}

// The run through an outage, with the program's pauses: the requests into the outage are the
// failed attempts the run told of.
void printOutageRun(const QString& folder)
{
    DemoPortalOptions options;
    options.outageAfterDocuments = 2;
    options.outageMs = kOutageMs;
    DemoPortal portal(options);
    InstallSettings settings;
    settings.extraCaFile = folder + u"ca.pem"_s;
    if (!QDir().mkpath(folder) || !portal.writeCaPem(settings.extraCaFile) || !portal.start()) {
        std::fprintf(stderr, "cannot start the demo portal for the outage\n");
        return;
    }
    const RunFigures figures = runOnce(portal, settings, folder + u"Veri/$YIL/"_s, 0, kOutageRows);
    const Pacing pacing;
    int waitedMs = 0;
    int requests = 0;
    static const QRegularExpression pause(u"^Bağlantı sorunu: .*\\. (\\d+) sn sonra yeniden denenecek\\.$"_s);
    for (const QString& message : figures.runMessages) {
        const QRegularExpressionMatch match = pause.match(message);
        if (match.hasMatch()) {
            ++requests;
            waitedMs += match.captured(1).toInt() * 1000;
        }
    }
    std::printf("\n%d rows through a %d s outage after the second document, the program's pauses (first %d ms, "
                "longest %d ms)\n",
                kOutageRows, kOutageMs / 1000, pacing.retryFirstMs, pacing.retryLongestMs);
    std::printf("  requests into the outage:  %d (failed attempts, one a pause)\n", requests);
    std::printf("  pauses waited:             %8.1f s\n", waitedMs / 1000.0);
    std::printf("  run time:                  %8.1f s  (outage %d s; run time over the pauses waited: %.2fx)\n",
                figures.totalMs / 1000, kOutageMs / 1000, figures.totalMs / waitedMs);
    std::printf("  downloaded %d, skipped %d, failed %d\n", figures.counts.downloaded, figures.counts.skipped,
                figures.counts.failed);
    portal.stop();
}

double msPerCycle()
{
    QElapsedTimer timer;
    timer.start();
    WaitWithMessages(1000);
    return double(timer.nsecsElapsed()) / 1e6 / 1000;
}

// One GET's time, with a new client each time or with one client whose connection is kept.
double fetchMs(DemoPortal& portal, const InstallSettings& settings, bool keepConnection)
{
    const QString token = portal.openSession(u"bench"_s);
    constexpr int kFetches = 40;
    HttpClient kept(settings.extraCaFile);
    kept.get(portal.origin() + DemoDocumentArea::documentTarget(u"BYN"_s, u"0"_s, token)); // connects
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kFetches; ++i) {
        const QString address = portal.origin() + DemoDocumentArea::documentTarget(u"BYN"_s, QString::number(i), token);
        if (keepConnection) {
            kept.get(address);
        } else {
            HttpClient client(settings.extraCaFile);
            client.get(address);
        }
    }
    return double(timer.nsecsElapsed()) / 1e6 / kFetches;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    DemoPortal portal;
    InstallSettings settings;
    settings.extraCaFile = dir.filePath(u"ca.pem"_s);
    if (!dir.isValid() || !portal.writeCaPem(settings.extraCaFile) || !portal.start()) {
        std::fprintf(stderr, "cannot start the demo portal\n");
        return 1;
    }

    const double cycle = msPerCycle();
    const double fetch = fetchMs(portal, settings, false);
    const double keptFetch = fetchMs(portal, settings, true);
    const int newCycles = kRunCycles + 2 * kFetchCyclesPerDocument;
    // The accrual's fetch runs inside the fixed pause, and the pause's own cycles go on only after it.
    const int oldCycles = kRunCycles + 2 * kFetchCyclesPerDocument + kOldAccrualPause;
    const double newMandated = newCycles * cycle;
    const double oldMandated = oldCycles * cycle;

    const RunFigures waiting = runOnce(portal, settings, dir.filePath(u"a/Veri/$YIL/"_s), 0);
    const RunFigures fixed = runOnce(portal, settings, dir.filePath(u"b/Veri/$YIL/"_s), kOldAccrualPause);
    const RunFigures resumed = runOnce(portal, settings, dir.filePath(u"a/Veri/$YIL/"_s), 0);

    std::printf("bulk download, %d rows, 2 documents a row, demo portal without latency\n", kRows);
    std::printf("one WaitWithMessages cycle:             %8.3f ms\n", cycle);
    std::printf("one document GET (own client, HTTPS):   %8.2f ms\n", fetch);
    std::printf("one document GET (kept connection):     %8.2f ms  (%.1fx faster)\n", keptFetch, fetch / keptFetch);
    std::printf("\naccrual waits for its own fetch\n");
    std::printf(
        "  mandated pauses per row:  %4d cycles = %8.1f ms  (run 25+1, per document 100 polling + 100 after storing)\n",
        newCycles, newMandated);
    std::printf("  mandated + 2 fetches:                  %8.1f ms\n", newMandated + 2 * fetch);
    std::printf("  wall time per row:                     %8.1f ms  (%.2fx mandated, %.2fx mandated + fetches; %lld "
                "messages)\n",
                waiting.msPerRow, waiting.msPerRow / newMandated, waiting.msPerRow / (newMandated + 2 * fetch),
                qlonglong(waiting.messages));
    std::printf("\nold fixed %d-cycle pause after the accrual script\n", kOldAccrualPause);
    std::printf("  mandated pauses per row:  %4d cycles = %8.1f ms  (run 25+1, per document 100+100, accrual pause %d "
                "around its fetch)\n",
                oldCycles, oldMandated, kOldAccrualPause);
    std::printf("  wall time per row:                     %8.1f ms  (%.2fx mandated, %.2fx mandated + fetches; %lld "
                "messages)\n",
                fixed.msPerRow, fixed.msPerRow / oldMandated, fixed.msPerRow / (oldMandated + 2 * fetch),
                qlonglong(fixed.messages));
    std::printf("\nwaiting for the fetch instead of the fixed pause: %.1f ms less per row (%.0f %%)\n",
                fixed.msPerRow - waiting.msPerRow, 100.0 * (fixed.msPerRow - waiting.msPerRow) / fixed.msPerRow);
    std::printf("\nsecond run over the same rows, resumed from the journal\n");
    std::printf("  first run:   %8.1f ms per row  (downloaded %d, skipped %d, failed %d)\n", waiting.msPerRow,
                waiting.counts.downloaded, waiting.counts.skipped, waiting.counts.failed);
    std::printf("  second run:  %8.1f ms per row  (downloaded %d, skipped %d, failed %d; %.1f %% of the first)\n",
                resumed.msPerRow, resumed.counts.downloaded, resumed.counts.skipped, resumed.counts.failed,
                100.0 * resumed.msPerRow / waiting.msPerRow);
    portal.stop();
    std::fflush(stdout);
    printOutageRun(dir.filePath(u"outage/"_s));
    return 0;
}
