#include "DemoDocumentArea.h"
#include "DemoListArea.h"
#include "DemoMainWindow.h"
#include "DemoPortal.h"
#include "DocumentFetcher.h"
#include "DocumentFileName.h"
#include "DocumentPage.h"
#include "ListViewRows.h"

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

Q_DECLARE_METATYPE(ListPageKind)

// A user's way through the real main window: a portal list of two result pages in the pop-up page,
// "Beyanname / Tahakkuk Yükle." once the controller timer shows it, a few marks taken back, then
// "Dosyaları Indir.", which stores every marked document of the demo portal once under its name.
class tst_MainListLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void loadThenDownloadMarkedDocuments_data();
    void loadThenDownloadMarkedDocuments();

private:
    // The program's own pacing: the list load as the user meets it, pager pauses included.
    std::unique_ptr<DemoMainWindow> m_rig;
    QString m_token;
};

void tst_MainListLoad::initTestCase()
{
    m_rig = std::make_unique<DemoMainWindow>(DemoPortalOptions{}, Pacing{});
    m_token = m_rig->portal.openSession(u"11111111111"_s);
    QVERIFY(m_rig->start());
}

void tst_MainListLoad::cleanupTestCase()
{
    m_rig.reset();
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
    m_rig->messages.clear();
    m_rig->opened.clear();
    m_rig->portal.server().clearReceivedRequests();
    const QString folder = m_rig->dir.filePath(kind + u"/Veri/$YIL/"_s);
    m_rig->window->Edit_DepolamaKonumu->setText(QDir::toNativeSeparators(folder));

    QWebEnginePage* popup = m_rig->window->WebBrowserPopup->page();
    QSignalSpy loaded(popup, &QWebEnginePage::loadFinished);
    popup->load(QUrl(m_rig->portal.origin() + DemoListArea::listTarget(kind, m_token, u"satir=7&boyut=4"_s)));
    QVERIFY(loaded.wait(30000));
    QVERIFY(loaded.first().first().toBool());

    // The login would have switched the controller timer on; its tick recognises the page and offers
    // the load (the button may still be on from an earlier list).
    m_rig->window->Timer_BeyannameController.start();
    QTRY_COMPARE_WITH_TIMEOUT(m_rig->window->State().CurrentPageKind, pageKind, 10000);
    QVERIFY(m_rig->window->Button_BeyannameTahakkukYukle->isEnabled());
    m_rig->window->Button_BeyannameTahakkukYukle->click();

    QTreeWidget* list = m_rig->window->ListView_BeyannameListesi;
    const QList<DemoListArea::Declaration> declarations = DemoListArea::declarations(7);
    QList<DemoListArea::Declaration> approved;
    for (const auto& declaration : declarations) {
        if (declaration.status == u"Onaylandı"_s)
            approved << declaration;
    }
    QCOMPARE(approved.size(), 6);
    QCOMPARE(list->topLevelItemCount(), int(approved.size()));
    QList<DeclarationRow> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const DeclarationRow row = RowOfItem(list->topLevelItem(i));
        QCOMPARE(row.SiraNo, QString::number(i + 1));
        QCOMPARE(row.RowId, approved.at(i).oid);
        QCOMPARE(row.AdSoyadUnvan, approved.at(i).name);
        QCOMPARE(row.BIndir, u"Evet"_s);
        QCOMPARE(row.TIndir, u"Evet"_s);
        rows << row;
    }
    QCOMPARE(m_rig->messages.messages, QStringList{});

    // The user takes back the accrual of the second row and both documents of the fourth.
    list->topLevelItem(1)->setText(ColTIndir, u"Hayır"_s);
    list->topLevelItem(3)->setText(ColBIndir, u"Hayır"_s);
    list->topLevelItem(3)->setText(ColTIndir, u"Hayır"_s);
    rows[1].TIndir = u"Hayır"_s;
    rows[3].BIndir = rows[3].TIndir = u"Hayır"_s;

    m_rig->window->Button_YuklemeIslemleriDosyalariIndir->click();

    QStringList expected;
    for (const DeclarationRow& row : std::as_const(rows)) {
        for (const QString& documentKind : {u"BYN"_s, u"THK"_s}) {
            const bool byn = documentKind == u"BYN"_s;
            if ((byn ? row.BIndir : row.TIndir) != u"Evet"_s)
                continue;
            const QString path = BuildBulkFilePath(m_rig->window->Edit_DepolamaKonumu->text(),
                                                   DemoDocumentArea::fileName(documentKind, row.RowId),
                                                   {row.AdSoyadUnvan, row.Donemi, row.VergiNo});
            expected << QFileInfo(path).absoluteFilePath();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            QCOMPARE(file.readAll(), DemoDocumentArea::pdf((byn ? u"Beyanname "_s : u"Tahakkuk "_s) + row.RowId));
        }
    }
    QCOMPARE(expected.size(), 9);
    // Beside the documents, the run's journal.
    expected << QFileInfo(m_rig->dir.filePath(kind + u"/Veri/Kandil-Indirmeler.csv"_s)).absoluteFilePath();
    QStringList stored;
    QDirIterator it(m_rig->dir.filePath(kind + u"/Veri"_s), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        stored << QFileInfo(it.next()).absoluteFilePath();
    stored.sort();
    expected.sort();
    QCOMPARE(stored, expected);
    // Each document was asked for once.
    QCOMPARE(m_rig->portal.server().receivedRequests(u"/belge"_s).size(), 9);
    QCOMPARE(m_rig->messages.messages, QStringList{u"İndirme bitti. İndirilen: 9, atlanan: 0, başarısız: 0."_s});
    QVERIFY(m_rig->opened.isEmpty());
    QVERIFY(list->selectedItems().isEmpty());
    const AppState& state = m_rig->window->State();
    QVERIFY(!state.BulkDownloadActive && state.DownloadDone && !state.DownloadInProgress);
}

QTEST_MAIN(tst_MainListLoad)
#include "tst_mainlistload.moc"
