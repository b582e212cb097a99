/*
 * Runs the document fetcher against a local HTTPS server whose handlers answer well, wrongly,
 * slowly or not completely, as the query asks. A test sets the shared state, row and folder,
 * starts a fetch, then compares the requests the server saw, the files on disk, the messages and
 * the opened paths. Calling BeyannameIndir returns when the fetch is over, whereas the browser's
 * navigate handler only starts one, so those tests wait for the done flag. The server lives for
 * the whole run, and init() resets the rest before every test row.
 */
#include "AppState.h"
#include "DemoCertificates.h"
#include "DemoServer.h"
#include "DocumentFetcher.h"
#include "DocumentFileName.h"
#include "FetchRowSource.h"
#ifdef Q_OS_UNIX
#include "FileModes.h"
#endif
#include "InstallSettings.h"
#include "Pacing.h"
#include "ProcessHelpers.h"
#include "RecordingMessages.h"
#include "SmallFilesystem.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The row and storage folder a fetch would read from the main window.
class FakeRowSource : public FetchRowSource
{
public:
    // Left empty, this stands for a list in which no row is selected. Tests may change it between
    // two fetches.
    std::optional<DeclarationRow> row;
    QString folder;

    std::optional<DeclarationRow> currentRow() override { return row; }
    QString storageFolder() const override { return folder; }
};

// These values come back in the expected texts: SiraNo and AdSoyadUnvan label the messages of a
// run, while Donemi, AdSoyadUnvan and VergiNo go into the stored file's name. Changing one means
// changing those texts too.
DeclarationRow sampleRow()
{
    DeclarationRow row;
    row.SiraNo = u"07"_s;
    row.BIndir = row.TIndir = u"Evet"_s;
    row.AdSoyadUnvan = u"ÖRNEK GIDA LTD. ŞTİ."_s;
    row.Durumu = u"Onaylandı"_s;
    row.Donemi = u"01/2017-01/2017"_s;
    row.VergiNo = u"1234567890"_s;
    row.RowId = u"555"_s;
    return row;
}

// 22 bytes long. The truncated answer and the size limit test are both measured against this
// length.
const QByteArray kBody = "%PDF-1.4 document body";

} // namespace

// One document fetch against an HTTPS server on loopback: what is stored where, what is repeated
// and how often, what the user is told, and that the flags always end in the state the run needs.
class tst_DocumentFetcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void singleModeStoresUnderTheServersName_data();
    void singleModeStoresUnderTheServersName();
    void failedAttemptsAreRepeated_data();
    void failedAttemptsAreRepeated();
    void attemptsEndAtTheBound_data();
    void attemptsEndAtTheBound();
    void localCausesAreToldOnce_data();
    void localCausesAreToldOnce();
    void overLongAnswerIsRefused();
    void bulkModeStoresUnderTheSystematicName();
    void documentRightsByWhereItIsStored_data();
    void documentRightsByWhereItIsStored();
    void bulkModeReplacesAnExistingFileWhole();
    void bulkModeStoreFailuresAreReported_data();
    void bulkModeStoreFailuresAreReported();
    void fullDiskNeverLeavesAShortFile_data();
    void fullDiskNeverLeavesAShortFile();
    void addressesWhileAFetchRunsAreDropped();
    void onlyWebAddressesAreFetched_data();
    void onlyWebAddressesAreFetched();
    void bulkRunGetsTheMessagesAndOutcomes();

private:
    QString url(const QString& path) const { return m_server->origin() + path; }
    // An answer with the given header line and the document body.
    QString headerUrl(const QString& name, const QString& value) const;
    std::unique_ptr<DocumentFetcher> makeFetcher();
    // Counts by the start of the address, so the query behind the path does not matter.
    int requestsTo(const QString& prefix) const { return int(m_server->receivedRequests(prefix).size()); }
    void waitUntilDone();

    QTemporaryDir m_dir;
    // Declared before the server, which is built from it, so that it is also destroyed after the
    // server.
    std::unique_ptr<DemoCertificates> m_ca;
    std::unique_ptr<DemoServer> m_server;
    InstallSettings m_settings;
    AppState m_state;
    FakeRowSource m_rows;
    RecordingMessages m_boxes;
    // A shorter name for the list inside m_boxes. It has to stay declared after m_boxes, since
    // members are initialised in the order of their declaration.
    QStringList& m_messages = m_boxes.messages;
    const Pacing m_pacing = briefPacing();
    // Paths the fetcher asked to have opened; the callback in makeFetcher() notes them here and
    // starts no viewer.
    QStringList m_opened;
    // Atomic because the server's handlers count it up on their own threads while init() resets it
    // from the test's thread.
    std::atomic_int m_flakyCount = 0;
    QString m_singleFolder;
};

void tst_DocumentFetcher::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_ca = std::make_unique<DemoCertificates>();
    // Fetchers built with these settings accept the server's certificate because its CA is written
    // to this file. Without it each HTTPS request would fail before reaching a handler.
    m_settings.extraCaFile = m_dir.filePath(u"ca.pem"_s);
    QVERIFY(m_ca->writeCaPem(m_settings.extraCaFile));

    m_server = std::make_unique<DemoServer>(*m_ca);
    httplib::Server& http = m_server->http();
    // The header line exactly as the query gives it: name and value.
    http.Get("/header", [](const httplib::Request& request, httplib::Response& response) {
        // Called without a name, the handler sends the document with no extra header. The redirect
        // of /flaky leads to this form.
        if (request.has_param("name"))
            response.set_header(request.get_param_value("name"), request.get_param_value("value"));
        response.set_content(kBody.toStdString(), "application/pdf");
    });
    // Fails in the named way for the first "fail" requests of a test, then answers well.
    http.Get("/flaky", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string how = request.get_param_value("how");
        // Compares the count before raising it: with fail=2 the requests that see 0 and 1 fail and
        // the third, which sees 2, is answered well.
        if (m_flakyCount++ < std::stoi(request.get_param_value("fail"))) {
            if (how == "status") {
                response.status = 503;
            } else if (how == "redirect") {
                // A client that followed this would get a good document without a file name, which
                // is repeated silently. The one message expected for this case therefore shows
                // that the redirect itself counted as the failure.
                response.set_redirect("/header");
            } else if (how == "nodisposition") {
                // A complete document with status 200; the missing Content-Disposition header is
                // all that is wrong with it.
                response.set_content(kBody.toStdString(), "application/pdf");
            } else if (how == "timeout") {
                // Longer than both time-outs set in makeFetcher(), so the client gives up before
                // any answer comes.
                m_server->pause(3000);
            } else if (how == "truncated") {
                response.set_header("Content-Disposition", "attachment; filename=flaky.pdf");
                // Announces all 22 bytes but delivers 5. The provider is called again with offset
                // 5, returns false, and the connection ends with the body incomplete.
                response.set_content_provider(kBody.size(), "application/pdf",
                                              [](size_t offset, size_t, httplib::DataSink& sink) {
                                                  if (offset > 0)
                                                      return false;
                                                  sink.write(kBody.constData(), 5);
                                                  return true;
                                              });
            }
            return;
        }
        response.set_header("Content-Disposition", "attachment; filename=flaky.pdf");
        response.set_content(kBody.toStdString(), "application/pdf");
    });
    // A document of the asked size.
    http.Get("/big", [](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Content-Disposition", "attachment; filename=AA_BB_CC_DD_EE_BYN.pdf");
        response.set_content(std::string(std::stoul(request.get_param_value("size")), 'd'), "application/pdf");
    });
    http.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
        // Long enough for the address that arrives after 150 ms to fall into the running fetch,
        // and short enough to stay below the time-outs.
        m_server->pause(400);
        response.set_header("Content-Disposition", "attachment; filename=slow.pdf");
        response.set_content(kBody.toStdString(), "application/pdf");
    });
    // Started last, when all handlers are registered, so no request can meet a server that lacks
    // one.
    QVERIFY(m_server->start());
}

void tst_DocumentFetcher::init()
{
    m_server->clearReceivedRequests();
    m_messages.clear();
    m_opened.clear();
    // Each row's "fail" number is counted from zero; a count left over from an earlier row would
    // use up its failures.
    m_flakyCount = 0;
    m_state.BulkDownloadActive = false;
    m_state.DownloadInProgress = false;
    m_state.DownloadDone = false;
    m_rows.row = sampleRow();
    // Gives each row folders of its own, such as single1/ and bulk1/ for the first, so that a
    // listing shows nothing stored by an earlier row.
    static int round = 0;
    m_singleFolder = m_dir.filePath(u"single%1/"_s.arg(++round));
    QVERIFY(QDir().mkpath(m_singleFolder));
    // Only named, not made: the fetcher has to create the storage folder itself, with its parents,
    // once $YIL is replaced by the row's year.
    m_rows.folder = m_dir.filePath(u"bulk%1/Veri/$YIL/"_s.arg(round));
}

// Builds a fetcher on the shared state, row source and message recorder. Tests that need other
// settings or pacing construct their own instead.
std::unique_ptr<DocumentFetcher> tst_DocumentFetcher::makeFetcher()
{
    auto fetcher = std::make_unique<DocumentFetcher>(m_state, m_settings, m_rows, m_boxes, m_pacing,
                                                     [this](const QString& path) { m_opened << path; });
    // Ends in a separator, as the tests also rely on when they append a file name to it directly.
    fetcher->setTempFolder(m_singleFolder);
    // Kept short so that rows in which the server stays silent end within seconds.
    fetcher->setTimeouts(2000, 1000);
    fetcher->setOutageBudgetMs(3000);
    return fetcher;
}

QString tst_DocumentFetcher::headerUrl(const QString& name, const QString& value) const
{
    QUrlQuery query;
    query.addQueryItem(u"name"_s, name);
    // QUrlQuery expects its items already percent-encoded. The value "attachment; filename=X.pdf"
    // becomes "attachment%3B%20filename%3DX.pdf", so its separators and blanks reach the handler
    // as part of one parameter.
    query.addQueryItem(u"value"_s, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return url(u"/header?"_s + query.toString(QUrl::FullyEncoded));
}

// Waits in steps of 50 ms for at most 200 rounds, about ten seconds. It returns quietly when that
// time is up, so the caller has to check DownloadDone itself.
void tst_DocumentFetcher::waitUntilDone()
{
    for (int i = 0; i < 200 && !m_state.DownloadDone; ++i)
        WaitWithMessages(50);
}

void tst_DocumentFetcher::singleModeStoresUnderTheServersName_data()
{
    QTest::addColumn<QString>("headerName");
    QTest::addColumn<QString>("headerValue");
    QTest::addColumn<QString>("storedName"); // empty: nothing stored
    QTest::addColumn<bool>("opened");

    // This row and the next two differ in the case of the header's name, which must make no
    // difference.
    QTest::newRow("usual header") << u"Content-Disposition"_s << u"attachment; filename=X.pdf"_s << u"X.pdf"_s << true;
    QTest::newRow("lower case name") << u"content-disposition"_s << u"attachment; filename=Y.pdf"_s << u"Y.pdf"_s
                                     << true;
    QTest::newRow("upper case name") << u"CONTENT-DISPOSITION"_s << u"inline;filename=Z.PDF"_s << u"Z.PDF"_s << true;
    QTest::newRow("quoted name") << u"Content-Disposition"_s << u"attachment; filename=\"Q.pdf\""_s << u"Q.pdf"_s
                                 << true;
    // Everything behind "filename=" is taken as the name, up to the end of the header, and the
    // document is still opened.
    QTest::newRow("later parameters stay part of the name")
        << u"Content-Disposition"_s << u"attachment; filename=R.pdf; size=10"_s << u"R.pdf; size=10"_s << true;
    // What remains is the part behind the last slash or backslash, so a name sent by the server
    // cannot lead out of the folder meant for it.
    QTest::newRow("folder parts dropped")
        << u"Content-Disposition"_s << u"attachment; filename=..\\..\\kacak.pdf"_s << u"kacak.pdf"_s << true;
    QTest::newRow("slashes and drive dropped")
        << u"Content-Disposition"_s << u"attachment; filename=C:/Windows/x/belge.pdf"_s << u"belge.pdf"_s << true;
    QTest::newRow("program stored, not opened")
        << u"Content-Disposition"_s << u"attachment; filename=kur.exe"_s << u"kur.exe"_s << false;
    // The capital letters show that the type is compared without regard to case.
    QTest::newRow("script stored, not opened")
        << u"Content-Disposition"_s << u"attachment; filename=a.JS"_s << u"a.JS"_s << false;
    // Windows drops a name's trailing dots and blanks.
#ifdef Q_OS_WIN
    const QString trailed = u"b.vbs"_s;
#else
    const QString trailed = u"b.vbs. ."_s;
#endif
    // The type has to be judged behind the trailing dots and blanks: Windows would run this name
    // as "b.vbs", although its last dot is followed by nothing that looks like a script.
    QTest::newRow("script behind trailing dots and blanks")
        << u"Content-Disposition"_s << u"attachment; filename=b.vbs. ."_s << trailed << false;
#ifndef Q_OS_WIN // Qt on Windows takes a .lnk file for a shortcut to follow, not a document
    QTest::newRow("shortcut stored, not opened")
        << u"Content-Disposition"_s << u"attachment; filename=c.lnk"_s << u"c.lnk"_s << false;
#endif
    QTest::newRow("name without a type stored, not opened")
        << u"Content-Disposition"_s << u"attachment; filename=README"_s << u"README"_s << false;
}

void tst_DocumentFetcher::singleModeStoresUnderTheServersName()
{
    QFETCH(QString, headerName);
    QFETCH(QString, headerValue);
    QFETCH(QString, storedName);
    QFETCH(bool, opened);

    auto fetcher = makeFetcher();
    fetcher->BeyannameIndir(headerUrl(headerName, headerValue));

    QCOMPARE(requestsTo(u"/header"_s), 1);
    const QString path = m_singleFolder + storedName;
    // The whole listing is compared, so a second file left beside the document fails the test as
    // well.
    QCOMPARE(QDir(m_singleFolder).entryList(QDir::Files), QStringList{storedName});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kBody);
    // The path handed on for opening has to be exactly the one the document was stored under.
    QCOMPARE(m_opened, opened ? QStringList{path} : QStringList{});
    QCOMPARE(m_messages, QStringList{});
    QVERIFY(!m_state.DownloadInProgress);
    QVERIFY(m_state.DownloadDone);
}

void tst_DocumentFetcher::failedAttemptsAreRepeated_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("failures");
    // Differs from the number of failures in the last row, where the repeat is made without
    // telling the user.
    QTest::addColumn<int>("retryMessages"); // the failures the user is told of

    QTest::newRow("error status once") << u"status"_s << 1 << 1;
    QTest::newRow("error status three times") << u"status"_s << 3 << 3;
    QTest::newRow("redirect not followed") << u"redirect"_s << 1 << 1;
    QTest::newRow("truncated body") << u"truncated"_s << 2 << 2;
    QTest::newRow("read time-out") << u"timeout"_s << 1 << 1;
    // No file name to build the systematic name from: asked for once more.
    QTest::newRow("no Content-Disposition, silently") << u"nodisposition"_s << 1 << 0;
}

void tst_DocumentFetcher::failedAttemptsAreRepeated()
{
    QFETCH(QString, how);
    QFETCH(int, failures);
    QFETCH(int, retryMessages);

    auto fetcher = makeFetcher();
    fetcher->BeyannameIndir(url(u"/flaky?how=%1&fail=%2"_s.arg(how).arg(failures)));

    // One request for each failure and one for the good answer: three error statuses make four
    // requests.
    QCOMPARE(requestsTo(u"/flaky"_s), failures + 1);
    QCOMPARE(m_messages.size(), retryMessages);
    // The fixed text with its two line ends is 50 characters long, so a size above 52 asks for a
    // reason of at least three characters behind it. Lines are parted by a carriage return alone,
    // hence the check for a newline.
    for (const QString& message : std::as_const(m_messages))
        QVERIFY2(message.startsWith(u"Yükleme esnasında hata oluştu, tekrar denenecek.\r\r"_s) && message.size() > 52 &&
                     !message.contains(u'\n'),
                 qPrintable(message));
    QFile file(m_singleFolder + u"flaky.pdf"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kBody);
    QVERIFY(!m_state.DownloadInProgress);
    QVERIFY(m_state.DownloadDone);
}

void tst_DocumentFetcher::attemptsEndAtTheBound_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("bulk");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("told"); // after the row's label

    QTest::newRow("error status, single")
        << u"status"_s << false << 3 << u"3 denemenin hiçbiri başarılı olmadı.\r\rportal yanıt veremiyor (HTTP 503)."_s;
    QTest::newRow("error status, bulk")
        << u"status"_s << true << 3 << u"3 denemenin hiçbiri başarılı olmadı.\r\rportal yanıt veremiyor (HTTP 503)."_s;
    // Two requests although three attempts are allowed: an answer without a file name is repeated
    // once and no more, whatever the bound.
    QTest::newRow("no Content-Disposition, bulk")
        << u"nodisposition"_s << true << 2
        << u"sunucunun cevabında dosya adı yok (\"Content-Disposition\" başlığı yok)."_s;
}

void tst_DocumentFetcher::attemptsEndAtTheBound()
{
    QFETCH(QString, how);
    QFETCH(bool, bulk);
    QFETCH(int, requests);
    QFETCH(QString, told);

    m_state.BulkDownloadActive = bulk;
    auto fetcher = makeFetcher();
    fetcher->setMaxAttempts(3);
    // With 1000 failures the server never answers well within the test, so the end can only come
    // from the fetcher's own bound.
    fetcher->BeyannameIndir(url(u"/flaky?how=%1&fail=1000"_s.arg(how)));

    QCOMPARE(requestsTo(u"/flaky"_s), requests);
    QVERIFY(!m_messages.isEmpty());
    // Takes the closing message off the list, leaving the notices of the single attempts to be
    // counted below. With three attempts there are two of them.
    const QString last = m_messages.takeLast();
    // The row's label appears in a bulk run, where the user could not otherwise tell which
    // document is meant.
    QCOMPARE(last,
             (bulk ? u"Belge indirilemedi (Sıra No 07, ÖRNEK GIDA LTD. ŞTİ.): "_s : u"Belge indirilemedi: "_s) + told);
    // The failures before the last were told as they happened; the last one only in the final message.
    QCOMPARE(m_messages.size(), how == u"status"_s ? 2 : 0);
    QCOMPARE(QDir(m_singleFolder).entryList(QDir::Files), QStringList{});
    QVERIFY(!QDir(m_dir.filePath(u"bulk"_s)).exists());
    QVERIFY(!m_state.DownloadInProgress);
    QVERIFY(m_state.DownloadDone);
}

void tst_DocumentFetcher::localCausesAreToldOnce_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("stopsTheRun");
    QTest::addColumn<QString>("told"); // after the row's label

    // No request is counted because the TLS handshake fails before one can be sent. The same cause
    // would meet every later document, so the outcome asks the run to stop.
    QTest::newRow("certificate of another CA")
        << u"untrusted"_s << 0 << true << u"portalın güvenlik sertifikası doğrulanamadı."_s;
    QTest::newRow("extra CA file unreadable")
        << u"unreadable"_s << 0 << true << u"ek güvenilir sertifika dosyası (Tls/ExtraCaFile) okunamadı."_s;
    // This concerns a single document: it was fetched once, is not fetched again, and the run may
    // go on.
    QTest::newRow("file gone right after writing")
        << u"gone"_s << 1 << false
        << u"dosya yazıldıktan hemen sonra bulunamadı (bir virüs tarayıcısı kaldırmış olabilir)."_s;
}

// A cause of ours is not the portal's: told once in Turkish, not tried again, not counted towards
// the portal's refusals; one that fails every document stops a run at once.
void tst_DocumentFetcher::localCausesAreToldOnce()
{
    QFETCH(QString, cause);
    QFETCH(int, requests);
    QFETCH(bool, stopsTheRun);
    QFETCH(QString, told);

    DemoCertificates other(u"Another CA"_s);
    // A copy, so that the trust file changed below does not spoil m_settings for the tests that
    // follow.
    InstallSettings settings = m_settings;
    if (cause == u"untrusted"_s) {
        settings.extraCaFile = m_dir.filePath(u"other.pem"_s);
        // The file is a valid CA certificate, just not of the CA that the server's certificate
        // comes from, so reading it succeeds and the verification fails.
        QVERIFY(other.writeCaPem(settings.extraCaFile));
    } else if (cause == u"unreadable"_s) {
        settings.extraCaFile = m_dir.filePath(u"missing.pem"_s);
    }
    Pacing pacing = m_pacing;
    // Long enough for the stand-in of an antivirus to take the file away.
    pacing.storedFileCheck = 2000;
    QTimer remover;
    // Plays the part of the antivirus. The timer fires in this same thread, so it gets its turn
    // only while the fetcher processes events during its wait.
    connect(&remover, &QTimer::timeout, this, [&] {
        // Looks for the ending of the systematic name, and in subfolders, because the document is
        // stored below bulkN/Veri/ in a folder named by year.
        QDirIterator it(m_dir.filePath(QString()), {u"*_Beyanname.pdf"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            QFile::remove(it.next());
    });
    if (cause == u"gone"_s)
        remover.start(1);

    m_state.BulkDownloadActive = true;
    // Built here and not by makeFetcher() because it needs the changed settings and pacing.
    // Nothing is opened in a bulk run, so the callback is empty.
    DocumentFetcher fetcher(m_state, settings, m_rows, m_boxes, pacing, [](const QString&) {});
    fetcher.setOutageBudgetMs(3000);
    RecordingMessages runMessages;
    QList<DocumentOutcome> outcomes;
    fetcher.beginBulkRun(runMessages, [&](const DocumentOutcome& outcome) { outcomes << outcome; });
    fetcher.BeyannameIndir(headerUrl(u"Content-Disposition"_s, u"attachment; filename=AA_BB_CC_DD_EE_BYN.pdf"_s));

    QCOMPARE(requestsTo(u"/header"_s), requests);
    const QString message = u"Belge indirilemedi (Sıra No 07, ÖRNEK GIDA LTD. ŞTİ.): "_s + told;
    // Comparing the whole list proves that the cause was told exactly once, with no notice of a
    // retry before it.
    QCOMPARE(runMessages.messages, QStringList{message});
    QCOMPARE(outcomes.size(), 1);
    QCOMPARE(outcomes.first().failure, message);
    QCOMPARE(outcomes.first().stop, stopsTheRun ? DocumentOutcome::RunStop::Local : DocumentOutcome::RunStop::None);
    // An empty reason marks the failure as not the portal's, although the run's outcome does carry
    // the full failure text.
    QCOMPARE(outcomes.first().portalReason, QString());
    QVERIFY(m_state.DownloadDone);
}

// An answer longer than a document can be is refused while it arrives, told, and never stored.
void tst_DocumentFetcher::overLongAnswerIsRefused()
{
    auto fetcher = makeFetcher();
    // With a single attempt there is no retry notice, so the one message expected below is the
    // final one.
    fetcher->setMaxAttempts(1);
    // One byte less than the document: 21 allowed, 22 sent. This is the smallest excess, so the
    // limit is tested at its edge.
    fetcher->setMaxDocumentBytes(kBody.size() - 1);
    fetcher->BeyannameIndir(headerUrl(u"Content-Disposition"_s, u"attachment; filename=x.pdf"_s));

    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(
        m_messages.first().endsWith(u"Sunucunun yanıtı çok uzun: en çok %1 bayt kabul edilir."_s.arg(kBody.size() - 1)),
        qPrintable(m_messages.first()));
    QCOMPARE(QDir(m_singleFolder).entryList(QDir::Files), QStringList{});
    QVERIFY(m_opened.isEmpty());
}

void tst_DocumentFetcher::bulkModeStoresUnderTheSystematicName()
{
    m_state.BulkDownloadActive = true;
    auto fetcher = makeFetcher();
    fetcher->BeyannameIndir(headerUrl(u"Content-Disposition"_s, u"attachment; filename=AA_BB_CC_DD_EE_BYN.pdf"_s));

    // Written out by hand from the row and the server's name: $YIL becomes 2017, CC and AA are the
    // third and first parts of "AA_BB_CC_DD_EE_BYN.pdf", the period "01/2017-01/2017" becomes
    // "01_2017_01_2017", and the title is shortened to "ÖRNEK_GIDA_LTD".
    const QString expected = QString(m_rows.folder).replace(u"$YIL"_s, u"2017"_s) +
                             u"CC_01_2017_01_2017_ÖRNEK_GIDA_LTD_1234567890_AA_Beyanname.pdf"_s;
    // Ties BuildBulkFilePath to the name written out above, so that the other tests can use the
    // function to find a stored document.
    QCOMPARE(BuildBulkFilePath(m_rows.folder, u"AA_BB_CC_DD_EE_BYN.pdf"_s,
                               {m_rows.row->AdSoyadUnvan, m_rows.row->Donemi, m_rows.row->VergiNo}),
             expected);
    QFile file(expected);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kBody);
    QCOMPARE(QDir(QFileInfo(expected).path()).entryList(QDir::Files).size(), 1);
    QCOMPARE(m_opened, QStringList{});
    QCOMPARE(m_messages, QStringList{});
    QVERIFY(m_state.DownloadDone);
}

void tst_DocumentFetcher::documentRightsByWhereItIsStored_data()
{
    QTest::addColumn<bool>("bulk");
    QTest::addColumn<bool>("readableByOthers");
    // A document opened from the page lies in the temporary folder that every user shares; the
    // storage folder is the user's choice, and its documents follow the umask like any other file.
    QTest::newRow("opened from the page") << false << false;
    QTest::newRow("stored by a run") << true << true;
}

void tst_DocumentFetcher::documentRightsByWhereItIsStored()
{
#ifdef Q_OS_UNIX
    QFETCH(bool, bulk);
    QFETCH(bool, readableByOthers);
    {
        // Under this umask an ordinary new file is readable by group and others. If those rights
        // are missing, the fetcher has left them out on purpose.
        const FileModes::ScopedUmask usual(022);
        m_state.BulkDownloadActive = bulk;
        auto fetcher = makeFetcher();
        fetcher->BeyannameIndir(headerUrl(u"Content-Disposition"_s, u"attachment; filename=AA_BB_CC_DD_EE_BYN.pdf"_s));
    }

    const QString path = bulk ? BuildBulkFilePath(m_rows.folder, u"AA_BB_CC_DD_EE_BYN.pdf"_s,
                                                  {m_rows.row->AdSoyadUnvan, m_rows.row->Donemi, m_rows.row->VergiNo})
                              : m_singleFolder + u"AA_BB_CC_DD_EE_BYN.pdf"_s;
    QCOMPARE(m_messages, QStringList{});
    const QFileDevice::Permissions rights = QFile::permissions(path);
    // Needed before the next check: a file that does not exist reports no rights at all, and would
    // pass there as one that others cannot read.
    QVERIFY(rights & QFileDevice::ReadOwner);
    QCOMPARE(bool(rights & (QFileDevice::ReadGroup | QFileDevice::ReadOther)), readableByOthers);
#else
    QSKIP("Windows keeps no such rights; the temporary folder is the user's own there");
#endif
}

void tst_DocumentFetcher::bulkModeReplacesAnExistingFileWhole()
{
    m_state.BulkDownloadActive = true;
    // The path is worked out from the name the /flaky handler sends, since the old file has to
    // stand exactly where the new one will go.
    const QString path = BuildBulkFilePath(m_rows.folder, u"flaky.pdf"_s,
                                           {m_rows.row->AdSoyadUnvan, m_rows.row->Donemi, m_rows.row->VergiNo});
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Much longer than the 22 bytes of the new document, so writing over its beginning without
        // replacing the whole would leave a tail that the comparison finds.
        old.write(QByteArray(4096, 'x'));
    }
    auto fetcher = makeFetcher();
    // The first answer breaks off half way: the old file must stay whole until the new one is.
    fetcher->BeyannameIndir(url(u"/flaky?how=truncated&fail=1"_s));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kBody);
    // Hidden files are included, so a partial file from the broken first answer would show up here
    // even under a dotted name.
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(path).fileName()});
}

void tst_DocumentFetcher::bulkModeStoreFailuresAreReported_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("message");

    QTest::newRow("no row selected") << u"norow"_s << u"Belge kaydedilmedi: listede seçili satır yok."_s;
    // The text ends with the two carriage returns after which the system's own reason follows.
    // That part varies, which is why the test compares only the beginning.
    QTest::newRow("folder cannot be made")
        << u"folder"_s << u"Belge kaydedilemedi (Sıra No 07, ÖRNEK GIDA LTD. ŞTİ.): klasör oluşturulamadı.\r\r"_s;
    QTest::newRow("file cannot be written")
        << u"file"_s << u"Belge kaydedilemedi (Sıra No 07, ÖRNEK GIDA LTD. ŞTİ.): dosya yazılamadı.\r\r"_s;
    QTest::newRow("no file name in the header")
        << u"noname"_s
        << u"Belge indirilemedi (Sıra No 07, ÖRNEK GIDA LTD. ŞTİ.): sunucunun cevabında dosya adı yok ("_s;
}

void tst_DocumentFetcher::bulkModeStoreFailuresAreReported()
{
    QFETCH(QString, problem);
    QFETCH(QString, message);

    m_state.BulkDownloadActive = true;
    QString address = headerUrl(u"Content-Disposition"_s, u"attachment; filename=AA_BB_CC_DD_EE_BYN.pdf"_s);
    if (problem == u"norow"_s) {
        // The document is still requested once in this case, as the count below shows; the missing
        // row is reported when it comes to storing.
        m_rows.row.reset();
    } else if (problem == u"folder"_s) {
        // A file stands where the folder would go.
        const QString blocker = m_dir.filePath(u"blocker"_s);
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // No folder can be made below a regular file, not even by root, so the failure does not
        // depend on who runs the tests.
        m_rows.folder = blocker + u"/Veri/"_s;
    } else if (problem == u"file"_s) {
        // A folder stands where the file would go.
        const QString path = BuildBulkFilePath(m_rows.folder, u"AA_BB_CC_DD_EE_BYN.pdf"_s,
                                               {m_rows.row->AdSoyadUnvan, m_rows.row->Donemi, m_rows.row->VergiNo});
        // Makes a folder under the document's full path. Its parents now exist, so the storage
        // folder is no obstacle and the failure comes from writing the file.
        QVERIFY(QDir().mkpath(path));
    } else {
        // The header is present but names no file, which counts the same as a missing header.
        address = headerUrl(u"Content-Disposition"_s, u"attachment"_s);
    }
    auto fetcher = makeFetcher();
    fetcher->BeyannameIndir(address);

    // An answer without a file name is asked for once more; a document that cannot be stored is not.
    QCOMPARE(requestsTo(u"/header"_s), problem == u"noname"_s ? 2 : 1);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().startsWith(message), qPrintable(m_messages.first()));
    QVERIFY(!m_state.DownloadInProgress);
    QVERIFY(m_state.DownloadDone);
}

void tst_DocumentFetcher::fullDiskNeverLeavesAShortFile_data()
{
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<int>("size");

    // A small document fits into the write buffer: the disk refuses it only when the buffer is
    // written out, at the end.
    QTest::newRow("small document, disk full") << qint64(0) << 6000;
    // The first bytes would find room here, so a file cut short is a real possibility and not just
    // an empty one.
    QTest::newRow("small document, some room left") << qint64(4096) << 9000;
    // Here the disk runs full while the document is still being written, before the final flush.
    QTest::newRow("document larger than the write buffer") << qint64(8192) << 40000;
}

// A storage folder on a disk that runs full: the document is not stored, nothing short stays under
// its name or beside it, and the failure is told with its reason.
void tst_DocumentFetcher::fullDiskNeverLeavesAShortFile()
{
    QFETCH(qint64, freeBytes);
    QFETCH(int, size);

    // Declared before the fetcher, so it is destroyed after it and the fetcher is gone when the
    // small disk goes away.
    SmallFilesystem disk(256 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.problem()));
    m_rows.folder = disk.path() + u"Veri/$YIL/"_s;
    // The folder for the row's year is made before the disk is filled. Otherwise making the folder
    // could fail first and the test would never reach the writing of the document.
    QVERIFY(QDir().mkpath(disk.path() + u"Veri/2017"_s));
    QVERIFY(disk.fillLeaving(freeBytes));

    m_state.BulkDownloadActive = true;
    auto fetcher = makeFetcher();
    QList<DocumentOutcome> outcomes;
    RecordingMessages runMessages;
    fetcher->beginBulkRun(runMessages, [&](const DocumentOutcome& outcome) { outcomes << outcome; });
    fetcher->BeyannameIndir(url(u"/big?size=%1"_s.arg(size)));

    // Listed with hidden files, so that a temporary file beside the document's name counts as a
    // leftover too.
    QCOMPARE(QDir(disk.path() + u"Veri/2017"_s).entryList(QDir::Files | QDir::Hidden), QStringList{});
    QCOMPARE(outcomes.size(), 1);
    QVERIFY(!outcomes.first().stored());
    QVERIFY2(outcomes.first().failure.contains(u"Diskte yer kalmadı"_s), qPrintable(outcomes.first().failure));
    // A full disk is not the portal's failure, so asking for the document again would not help and
    // must not happen.
    QCOMPARE(requestsTo(u"/big"_s), 1);
    QVERIFY(m_state.DownloadDone);
}

void tst_DocumentFetcher::addressesWhileAFetchRunsAreDropped()
{
    auto fetcher = makeFetcher();
    bool firstCancelled = false;
    bool secondCancelled = false;
    bool duringCancelled = false;
    // Returns at once with the flags already set for a running fetch; the request itself goes out
    // later, from the event loop. This leaves the gap in which the second address below arrives.
    fetcher->WebBrowser2BeforeNavigate2(QUrl(url(u"/slow"_s)), &firstCancelled);
    QVERIFY(m_state.DownloadInProgress);
    QVERIFY(!m_state.DownloadDone);
    // Before the fetch has begun and while it runs.
    fetcher->WebBrowser2BeforeNavigate2(QUrl(headerUrl(u"Content-Disposition"_s, u"attachment; filename=b.pdf"_s)),
                                        &secondCancelled);
    // Fires 150 ms into a fetch that the server holds for 400 ms. With the fetcher as its context
    // object, the call is dropped if the fetcher is destroyed first.
    QTimer::singleShot(150, fetcher.get(), [&] {
        fetcher->WebBrowser2BeforeNavigate2(QUrl(headerUrl(u"Content-Disposition"_s, u"attachment; filename=c.pdf"_s)),
                                            &duringCancelled);
    });
    waitUntilDone();

    // The browser's own navigation is cancelled for the dropped addresses as well, so it never
    // loads a document itself.
    QVERIFY(firstCancelled && secondCancelled && duringCancelled);
    QVERIFY(m_state.DownloadDone);
    QVERIFY(!m_state.DownloadInProgress);
    QCOMPARE(requestsTo(u"/slow"_s), 1);
    // No request at all, even after the first fetch has ended: the other addresses were dropped,
    // not queued.
    QCOMPARE(requestsTo(u"/header"_s), 0);
    QCOMPARE(QDir(m_singleFolder).entryList(QDir::Files), QStringList{u"slow.pdf"_s});

    // Once the fetch has ended the next address is fetched again.
    bool nextCancelled = false;
    fetcher->WebBrowser2BeforeNavigate2(QUrl(headerUrl(u"Content-Disposition"_s, u"attachment; filename=d.pdf"_s)),
                                        &nextCancelled);
    // This wait works only because starting a fetch clears DownloadDone straight away. Were it
    // still set from the first fetch, the loop would end before the second had run.
    waitUntilDone();
    QVERIFY(nextCancelled);
    QCOMPARE(requestsTo(u"/header"_s), 1);
}

void tst_DocumentFetcher::onlyWebAddressesAreFetched_data()
{
    QTest::addColumn<QString>("address");

    QTest::newRow("blank page") << u"about:blank"_s;
    QTest::newRow("local file") << u"file:///etc/hostname"_s;
    QTest::newRow("script address") << u"javascript:void(0)"_s;
}

void tst_DocumentFetcher::onlyWebAddressesAreFetched()
{
    QFETCH(QString, address);

    auto fetcher = makeFetcher();
    bool cancelled = false;
    fetcher->WebBrowser2BeforeNavigate2(QUrl(address), &cancelled);
    // Lets the event loop run for a moment, so that a fetch started by mistake would have the time
    // to show itself in the flags, messages or files.
    WaitWithMessages(50);
    // Cancelled although nothing is fetched: the browser must not open such an address either.
    QVERIFY(cancelled);
    QVERIFY(!m_state.DownloadInProgress);
    // Stays as init() left it, since an address that is turned away never counts as a finished
    // download.
    QVERIFY(!m_state.DownloadDone);
    QCOMPARE(m_messages, QStringList{});
    QCOMPARE(QDir(m_singleFolder).entryList(QDir::Files), QStringList{});
}

// Between beginBulkRun and endBulkRun no box is shown: the run gets the messages and each
// document's outcome.
void tst_DocumentFetcher::bulkRunGetsTheMessagesAndOutcomes()
{
    m_state.BulkDownloadActive = true;
    auto fetcher = makeFetcher();
    // Two attempts give the failing document below exactly one retry notice and one final message.
    fetcher->setMaxAttempts(2);
    RecordingMessages runMessages;
    QList<DocumentOutcome> outcomes;
    fetcher->beginBulkRun(runMessages, [&](const DocumentOutcome& outcome) { outcomes << outcome; });

    fetcher->BeyannameIndir(headerUrl(u"Content-Disposition"_s, u"attachment; filename=AA_BB_CC_DD_EE_BYN.pdf"_s));
    // A redirect is no passing failure: the run too keeps to the attempts.
    fetcher->BeyannameIndir(url(u"/flaky?how=redirect&fail=1000"_s));
    // From here on no row is selected, so the third document can be fetched but not stored.
    m_rows.row.reset();
    fetcher->BeyannameIndir(headerUrl(u"Content-Disposition"_s, u"attachment; filename=AA_BB_CC_DD_EE_BYN.pdf"_s));

    QCOMPARE(m_messages, QStringList{});
    QCOMPARE(outcomes.size(), 3);
    // Uses sampleRow() because m_rows.row is empty by now and must not be dereferenced. Its values
    // are those the first document was stored with.
    const QString path = BuildBulkFilePath(m_rows.folder, u"AA_BB_CC_DD_EE_BYN.pdf"_s,
                                           {sampleRow().AdSoyadUnvan, sampleRow().Donemi, sampleRow().VergiNo});
    QCOMPARE(outcomes.at(0).storedPath, path);
    QCOMPARE(outcomes.at(0).size, kBody.size());
    // The digest is expected as lower-case hexadecimal text, the form toHex() gives.
    QCOMPARE(outcomes.at(0).sha256,
             QString::fromLatin1(QCryptographicHash::hash(kBody, QCryptographicHash::Sha256).toHex()));
    QVERIFY(outcomes.at(0).failure.isEmpty());
    // The first document adds no message, the redirected one adds a retry notice and its final
    // failure, and the one without a row adds the third. Outcomes are counted per document, so
    // there the retry notice has no entry.
    QCOMPARE(runMessages.messages.size(), 3);
    QVERIFY(runMessages.messages.at(0).startsWith(u"Yükleme esnasında hata oluştu, tekrar denenecek.\r\r"_s));
    QVERIFY(!outcomes.at(1).stored());
    // The final message and the outcome's failure are the same text, so a run can use either
    // without the two disagreeing.
    QCOMPARE(outcomes.at(1).failure, runMessages.messages.at(1));
    QVERIFY(outcomes.at(1).failure.startsWith(u"Belge indirilemedi (Sıra No 07, ÖRNEK GIDA LTD. ŞTİ.): "_s));
    QCOMPARE(outcomes.at(2).failure, u"Belge kaydedilmedi: listede seçili satır yok."_s);
    QCOMPARE(runMessages.messages.at(2), outcomes.at(2).failure);

    // After the run the boxes are back.
    fetcher->endBulkRun();
    // The row is still empty, so this fails in the same way as the third document. Now the message
    // goes to the boxes, and the outcome list stays at three because its callback is no longer
    // called.
    fetcher->BeyannameIndir(headerUrl(u"Content-Disposition"_s, u"attachment; filename=AA_BB_CC_DD_EE_BYN.pdf"_s));
    QCOMPARE(m_messages, QStringList{u"Belge kaydedilmedi: listede seçili satır yok."_s});
    QCOMPARE(outcomes.size(), 3);
}

QTEST_MAIN(tst_DocumentFetcher)
#include "tst_documentfetcher.moc"
