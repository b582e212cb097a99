/*
 * Checks both ways a document leaves the portal: the bulk run started with a button and a single
 * document opened by a script of the list page. One window and one portal are built before the
 * first test and shared by both, with the list page loaded once in the pop-up page. The tests then
 * compare what the portal serves with the files on disk, the message boxes, the opened paths and
 * the window's state flags. What one test records is cleared before the next, while the stored
 * files and the state flags stay.
 */
#include "DemoDocumentArea.h"
#include "DemoMainWindow.h"
#include "DemoPortal.h"
#include "DocumentFetcher.h"
#include "DocumentFileName.h"
#include "DocumentListPage.h"
#include "DocumentPage.h"
#include "FileModes.h"
#include "ListViewRows.h"
#include "StorageFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <memory>

using namespace Qt::StringLiterals;

// The documents through the real main window and its browser pages: the rows' scripts run in the
// pop-up page, the portal's new windows land in the download page, and the fetch stores what the
// demo portal answers over HTTPS.
class tst_MainDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void downloadButtonStoresEveryMarkedDocument();
    void documentOpenedByHandIsShownFromTheTemporaryFolder();

private:
    // The program's own pacing: the download flow as the user meets it.
    std::unique_ptr<DemoMainWindow> m_rig;
};

namespace {

// The page, the list rows and the expected file names are all built from these, so index i is row
// i + 1: 4002 is the second row.
const QStringList kOids = {u"4001"_s, u"4002"_s, u"4003"_s};

} // namespace

void tst_MainDownload::initTestCase()
{
    m_rig = std::make_unique<DemoMainWindow>(DemoPortalOptions{}, Pacing{});
    const std::string page = DocumentListPage(m_rig->portal.openSession(u"demo"_s), kOids).toStdString();
    // The markup is captured by value, so the handler keeps its own copy after this function has
    // returned.
    m_rig->portal.http().Get("/liste.html", [page](const httplib::Request&, httplib::Response& response) {
        response.set_content(page, "text/html; charset=utf-8");
    });
    QVERIFY(m_rig->start());
    // The default storage folder of the data folder, which the program makes when it is missing.
    m_rig->window->Edit_DepolamaKonumu->setText(StorageFolder::defaultText(m_rig->dir.filePath(u"program/"_s)));

    QWebEnginePage* popup = m_rig->window->WebBrowserPopup->page();
    // The spy is in place before the load starts, so the signal cannot be missed; its one argument
    // tells whether the page loaded.
    QSignalSpy loaded(popup, &QWebEnginePage::loadFinished);
    popup->load(QUrl(m_rig->portal.origin() + u"/liste.html"_s));
    QVERIFY(loaded.wait(30000));
    QVERIFY(loaded.first().first().toBool());
}

void tst_MainDownload::cleanupTestCase()
{
    m_rig.reset();
}

// Runs before each test function, so exact comparisons hold whatever ran before: the single
// request expected for a document opened by hand would otherwise be counted together with those of
// the bulk run.
void tst_MainDownload::init()
{
    m_rig->messages.clear();
    m_rig->opened.clear();
    m_rig->portal.server().clearReceivedRequests();
}

void tst_MainDownload::downloadButtonStoresEveryMarkedDocument()
{
    AppState& state = m_rig->window->State();
    state.StoredListHtml = m_rig->window->PopupDocument().documentHtml();
    QVERIFY2(state.StoredListHtml.contains(u"<TR id=row4001>"_s), qPrintable(state.StoredListHtml));
    state.CurrentPageKind = ListPageKind::DeclarationList;
    QList<DeclarationRow> rows;
    // The first row keeps both marks, the second and third lose one each, so 2 + 1 + 1 = 4
    // documents are due.
    for (int i = 0; i < kOids.size(); ++i)
        rows << DeclarationRow{QString::number(i + 1),
                               i == 2 ? u"Hayır"_s : u"Evet"_s,
                               i == 1 ? u"Hayır"_s : u"Evet"_s,
                               u"ÇAĞRI ÖZTÜRK %1"_s.arg(i + 1),
                               u"Onaylandı"_s,
                               u"KDV1"_s,
                               u"0%1/2018-0%1/2018"_s.arg(i + 1),
                               u"100000000"_s + QString::number(i),
                               u"KADIKÖY"_s,
                               kOids.at(i)};
    AppendRows(m_rig->window->ListView_BeyannameListesi, rows);

    // With this umask an ordinary new file gets 0666 less 022 = 0644, while an ordinary folder
    // would get 0755; the 0700 expected below therefore cannot come from the umask.
    const FileModes::ScopedUmask mask(022);
    // The folder must not exist yet, or the mode checked after the run would not be that of a
    // folder the run made.
    QCOMPARE(FileModes::modeOf(m_rig->dir.filePath(u"program/Veri"_s)), -1);
    // The run happens inside click(): the files and messages are read right after it without any
    // waiting.
    m_rig->window->Button_YuklemeIslemleriDosyalariIndir->click();

    QStringList expected;
    for (int i = 0; i < rows.size(); ++i) {
        for (const QString& kind : {u"BYN"_s, u"THK"_s}) {
            const bool byn = kind == u"BYN"_s;
            // An unmarked document is left out of the expected list, so storing it anyway fails
            // the comparison of the two lists.
            if ((byn ? rows.at(i).BIndir : rows.at(i).TIndir) != u"Evet"_s)
                continue;
            const QString path = BuildBulkFilePath(m_rig->window->Edit_DepolamaKonumu->text(),
                                                   DemoDocumentArea::fileName(kind, kOids.at(i)),
                                                   {rows.at(i).AdSoyadUnvan, rows.at(i).Donemi, rows.at(i).VergiNo});
            expected << QFileInfo(path).absoluteFilePath();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            QCOMPARE(file.readAll(), DemoDocumentArea::pdf((byn ? u"Beyanname "_s : u"Tahakkuk "_s) + kOids.at(i)));
        }
    }
    // Beside the documents, the journal of the run in the storage folder.
    expected << QFileInfo(m_rig->dir.filePath(u"program/Veri/Kandil-Indirmeler.csv"_s)).absoluteFilePath();
    QStringList stored;
    // Hidden files and subfolders are included, so a leftover partial file anywhere below the
    // folder would show up as well.
    QDirIterator it(m_rig->dir.filePath(u"program/Veri"_s), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        stored << QFileInfo(it.next()).absoluteFilePath();
        // Inside the private folder, documents and journal follow the umask as any program's files.
        QCOMPARE(FileModes::modeOf(stored.constLast()), 0644);
    }
    // The folder of the tax documents is its owner's alone.
    QCOMPARE(FileModes::modeOf(m_rig->dir.filePath(u"program/Veri"_s)), 0700);
    // The iterator gives no fixed order, so both lists are sorted before they are compared.
    stored.sort();
    expected.sort();
    QCOMPARE(stored, expected);
    // The journal is in the expected list but is no document: 5 files less 1 gives 4 downloads.
    QCOMPARE(m_rig->messages.messages,
             QStringList{u"İndirme bitti. İndirilen: %1, atlanan: 0, başarısız: 0."_s.arg(expected.size() - 1)});
    QCOMPARE(m_rig->window->ListBox_YuklemeIslemleriMesajlar->count(), 0);
    QVERIFY(m_rig->window->Button_YuklemeIslemleriDurdur->isHidden());
    QVERIFY(m_rig->opened.isEmpty());
    QVERIFY(m_rig->window->ListView_BeyannameListesi->selectedItems().isEmpty());
    QVERIFY(!state.BulkDownloadActive && state.DownloadDone && !state.DownloadInProgress);
}

void tst_MainDownload::documentOpenedByHandIsShownFromTheTemporaryFolder()
{
    QVERIFY(m_rig->window->PopupDocument().executeScript(u"tahakkukGoruntule('4002')"_s));
    // DownloadDone can still be set from the bulk run; the list of opened paths, emptied before
    // this test, shows that this document has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(m_rig->window->State().DownloadDone && !m_rig->opened.isEmpty(), 30000);

    const QString path = m_rig->dir.filePath(u"tmp/"_s) + DemoDocumentArea::fileName(u"THK"_s, u"4002"_s);
    QCOMPARE(m_rig->opened, QStringList{path});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), DemoDocumentArea::pdf(u"Tahakkuk 4002"_s));
    // Fetched once, by Kandil itself: the download page's own navigation was cancelled.
    QCOMPARE(m_rig->portal.server().receivedRequests(u"/belge"_s).size(), 1);
    QCOMPARE(m_rig->messages.messages, QStringList{});
}

QTEST_MAIN(tst_MainDownload)
#include "tst_maindownload.moc"
