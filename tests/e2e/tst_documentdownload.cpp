/*
 * Checks document downloads from end to end, once as a bulk run over a list and once as a single
 * document opened by script. One demo portal and one browser profile serve both tests, while
 * init() builds new pages, state, list and fetcher for each. A row's script opens a window in the
 * download page, whose beforeNavigate signal hands the address to the fetcher. The tests then
 * compare the files on disk, the messages and the requests the portal received.
 */
#include "AppState.h"
#include "BulkDownloadRun.h"
#include "DemoDocumentArea.h"
#include "DemoPortal.h"
#include "DocumentFetcher.h"
#include "DocumentFileName.h"
#include "DocumentListPage.h"
#include "InstallSettings.h"
#include "ListViewFetchSource.h"
#include "ListViewRows.h"
#include "Pacing.h"
#include "PortalDocumentPage.h"
#include "PortalPage.h"
#include "PortalProfile.h"
#include "RecordingMessages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

using namespace Qt::StringLiterals;

// The document download through real browser pages: the rows' scripts run in the pop-up page, the
// portal's new windows land in the download page, whose navigations the fetch takes over and stores
// from the demo portal over HTTPS.
class tst_DocumentDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void bulkRunStoresEveryMarkedDocument();
    void documentOpenedByHandGoesToTheTemporaryFolder();

private:
    void loadListPage();

    // Declared first and so destroyed last: the certificate file and the downloads lie in it.
    QTemporaryDir m_dir;
    InstallSettings m_settings;
    std::unique_ptr<DemoPortal> m_portal;
    std::unique_ptr<PortalProfile> m_profile;
    std::unique_ptr<PortalPage> m_popup;
    std::unique_ptr<PortalPage> m_download;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<QTreeWidget> m_list;
    std::unique_ptr<QLineEdit> m_folderEdit;
    std::unique_ptr<ListViewFetchSource> m_source;
    std::unique_ptr<DocumentFetcher> m_fetcher;
    QString m_token;
    RecordingMessages m_boxes;
    // Refers into m_boxes, so it must stay declared after it.
    QStringList& m_messages = m_boxes.messages;
    const Pacing m_pacing = briefPacing();
    // Paths the fetcher asked to have opened; nothing is really opened.
    QStringList m_opened;
};

namespace {

// The list page and the rows of the bulk test both use these identifiers, so a row's RowId has a
// matching script in the page.
const QStringList kOids = {u"4001"_s, u"4002"_s, u"4003"_s};

} // namespace

void tst_DocumentDownload::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_portal = std::make_unique<DemoPortal>();
    m_token = m_portal->openSession(u"demo"_s);
    const std::string page = DocumentListPage(m_token, kOids, true).toStdString();
    // The handler keeps its own copy of the page, since it answers requests long after this
    // function has returned.
    m_portal->http().Get("/liste.html", [page](const httplib::Request&, httplib::Response& response) {
        response.set_content(page, "text/html; charset=utf-8");
    });
    m_settings.extraCaFile = m_dir.filePath(u"ca.pem"_s);
    // The certificate must be on disk before the profile below is given its path.
    QVERIFY(m_portal->writeCaPem(m_settings.extraCaFile));
    QVERIFY(m_portal->start());
    m_profile = std::make_unique<PortalProfile>(m_settings.extraCaFile);
}

void tst_DocumentDownload::cleanupTestCase()
{
    // The order matters: the fetcher goes before the pages, the pages before the profile they were
    // built on, and the portal last.
    m_fetcher.reset();
    m_popup.reset();
    m_download.reset();
    m_profile.reset();
    m_portal.reset();
}

void tst_DocumentDownload::init()
{
    m_boxes.clear();
    m_opened.clear();
    m_portal->server().clearReceivedRequests();
    // The old fetcher goes before the state, list and source it was built on are replaced.
    m_fetcher.reset();
    m_popup = std::make_unique<PortalPage>(*m_profile);
    m_download = std::make_unique<PortalPage>(*m_profile);
    // Without this target the windows the row scripts open would not reach the page whose
    // navigations the fetcher watches.
    m_popup->setNewWindowTarget(m_download.get());
    m_state = std::make_unique<AppState>();
    m_list = std::make_unique<QTreeWidget>();
    SetUpDeclarationList(m_list.get());
    // $YIL is left as typed; the bulk test passes this same text to BuildBulkFilePath for the
    // paths it expects.
    m_folderEdit = std::make_unique<QLineEdit>(m_dir.filePath(u"Veri/$YIL/"_s));
    m_source = std::make_unique<ListViewFetchSource>(m_list.get(), m_folderEdit.get());
    m_fetcher = std::make_unique<DocumentFetcher>(*m_state, m_settings, *m_source, m_boxes, m_pacing,
                                                  [this](const QString& path) { m_opened << path; });
    m_fetcher->setTempFolder(m_dir.filePath(u"tmp/"_s));
    QVERIFY(QDir().mkpath(m_dir.filePath(u"tmp"_s)));
    // With the fetcher as context object, the connection ends when init() or cleanupTestCase()
    // destroys it.
    connect(m_download.get(), &PortalPage::beforeNavigate, m_fetcher.get(),
            [this](const QUrl& url, bool* cancel) { m_fetcher->WebBrowser2BeforeNavigate2(url, cancel); });
    loadListPage();
}

void tst_DocumentDownload::loadListPage()
{
    // The spy is set up before the load starts so that the signal cannot be missed. A failed load
    // also emits it, hence the second check on its argument.
    QSignalSpy loaded(m_popup.get(), &QWebEnginePage::loadFinished);
    m_popup->load(QUrl(m_portal->origin() + u"/liste.html"_s));
    QVERIFY(loaded.wait(30000));
    QVERIFY(loaded.first().first().toBool());
}

void tst_DocumentDownload::bulkRunStoresEveryMarkedDocument()
{
    PortalDocumentPage popupDocument(m_popup.get(), m_boxes, m_pacing);
    // The scripts are found in the page as the browser serialises it.
    m_state->StoredListHtml = popupDocument.documentHtml();
    QVERIFY2(m_state->StoredListHtml.contains(u"<TR id=row4001>"_s), qPrintable(m_state->StoredListHtml));
    // No list loader runs in this test, so the page kind and the stored text are set by hand.
    m_state->CurrentPageKind = ListPageKind::DeclarationList;
    QList<DeclarationRow> rows;
    for (int i = 0; i < kOids.size(); ++i) {
        DeclarationRow row;
        row.SiraNo = QString::number(i + 1);
        row.BIndir = u"Evet"_s;
        // The second row (4002) wants no THK document, so the run must fetch three BYN and two
        // THK, five in all.
        row.TIndir = i == 1 ? u"Hayır"_s : u"Evet"_s;
        row.AdSoyadUnvan = u"ÇAĞRI ÖZTÜRK %1"_s.arg(i + 1);
        // Name, period and tax number differ from row to row; for i = 0 the period is
        // 01/2018-01/2018 and the number 1000000000.
        row.Donemi = u"0%1/2018-0%1/2018"_s.arg(i + 1);
        row.VergiNo = u"100000000"_s + QString::number(i);
        row.RowId = kOids.at(i);
        rows << row;
    }
    AppendRows(m_list.get(), rows);
    QWidget panel;
    QPushButton button;
    QWidget popupTab;
    QProgressBar progress;
    BulkDownloadRun run(
        *m_state, popupDocument, *m_fetcher,
        {.list = m_list.get(), .panel = &panel, .button = &button, .popupTab = &popupTab, .progress = &progress},
        m_boxes, m_pacing);
    // The files are read straight after this returns, so the run has to wait out its downloads
    // itself.
    run.run();

    QStringList expected;
    for (int i = 0; i < rows.size(); ++i) {
        for (const QString& kind : {u"BYN"_s, u"THK"_s}) {
            if ((kind == u"BYN"_s ? rows.at(i).BIndir : rows.at(i).TIndir) != u"Evet"_s)
                continue;
            // The path comes from the program's own function: this test proves that the files land
            // there, not that the naming rules are right.
            const QString path = BuildBulkFilePath(m_folderEdit->text(), DemoDocumentArea::fileName(kind, kOids.at(i)),
                                                   {rows.at(i).AdSoyadUnvan, rows.at(i).Donemi, rows.at(i).VergiNo});
            expected << path;
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            // The expected content names both kind and identifier, such as "Beyanname 4001", so a
            // document stored under another one's name fails here.
            QCOMPARE(file.readAll(),
                     DemoDocumentArea::pdf((kind == u"BYN"_s ? u"Beyanname "_s : u"Tahakkuk "_s) + kOids.at(i)));
        }
    }
    QStringList stored;
    // Hidden files count too, so a leftover beside the five documents makes the comparison fail.
    // Both lists are sorted because the iterator promises no order.
    QDirIterator it(m_dir.filePath(u"Veri"_s), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        stored << it.next();
    stored.sort();
    expected.sort();
    QCOMPARE(stored, expected);
    QCOMPARE(m_messages,
             QStringList{u"İndirme bitti. İndirilen: %1, atlanan: 0, başarısız: 0."_s.arg(expected.size())});
    // One request for each document: a document fetched twice would show here even if its file
    // were right.
    QCOMPARE(m_portal->server().receivedRequests(u"/belge"_s).size(), expected.size());
    QVERIFY(m_opened.isEmpty());
    QVERIFY(!m_state->BulkDownloadActive && m_state->DownloadDone && !m_state->DownloadInProgress);
}

void tst_DocumentDownload::documentOpenedByHandGoesToTheTemporaryFolder()
{
    PortalDocumentPage popupDocument(m_popup.get(), m_boxes, m_pacing);
    // Runs the page's own script with no bulk run started and no rows in the list, so the fetcher
    // has only the navigation to go by.
    QVERIFY(popupDocument.executeScript(u"tahakkukGoruntule('4002')"_s));
    // The script only sets the download going; this wait keeps the event loop running until the
    // fetcher reports the end.
    QTRY_VERIFY_WITH_TIMEOUT(m_state->DownloadDone, 30000);

    const QString path = m_dir.filePath(u"tmp/"_s) + DemoDocumentArea::fileName(u"THK"_s, u"4002"_s);
    QCOMPARE(m_opened, QStringList{path});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), DemoDocumentArea::pdf(u"Tahakkuk 4002"_s));
    // init() does not empty this folder, so a file the bulk test left here would fail the check as
    // well.
    QCOMPARE(QDir(m_dir.filePath(u"tmp"_s)).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    QCOMPARE(m_messages, QStringList{});
}

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// declaration.
QTEST_MAIN(tst_DocumentDownload)
#include "tst_documentdownload.moc"
