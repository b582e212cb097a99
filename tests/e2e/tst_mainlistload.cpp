#include "AnsiCodePage.h"
#include "BrowserDocument.h"
#include "DemoDocumentArea.h"
#include "DemoListArea.h"
#include "DemoMainWindow.h"
#include "DemoPortal.h"
#include "DocumentFetcher.h"
#include "DocumentFileName.h"
#include "DocumentPage.h"
#include "DownloadJournal.h"
#include "ListViewRows.h"
#include "PortalBrowsers.h"
#include "PortalPage.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <memory>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ListPageKind)

namespace {

// Clicks the button from inside an event loop's exec(), where the application's clicks arrive. Under
// the test function's own outermost loop the browser engine holds the portal's new windows back until
// a timer happens to wake the loop, and each document of a bulk run waits for that.
void clickInEventLoop(QAbstractButton* button)
{
    bool returned = false;
    QTimer::singleShot(0, button, [&] {
        button->click();
        returned = true;
    });
    QVERIFY(waitUntil([&] { return returned; }, 120000));
}

// Where the run stores a document of the row ("BYN" or "THK") under the storage folder's text.
QString storedPath(const QString& storageFolder, const DeclarationRow& row, const QString& kind)
{
    const QString path = BuildBulkFilePath(storageFolder, DemoDocumentArea::fileName(kind, row.RowId),
                                           {row.AdSoyadUnvan, row.Donemi, row.VergiNo});
    return QFileInfo(path).absoluteFilePath();
}

// The portal's document of the row, as it answers it.
QByteArray portalDocument(const DeclarationRow& row, const QString& kind)
{
    return DemoDocumentArea::pdf((kind == u"BYN"_s ? u"Beyanname "_s : u"Tahakkuk "_s) + row.RowId);
}

// Every file under the folder, sorted.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QFileInfo(it.next()).absoluteFilePath();
    files.sort();
    return files;
}

QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A user's way through the real main window: a portal list of two result pages in the pop-up page,
// "Beyanname / Tahakkuk Yükle." once the controller timer shows it, a few marks taken back, then
// "Dosyaları Indir.", which stores every marked document of the demo portal once under its name.
class tst_MainListLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void listLoadAtTheProgramsPace();
    void namesAsThePortalShowsThem_data();
    void namesAsThePortalShowsThem();
    void loadThenDownloadMarkedDocuments_data();
    void loadThenDownloadMarkedDocuments();
    void listOnADeadlineDay_data();
    void listOnADeadlineDay();
    void endedSessionDuringDownloadStopsTheRun();
    void sessionEndedByTheDocumentsOffersANewLogin_data();
    void sessionEndedByTheDocumentsOffersANewLogin();

private:
    // Opens the portal's list of the kind in the rig's pop-up page and loads it with the button that
    // the controller timer offers; the listed rows, checked against the portal's approved rows.
    static void loadList(DemoMainWindow& rig, const QString& token, const QString& kind, ListPageKind pageKind,
                         QList<DeclarationRow>* rows);

    // The brief pacing; the list load at the program's own pace has a window of its own, and the
    // download keeps the program's pace in tst_maindownload.
    std::unique_ptr<DemoMainWindow> m_rig;
    QString m_token;
};

void tst_MainListLoad::initTestCase()
{
    m_rig = std::make_unique<DemoMainWindow>();
    m_token = m_rig->portal.openSession(u"11111111111"_s);
    QVERIFY(m_rig->start());
}

void tst_MainListLoad::cleanupTestCase()
{
    m_rig.reset();
}

void tst_MainListLoad::loadList(DemoMainWindow& rig, const QString& token, const QString& kind, ListPageKind pageKind,
                                QList<DeclarationRow>* rows)
{
    rig.messages.clear();
    rig.opened.clear();
    rig.portal.server().clearReceivedRequests();

    QWebEnginePage* popup = rig.window->WebBrowserPopup->page();
    QSignalSpy loaded(popup, &QWebEnginePage::loadFinished);
    popup->load(QUrl(rig.portal.origin() + DemoListArea::listTarget(kind, token, u"satir=7&boyut=4"_s)));
    QVERIFY(loaded.wait(30000));
    QVERIFY2(loaded.first().first().toBool(), qPrintable(popup->url().toString()));

    // The login would have switched the controller timer on; its tick recognises the page and offers
    // the load (the button may still be on from an earlier list).
    rig.window->Timer_BeyannameController.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.window->State().CurrentPageKind, pageKind, 10000);
    QVERIFY(rig.window->Button_BeyannameTahakkukYukle->isEnabled());
    clickInEventLoop(rig.window->Button_BeyannameTahakkukYukle);

    QTreeWidget* list = rig.window->ListView_BeyannameListesi;
    const QList<DemoListArea::Declaration> declarations = DemoListArea::declarations(7);
    QList<DemoListArea::Declaration> approved;
    for (const auto& declaration : declarations) {
        if (declaration.status == u"Onaylandı"_s)
            approved << declaration;
    }
    QCOMPARE(approved.size(), 6);
    QCOMPARE(list->topLevelItemCount(), int(approved.size()));
    rows->clear();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const DeclarationRow row = RowOfItem(list->topLevelItem(i));
        QCOMPARE(row.SiraNo, QString::number(i + 1));
        QCOMPARE(row.RowId, approved.at(i).oid);
        QCOMPARE(row.AdSoyadUnvan, approved.at(i).name);
        QCOMPARE(row.BIndir, u"Evet"_s);
        QCOMPARE(row.TIndir, u"Evet"_s);
        *rows << row;
    }
    QCOMPARE(rig.messages.messages, QStringList{});
}

// The load as the user meets it, pager pauses included: once, since the pauses do not depend on the
// list's layout.
void tst_MainListLoad::listLoadAtTheProgramsPace()
{
    DemoMainWindow paced(DemoPortalOptions{}, Pacing{});
    const QString token = paced.portal.openSession(u"11111111111"_s);
    QVERIFY(paced.start());
    QList<DeclarationRow> rows;
    loadList(paced, token, u"beyanname"_s, ListPageKind::DeclarationList, &rows);
}

void tst_MainListLoad::namesAsThePortalShowsThem_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<ListPageKind>("pageKind");
    // The list layout takes the name from the cell's title attribute, where the page writes '"' as
    // "&quot;"; the archive layout from the title up to its closing quote.
    QTest::newRow("declaration list") << u"beyanname"_s << ListPageKind::DeclarationList;
    QTest::newRow("archive list") << u"arsiv"_s << ListPageKind::ArchiveList;
}

// Trade titles that hold '"', '&' and "'" are listed, exported and stored under the names the portal
// shows, not the references its markup writes them with.
void tst_MainListLoad::namesAsThePortalShowsThem()
{
    QFETCH(QString, kind);
    QFETCH(ListPageKind, pageKind);
    const QString folder = m_rig->dir.filePath(kind + u"-adlar/"_s);
    m_rig->window->Edit_DepolamaKonumu->setText(QDir::toNativeSeparators(folder));
    QList<DeclarationRow> rows;
    // The shown names are compared with the portal's own there.
    loadList(*m_rig, m_token, kind, pageKind, &rows);
    if (QTest::currentTestFailed())
        return;
    const QString quoted = u"ÇINAR; \"ÖZ\" YAPI A.Ş."_s;
    const QString ampersand = u"ŞİMŞEK'İN İNŞAAT & TAAHHÜT ANONİM ŞİRKETİ"_s;
    QStringList names;
    for (const DeclarationRow& row : std::as_const(rows))
        names << row.AdSoyadUnvan;
    QVERIFY(names.contains(quoted) && names.contains(ampersand));

    // Both exports write the names as shown, in the list's fourth column.
    const QString exportFile = m_rig->dir.filePath(kind + u"-liste.xls"_s);
    m_rig->window->SetExportHooks({[](const QString&) {}, [&exportFile] { return exportFile; }, {}});
    m_rig->window->PanoyaKopyala1->trigger();
    const QString clipboard = QApplication::clipboard()->text();
    m_rig->window->ExcelDosyasolarakKaydet1->trigger();
    m_rig->window->SetExportHooks({});
    const QString saved = AnsiCodePage::toUnicode(fileContent(exportFile));
    QCOMPARE(saved, clipboard);
    const QStringList lines = clipboard.split(u"\r\n"_s, Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), rows.size() + 1);
    for (qsizetype i = 0; i < rows.size(); ++i)
        QCOMPARE(lines.at(i + 1).split(u'\t').value(3), names.at(i));

    // Only the two rows with those names are downloaded.
    QTreeWidget* list = m_rig->window->ListView_BeyannameListesi;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (names.at(i) != quoted && names.at(i) != ampersand) {
            list->topLevelItem(i)->setText(ColBIndir, u"Hayır"_s);
            list->topLevelItem(i)->setText(ColTIndir, u"Hayır"_s);
        }
    }
    clickInEventLoop(m_rig->window->Button_YuklemeIslemleriDosyalariIndir);

    // The naming rule on the shown names keeps their letters and digits: "ÇINAR_ÖZ_YAPI_A",
    // "ŞİMŞEK_İN_İNŞAA".
    QStringList expected;
    for (const DeclarationRow& row : std::as_const(rows)) {
        if (row.AdSoyadUnvan != quoted && row.AdSoyadUnvan != ampersand)
            continue;
        for (const QString& documentKind : {u"BYN"_s, u"THK"_s}) {
            expected << storedPath(m_rig->window->Edit_DepolamaKonumu->text(), row, documentKind);
            QCOMPARE(fileContent(expected.constLast()), portalDocument(row, documentKind));
        }
    }
    QCOMPARE(expected.filter(u"_ÇINAR_ÖZ_YAPI_A_"_s).size(), 2);
    QCOMPARE(expected.filter(u"_ŞİMŞEK_İN_İNŞAA_"_s).size(), 2);
    expected << QFileInfo(folder + u"Kandil-Indirmeler.csv"_s).absoluteFilePath();
    expected.sort();
    QCOMPARE(filesUnder(folder), expected);

    // The journal keeps the names as shown.
    const std::optional<QList<JournalEntry>> journal =
        DownloadJournal::parse(fileContent(folder + u"Kandil-Indirmeler.csv"_s));
    QVERIFY(journal);
    QCOMPARE(journal->size(), 4);
    for (const JournalEntry& entry : *journal)
        QVERIFY2(entry.name == quoted || entry.name == ampersand, qPrintable(entry.name));
}

void tst_MainListLoad::loadThenDownloadMarkedDocuments_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<ListPageKind>("pageKind");
    // Seven rows, four a page; the sixth is cancelled ("Iptal"). The two layouts find the rows'
    // document scripts differently: in the row's own segment, or anywhere by the row id.
    QTest::newRow("declaration list") << u"beyanname"_s << ListPageKind::DeclarationList;
    QTest::newRow("archive list") << u"arsiv"_s << ListPageKind::ArchiveList;
}

void tst_MainListLoad::loadThenDownloadMarkedDocuments()
{
    QFETCH(QString, kind);
    QFETCH(ListPageKind, pageKind);
    const QString folder = m_rig->dir.filePath(kind + u"/Veri/$YIL/"_s);
    m_rig->window->Edit_DepolamaKonumu->setText(QDir::toNativeSeparators(folder));
    QList<DeclarationRow> rows;
    loadList(*m_rig, m_token, kind, pageKind, &rows);
    if (QTest::currentTestFailed())
        return;

    // The user takes back the accrual of the second row and both documents of the fourth.
    QTreeWidget* list = m_rig->window->ListView_BeyannameListesi;
    list->topLevelItem(1)->setText(ColTIndir, u"Hayır"_s);
    list->topLevelItem(3)->setText(ColBIndir, u"Hayır"_s);
    list->topLevelItem(3)->setText(ColTIndir, u"Hayır"_s);
    rows[1].TIndir = u"Hayır"_s;
    rows[3].BIndir = rows[3].TIndir = u"Hayır"_s;

    clickInEventLoop(m_rig->window->Button_YuklemeIslemleriDosyalariIndir);

    QStringList expected;
    for (const DeclarationRow& row : std::as_const(rows)) {
        for (const QString& documentKind : {u"BYN"_s, u"THK"_s}) {
            const bool byn = documentKind == u"BYN"_s;
            if ((byn ? row.BIndir : row.TIndir) != u"Evet"_s)
                continue;
            const QString path = storedPath(m_rig->window->Edit_DepolamaKonumu->text(), row, documentKind);
            expected << path;
            QCOMPARE(fileContent(path), portalDocument(row, documentKind));
        }
    }
    QCOMPARE(expected.size(), 9);
    // Beside the documents, the run's journal.
    expected << QFileInfo(m_rig->dir.filePath(kind + u"/Veri/Kandil-Indirmeler.csv"_s)).absoluteFilePath();
    expected.sort();
    QCOMPARE(filesUnder(m_rig->dir.filePath(kind + u"/Veri"_s)), expected);
    // Each document was asked for once.
    QCOMPARE(m_rig->portal.server().receivedRequests(u"/belge"_s).size(), 9);
    QCOMPARE(m_rig->messages.messages, QStringList{u"İndirme bitti. İndirilen: 9, atlanan: 0, başarısız: 0."_s});
    QVERIFY(m_rig->opened.isEmpty());
    QVERIFY(list->selectedItems().isEmpty());
    const AppState& state = m_rig->window->State();
    QVERIFY(!state.BulkDownloadActive && state.DownloadDone && !state.DownloadInProgress);
}

void tst_MainListLoad::listOnADeadlineDay_data()
{
    QTest::addColumn<int>("busyAnswers"); // of the second result page; -1: always
    QTest::addColumn<bool>("unknownMarkup");
    QTest::addColumn<int>("rowsListed");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<QStringList>("savedPages");

    // Seven rows, four a page: the first page holds four approved rows.
    QTest::newRow("the second page busy once, then the list") << 1 << false << 6 << QString() << QStringList{};
    QTest::newRow("the second page busy for good")
        << -1 << false << 4
        << u"Liste eksik yüklendi: portal 7 satır gösteriyor, 4 satır okunabildi.\r\rPortal bir sonuç sayfası "
           u"yerine listesiz bir sayfa gösterdi (sistem yoğunluğu ya da hata uyarısı) ve sayfa birkaç denemede "
           u"düzelmedi. Portalın gönderdiği sayfalar destek için kaydedildi: "_s
        << QStringList{u"bitiren-sayfa.html"_s, u"sayfa-001.html"_s};
    QTest::newRow("rows in markup the parser does not know")
        << 0 << true << 0
        << u"Liste eksik yüklendi: portal 7 satır gösteriyor, 0 satır okunabildi.\r\rSayfadaki satırlar "
           u"okunamadı; portalın sayfa düzeni değişmiş olabilir. Portalın gönderdiği sayfalar destek için "
           u"kaydedildi: "_s
        << QStringList{u"sayfa-001.html"_s, u"sayfa-002.html"_s};
}

// The portal on a deadline day: a result page that answers its busy text, or rows in markup of a new
// kind. The rows read are listed, and a list read short says so once, with the pages kept for support.
void tst_MainListLoad::listOnADeadlineDay()
{
    QFETCH(int, busyAnswers);
    QFETCH(bool, unknownMarkup);
    QFETCH(int, rowsListed);
    QFETCH(QString, message);
    QFETCH(QStringList, savedPages);

    DemoPortalOptions options;
    options.busyResultPage = 2;
    options.busyResultPageAnswers = busyAnswers;
    // The portal's window asks again after the walk's first look at the busy page. For a page that
    // recovers, the walk looks again after one, two and four seconds, so the list is back well before
    // the last look even on a loaded machine.
    options.busyRetryMs = 700;
    options.unknownRowMarkup = unknownMarkup;
    Pacing pacing = briefPacing();
    if (busyAnswers > 0)
        pacing.listPageRecheck = 1000;
    DemoMainWindow rig(options, pacing);
    const QString token = rig.portal.openSession(u"11111111111"_s);
    QVERIFY(rig.start());

    QWebEnginePage* popup = rig.window->WebBrowserPopup->page();
    QSignalSpy loaded(popup, &QWebEnginePage::loadFinished);
    popup->load(QUrl(rig.portal.origin() + DemoListArea::listTarget(u"beyanname"_s, token, u"satir=7&boyut=4"_s)));
    QVERIFY(loaded.wait(30000));
    rig.window->Timer_BeyannameController.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.window->State().CurrentPageKind, ListPageKind::DeclarationList, 10000);
    clickInEventLoop(rig.window->Button_BeyannameTahakkukYukle);

    QTreeWidget* list = rig.window->ListView_BeyannameListesi;
    QCOMPARE(list->topLevelItemCount(), rowsListed);
    QList<DemoListArea::Declaration> approved;
    for (const auto& declaration : DemoListArea::declarations(7)) {
        if (declaration.status == u"Onaylandı"_s)
            approved << declaration;
    }
    for (int i = 0; i < rowsListed; ++i)
        QCOMPARE(RowOfItem(list->topLevelItem(i)).RowId, approved.at(i).oid);

    const QDir support(rig.dir.filePath(u"program/Destek"_s));
    int secondPageAnswers = 0;
    for (const ReceivedRequest& request : rig.portal.server().receivedRequests(u"/liste/sayfa?"_s))
        secondPageAnswers += request.target.endsWith(u"&no=2"_s) ? 1 : 0;
    // Busy once: the portal's window asked again and the walk read the page it got.
    if (busyAnswers == 1)
        QCOMPARE(secondPageAnswers, 2);
    if (message.isEmpty()) {
        QCOMPARE(rig.messages.log, QStringList{});
        QVERIFY(!support.exists());
        return;
    }
    const QStringList folders = support.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(folders.size(), 1);
    const QString folder = support.filePath(folders.first());
    QCOMPARE(rig.messages.log, QStringList{u"message: "_s + message + QDir::toNativeSeparators(folder)});
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), savedPages);
    QFile first(folder + u"/sayfa-001.html"_s);
    QVERIFY(first.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(first.readAll()).contains(u"1 - 4 / 7"_s));
    if (savedPages.contains(u"bitiren-sayfa.html"_s)) {
        QFile ending(folder + u"/bitiren-sayfa.html"_s);
        QVERIFY(ending.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(ending.readAll()).contains(u"Sistem yoğunluğu nedeniyle"_s));
    }
}

// The portal's session ends during "Dosyaları Indir.": after three documents the list page's next
// document call takes the pop-up page to the login page instead of opening the document. The run
// stops after that document with one box, journals it as failed beside the three stored, and asks the
// portal for nothing more; after a new login and a new list load the next run fetches only the rest.
void tst_MainListLoad::endedSessionDuringDownloadStopsTheRun()
{
    DemoPortalOptions options;
    options.sessionEndsAfterDocuments = 3;
    options.sessionEndLeavesListPage = true;
    DemoMainWindow rig(options);
    const QString token = rig.portal.openSession(u"11111111111"_s);
    QVERIFY(rig.start());
    const QString folder = rig.dir.filePath(u"Veri"_s);
    rig.window->Edit_DepolamaKonumu->setText(QDir::toNativeSeparators(folder + u'/'));
    QList<DeclarationRow> rows;
    loadList(rig, token, u"beyanname"_s, ListPageKind::DeclarationList, &rows);
    if (QTest::currentTestFailed())
        return;

    clickInEventLoop(rig.window->Button_YuklemeIslemleriDosyalariIndir);

    QCOMPARE(rig.window->WebBrowserPopup->page()->url().path(), u"/giris.html"_s);
    QCOMPARE(rig.messages.log, QStringList{u"message: Portal oturumu sona erdi. Yeniden giriş yapıp \"Dosyaları "
                                           u"Indir.\" ile kaldığı yerden devam edebilirsiniz."_s});
    // Four document calls, the last of which found the session ended; three documents asked for.
    QCOMPARE(rig.portal.server().receivedRequests(u"/oturum"_s).size(), 4);
    QCOMPARE(rig.portal.server().receivedRequests(u"/belge"_s).size(), 3);
    const QString storage = rig.window->Edit_DepolamaKonumu->text();
    const QList<std::pair<int, QString>> storedFirst = {{0, u"BYN"_s}, {0, u"THK"_s}, {1, u"BYN"_s}};
    QStringList expected = {QFileInfo(folder + u"/Kandil-Indirmeler.csv"_s).absoluteFilePath()};
    for (const auto& [index, kind] : storedFirst) {
        expected << storedPath(storage, rows.at(index), kind);
        QCOMPARE(fileContent(expected.constLast()), portalDocument(rows.at(index), kind));
    }
    expected.sort();
    QCOMPARE(filesUnder(folder), expected);

    const std::optional<QList<JournalEntry>> journal =
        DownloadJournal::parse(fileContent(folder + u"/Kandil-Indirmeler.csv"_s));
    QVERIFY(journal);
    QCOMPARE(journal->size(), 4);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(journal->at(i).result, DownloadJournal::kDownloaded);
        QCOMPARE(journal->at(i).rowId, rows.at(storedFirst.at(i).first).RowId);
        QCOMPARE(journal->at(i).document, storedFirst.at(i).second == u"BYN"_s ? u"Beyanname"_s : u"Tahakkuk"_s);
    }
    const JournalEntry& failed = journal->last();
    QCOMPARE(failed.result, DownloadJournal::kFailed);
    QCOMPARE(failed.rowId, rows.at(1).RowId);
    QCOMPARE(failed.document, u"Tahakkuk"_s);
    QVERIFY2(failed.description.contains(u"oturumu sona erdi"_s), qPrintable(failed.description));
    const AppState& state = rig.window->State();
    QVERIFY(!state.BulkDownloadActive && !state.DownloadInProgress);
    QVERIFY(rig.window->Button_YuklemeIslemleriDosyalariIndir->isEnabled());
    QVERIFY(rig.window->Button_YuklemeIslemleriDurdur->isHidden());

    // A new login and the list loaded again: the next run resumes with what is not stored yet.
    const QString newToken = rig.portal.openSession(u"11111111111"_s);
    loadList(rig, newToken, u"beyanname"_s, ListPageKind::DeclarationList, &rows);
    if (QTest::currentTestFailed())
        return;
    clickInEventLoop(rig.window->Button_YuklemeIslemleriDosyalariIndir);
    QCOMPARE(rig.messages.log, QStringList{u"message: İndirme bitti. İndirilen: 9, atlanan: 3, başarısız: 0."_s});
    QCOMPARE(rig.portal.server().receivedRequests(u"/belge"_s).size(), 9);
    for (const DeclarationRow& row : std::as_const(rows)) {
        for (const QString& kind : {u"BYN"_s, u"THK"_s})
            QCOMPARE(fileContent(storedPath(storage, row, kind)), portalDocument(row, kind));
    }
}

void tst_MainListLoad::sessionEndedByTheDocumentsOffersANewLogin_data()
{
    QTest::addColumn<QString>("answer");

    QTest::newRow("the login page instead of a document") << u"loginPage"_s;
    QTest::newRow("a redirect to the start page") << u"redirect"_s;
    QTest::newRow("403") << u"403"_s;
}

// The session ends by the portal's answers to the documents while the list page of the ended session
// stays in the pop-up page, where every link is refused now. The box asks for a new login: the pop-up
// page comes to the front with the portal's login page, its form filled; one click on "Giriş" and a
// new list load, and the next run fetches the rest.
void tst_MainListLoad::sessionEndedByTheDocumentsOffersANewLogin()
{
    QFETCH(QString, answer);

    DemoPortalOptions options;
    options.sessionEndsAfterDocuments = 3;
    options.sessionEndAnswer = answer;
    DemoMainWindow rig(options);
    const QString token = rig.portal.openSession(u"11111111111"_s);
    QVERIFY(rig.start());
    TMain& window = *rig.window;
    window.Edit_eBeyannameKullaniciKodu->setText(u"11111111111"_s);
    window.Edit_eBeyannameParola->setText(u"demo"_s);
    window.Edit_eBeyannameSifre->setText(u"1234"_s);
    window.Edit_DepolamaKonumu->setText(QDir::toNativeSeparators(rig.dir.filePath(u"Veri"_s) + u'/'));
    QList<DeclarationRow> rows;
    loadList(rig, token, u"beyanname"_s, ListPageKind::DeclarationList, &rows);
    if (QTest::currentTestFailed())
        return;

    QSignalSpy filled(window.Portal(), &PortalBrowsers::loginFormFilled);
    clickInEventLoop(window.Button_YuklemeIslemleriDosyalariIndir);
    QCOMPARE(rig.messages.log, QStringList{u"message: Portal oturumu sona erdi. Yeniden giriş yapıp \"Dosyaları "
                                           u"Indir.\" ile kaldığı yerden devam edebilirsiniz."_s});
    QCOMPARE(window.PageControl->currentWidget(), window.TabSheet_WebBrowserPopup);
    QVERIFY(waitUntil([&] { return filled.size() == 1; }));
    QWebEnginePage* popup = window.WebBrowserPopup->page();
    QCOMPARE(popup->url().path(), u"/giris.html"_s);
    QString pin;
    QVERIFY(waitUntil([&] {
        pin = BrowserDocument::evaluate(popup, u"document.getElementById('password1').value"_s, true)
                  .value_or(QVariant())
                  .toString();
        return !pin.isEmpty();
    }));
    QCOMPARE(pin, u"1234"_s);

    BrowserDocument::EBeyanname_ControlClick(popup, u"Giriş"_s, rig.pacing);
    QVERIFY(waitUntil([&] {
        return !window.State().SessionToken.isEmpty() && window.State().SessionToken != token &&
               popup->url().path() == u"/dispatch"_s && !popup->isLoading();
    }));
    // The login address goes on after the token with the portal's language.
    loadList(rig, window.State().SessionToken.section(u'&', 0, 0), u"beyanname"_s, ListPageKind::DeclarationList,
             &rows);
    if (QTest::currentTestFailed())
        return;
    clickInEventLoop(window.Button_YuklemeIslemleriDosyalariIndir);
    QCOMPARE(rig.messages.log, QStringList{u"message: İndirme bitti. İndirilen: 9, atlanan: 3, başarısız: 0."_s});
}

QTEST_MAIN(tst_MainListLoad)
#include "tst_mainlistload.moc"
