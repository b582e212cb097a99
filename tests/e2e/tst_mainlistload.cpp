#include "DemoDocumentArea.h"
#include "DemoListArea.h"
#include "DemoPortal.h"
#include "DocumentFetcher.h"
#include "DocumentFileName.h"
#include "DocumentPage.h"
#include "ListViewRows.h"
#include "MessageBoxes.h"
#include "TMain.h"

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
    QTemporaryDir m_dir;
    std::unique_ptr<DemoPortal> m_portal;
    std::unique_ptr<TMain> m_window;
    QString m_token;
    QStringList m_messages;
    QStringList m_opened;
};

void tst_MainListLoad::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_portal = std::make_unique<DemoPortal>();
    m_token = m_portal->openSession(u"11111111111"_s);
    InstallSettings settings;
    settings.extraCaFile = m_dir.filePath(u"ca.pem"_s);
    QVERIFY(m_portal->writeCaPem(settings.extraCaFile));
    QVERIFY(m_portal->start());
    settings.portalHost = m_portal->host();
    MessageBoxes::setResponder([this](MessageBoxes::Kind, const QString& text) {
        m_messages << text;
        return true;
    });

    m_window = std::make_unique<TMain>(settings, DataFolder::decide());
    QVERIFY(QDir().mkpath(m_dir.filePath(u"tmp"_s)));
    m_window->Fetcher().setTempFolder(m_dir.filePath(u"tmp/"_s));
    m_window->Fetcher().setOpener([this](const QString& path) { m_opened << path; });
}

void tst_MainListLoad::cleanupTestCase()
{
    m_window.reset();
    m_portal.reset();
    MessageBoxes::setResponder({});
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
    m_messages.clear();
    m_opened.clear();
    m_portal->server().clearReceivedRequests();
    const QString folder = m_dir.filePath(kind + u"/Veri/$YIL/"_s);
    m_window->Edit_DepolamaKonumu->setText(QDir::toNativeSeparators(folder));

    QWebEnginePage* popup = m_window->WebBrowserPopup->page();
    QSignalSpy loaded(popup, &QWebEnginePage::loadFinished);
    popup->load(QUrl(m_portal->origin() + DemoListArea::listTarget(kind, m_token, u"satir=7&boyut=4"_s)));
    QVERIFY(loaded.wait(30000));
    QVERIFY(loaded.first().first().toBool());

    // The login would have switched the controller timer on; its tick recognises the page and offers
    // the load (the button may still be on from an earlier list).
    m_window->Timer_BeyannameController.start();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->State().CurrentPageKind, pageKind, 10000);
    QVERIFY(m_window->Button_BeyannameTahakkukYukle->isEnabled());
    m_window->Button_BeyannameTahakkukYukle->click();

    QTreeWidget* list = m_window->ListView_BeyannameListesi;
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
    QCOMPARE(m_messages, QStringList{});

    // The user takes back the accrual of the second row and both documents of the fourth.
    list->topLevelItem(1)->setText(ColTIndir, u"Hayır"_s);
    list->topLevelItem(3)->setText(ColBIndir, u"Hayır"_s);
    list->topLevelItem(3)->setText(ColTIndir, u"Hayır"_s);
    rows[1].TIndir = u"Hayır"_s;
    rows[3].BIndir = rows[3].TIndir = u"Hayır"_s;

    m_window->Button_YuklemeIslemleriDosyalariIndir->click();

    QStringList expected;
    for (const DeclarationRow& row : std::as_const(rows)) {
        for (const QString& documentKind : {u"BYN"_s, u"THK"_s}) {
            const bool byn = documentKind == u"BYN"_s;
            if ((byn ? row.BIndir : row.TIndir) != u"Evet"_s)
                continue;
            const QString path = BuildBulkFilePath(m_window->Edit_DepolamaKonumu->text(),
                                                   DemoDocumentArea::fileName(documentKind, row.RowId),
                                                   {row.AdSoyadUnvan, row.Donemi, row.VergiNo});
            expected << QFileInfo(path).absoluteFilePath();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            QCOMPARE(file.readAll(), DemoDocumentArea::pdf((byn ? u"Beyanname "_s : u"Tahakkuk "_s) + row.RowId));
        }
    }
    QCOMPARE(expected.size(), 9);
    QStringList stored;
    QDirIterator it(m_dir.filePath(kind + u"/Veri"_s), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        stored << QFileInfo(it.next()).absoluteFilePath();
    stored.sort();
    expected.sort();
    QCOMPARE(stored, expected);
    // Each document was asked for once.
    QCOMPARE(m_portal->server().receivedRequests(u"/belge"_s).size(), expected.size());
    QCOMPARE(m_messages, QStringList{});
    QVERIFY(m_opened.isEmpty());
    QVERIFY(list->selectedItems().isEmpty());
    const AppState& state = m_window->State();
    QVERIFY(!state.BulkDownloadActive && state.DownloadDone && !state.DownloadInProgress);
}

QTEST_MAIN(tst_MainListLoad)
#include "tst_mainlistload.moc"
