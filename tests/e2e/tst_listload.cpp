#include "AppState.h"
#include "DemoListArea.h"
#include "DemoPortal.h"
#include "InstallSettings.h"
#include "ListLoader.h"
#include "Pacing.h"
#include "PortalDocumentPage.h"
#include "PortalPage.h"
#include "PortalProfile.h"
#include "RecordingListUi.h"
#include "RecordingMessages.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ListPageKind)

namespace {

bool isArchive(const QString& kind)
{
    return kind == u"paketArsiv"_s || kind == u"arsiv"_s;
}

// The rows a load must list: the approved declarations in the portal's order, numbered to the width
// of the count of identifiers the load collected (every row of a list layout, the approved rows of an
// archive layout).
QList<DeclarationRow> expectedRows(const QString& kind, int count)
{
    const QList<DemoListArea::Declaration> all = DemoListArea::declarations(count);
    QList<DemoListArea::Declaration> approved;
    for (const auto& row : all) {
        if (row.status == u"Onaylandı"_s)
            approved << row;
    }
    const int width = int(QString::number(isArchive(kind) ? approved.size() : all.size()).size());
    QList<DeclarationRow> rows;
    for (const auto& row : approved) {
        DeclarationRow expected;
        expected.SiraNo = QString::number(rows.size() + 1).rightJustified(width, u'0');
        expected.BIndir = u"Evet"_s;
        expected.TIndir = u"Evet"_s;
        expected.AdSoyadUnvan = row.name;
        expected.Durumu = row.status;
        expected.Turu = row.type;
        expected.Donemi = row.period;
        expected.VergiNo = row.taxNumber;
        expected.VergiDairesi = row.office;
        expected.RowId = row.oid;
        rows << expected;
    }
    return rows;
}

} // namespace

// The list load through a real browser page over the demo portal's list pages: the markup as the
// browser serialises it, the pager worked by the page's own script, the counter and the wait notice.
class tst_ListLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void detectsEachKindOfList_data();
    void detectsEachKindOfList();
    void loadsApprovedRowsOverAllPages_data();
    void loadsApprovedRowsOverAllPages();
    void listWithoutCounterIsReadAsShown();
    void waitNoticeIsWaitedOut();
    void workAreaLeadsToEachList();

private:
    void open(const QString& target);

    QTemporaryDir m_dir;
    std::unique_ptr<DemoPortal> m_portal;
    std::unique_ptr<PortalProfile> m_profile;
    std::unique_ptr<PortalPage> m_popup;
    QString m_token;
    RecordingMessages m_boxes;
    QStringList& m_messages = m_boxes.messages;
    const Pacing m_pacing = briefPacing();
};

void tst_ListLoad::initTestCase()
{
    QVERIFY(m_dir.isValid());
    DemoPortalOptions options;
    options.rows = 112;
    options.pageSize = 25;
    // Long enough for the walk's reads after the settle pause to find the notice, and no longer.
    options.waitNoticeMs = 1000;
    m_portal = std::make_unique<DemoPortal>(options);
    m_token = m_portal->openSession(u"11111111111"_s);
    const QString ca = m_dir.filePath(u"ca.pem"_s);
    QVERIFY(m_portal->writeCaPem(ca));
    QVERIFY(m_portal->start());
    m_profile = std::make_unique<PortalProfile>(ca);
}

void tst_ListLoad::cleanupTestCase()
{
    m_popup.reset();
    m_profile.reset();
    m_portal.reset();
}

void tst_ListLoad::init()
{
    m_boxes.clear();
    m_portal->server().clearReceivedRequests();
    m_popup = std::make_unique<PortalPage>(*m_profile);
}

void tst_ListLoad::open(const QString& target)
{
    QSignalSpy loaded(m_popup.get(), &QWebEnginePage::loadFinished);
    m_popup->load(QUrl(m_portal->origin() + target));
    QVERIFY(loaded.wait(30000));
    QVERIFY(loaded.first().first().toBool());
}

void tst_ListLoad::detectsEachKindOfList_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<ListPageKind>("expected");
    QTest::newRow("package contents") << u"paket"_s << ListPageKind::PackageContents;
    QTest::newRow("declaration list") << u"beyanname"_s << ListPageKind::DeclarationList;
    QTest::newRow("package archive") << u"paketArsiv"_s << ListPageKind::PackageArchive;
    QTest::newRow("archive list") << u"arsiv"_s << ListPageKind::ArchiveList;
}

void tst_ListLoad::detectsEachKindOfList()
{
    QFETCH(QString, kind);
    QFETCH(ListPageKind, expected);
    open(DemoListArea::listTarget(kind, m_token));

    AppState state;
    PortalDocumentPage page(m_popup.get(), m_boxes, m_pacing);
    RecordingListUi ui;
    ListLoader loader(state, page, ui, m_boxes, m_pacing);
    loader.controllerTick();
    QCOMPARE(state.CurrentPageKind, expected);
    QVERIFY(ui.buttonEnabled);
    QVERIFY(ui.panelVisible);
}

void tst_ListLoad::loadsApprovedRowsOverAllPages_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("pages");
    // The long walk once; the other kinds over two pages, which is what their layouts need.
    QTest::newRow("declaration list, 112 rows") << u"beyanname"_s << 112 << 25 << 5;
    QTest::newRow("package contents") << u"paket"_s << 14 << 10 << 2;
    QTest::newRow("package archive") << u"paketArsiv"_s << 14 << 10 << 2;
    QTest::newRow("archive list, last page full") << u"arsiv"_s << 20 << 10 << 2;
}

void tst_ListLoad::loadsApprovedRowsOverAllPages()
{
    QFETCH(QString, kind);
    QFETCH(int, rows);
    QFETCH(int, pageSize);
    QFETCH(int, pages);
    open(DemoListArea::listTarget(kind, m_token, u"satir=%1&boyut=%2"_s.arg(rows).arg(pageSize)));

    AppState state;
    PortalDocumentPage page(m_popup.get(), m_boxes, m_pacing);
    RecordingListUi ui;
    ListLoader loader(state, page, ui, m_boxes, m_pacing);
    QVERIFY(loader.DetectListPage());
    loader.load();

    const QList<DeclarationRow> expected = expectedRows(kind, rows);
    QCOMPARE(ui.rows.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(ui.rows.at(i), expected.at(i));
    if (rows == 112) {
        QCOMPARE(ui.rows.size(), 95);
        QCOMPARE(ui.rows.first().SiraNo, u"001"_s);
        QCOMPARE(ui.rows.last().SiraNo, u"095"_s);
    }
    // The portal had rows of other statuses, "Iptal" among them; none is listed.
    QVERIFY(rows > expected.size());
    for (const DeclarationRow& row : std::as_const(ui.rows))
        QCOMPARE(row.Durumu, u"Onaylandı"_s);

    // Every page but the first was fetched once by "Sonraki Sayfa" (the first again by "İlk Sayfa",
    // before the walk and after it).
    QStringList fetched;
    for (const ReceivedRequest& request : m_portal->server().receivedRequests(u"/liste/sayfa"_s))
        fetched << request.target.section(u"&no="_s, 1);
    QStringList walked;
    for (int p = 2; p <= pages; ++p)
        walked << QString::number(p);
    fetched.removeAll(u"1"_s);
    QCOMPARE(fetched, walked);
    QCOMPARE(m_messages, QStringList{});
    QVERIFY(ui.buttonEnabled && ui.timerActive && ui.browserInput && ui.listTabVisible);
    QVERIFY(!state.ListLoadInProgress);
    QVERIFY(state.StoredListHtml.startsWith(u'\r'));
}

void tst_ListLoad::listWithoutCounterIsReadAsShown()
{
    open(DemoListArea::listTarget(u"beyanname"_s, m_token, u"satir=30&sayac=yok"_s));
    AppState state;
    PortalDocumentPage page(m_popup.get(), m_boxes, m_pacing);
    RecordingListUi ui;
    ListLoader loader(state, page, ui, m_boxes, m_pacing);
    QVERIFY(loader.DetectListPage());
    QVERIFY(!page.documentHtml().contains(u"<TD><B><FONT size=2>"_s));
    loader.load();

    const QList<DeclarationRow> expected = expectedRows(u"beyanname"_s, 30);
    QCOMPARE(ui.rows, expected);
    // No walk: the page read at the press is the whole text, and no page of this list was asked for.
    // (The previous test's last "İlk Sayfa" fetch may still reach the portal meanwhile; it asks for
    // a list with a counter.)
    QVERIFY(!state.StoredListHtml.startsWith(u'\r'));
    for (const ReceivedRequest& request : m_portal->server().receivedRequests(u"/liste/sayfa"_s))
        QVERIFY2(!request.target.contains(u"sayac=yok"_s), qPrintable(request.target));
    QCOMPARE(m_messages, QStringList{});
}

void tst_ListLoad::waitNoticeIsWaitedOut()
{
    open(DemoListArea::listTarget(u"arsiv"_s, m_token, u"satir=16&boyut=10&bekleme=evet"_s));
    // The notice stands for a second after each pager click; the walk reads the page again every
    // settle pause until the asked page has replaced it.
    AppState state;
    PortalDocumentPage page(m_popup.get(), m_boxes, m_pacing);
    RecordingListUi ui;
    ListLoader loader(state, page, ui, m_boxes, m_pacing);
    QVERIFY(loader.DetectListPage());
    loader.load();

    QCOMPARE(ui.rows, expectedRows(u"arsiv"_s, 16));
    // The notice was read (stored once, as a page read twice is) and not mistaken for the end.
    QVERIFY(state.StoredListHtml.contains(u"Lütfen Bekleyiniz.."_s));
    QCOMPARE(m_messages, QStringList{});
}

void tst_ListLoad::workAreaLeadsToEachList()
{
    for (const QString& kind : {u"paket"_s, u"beyanname"_s, u"paketArsiv"_s, u"arsiv"_s}) {
        open(u"/dispatch?cmd=LOGIN&TOKEN="_s + m_token + u"&lang=tr"_s);
        QSignalSpy loaded(m_popup.get(), &QWebEnginePage::loadFinished);
        PortalDocumentPage page(m_popup.get(), m_boxes, m_pacing);
        const QString target = DemoListArea::listTarget(kind, m_token);
        QVERIFY(page.executeScript(u"document.querySelector('a[href=\"%1\"]').click()"_s.arg(target)));
        QVERIFY2(loaded.wait(30000), qPrintable(target));
        AppState state;
        RecordingListUi ui;
        QVERIFY2(ListLoader(state, page, ui, m_boxes, m_pacing).DetectListPage(), qPrintable(kind));
    }
}

QTEST_MAIN(tst_ListLoad)
#include "tst_listload.moc"
