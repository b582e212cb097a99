#include "AppError.h"
#include "DocumentPage.h"
#include "FileModes.h"
#include "ListLoader.h"
#include "ListLoaderUi.h"
#include "ListPageGenerator.h"
#include "Pacing.h"
#include "RecordingListUi.h"
#include "RecordingMessages.h"
#include "ScriptedListPage.h"
#include "SupportPages.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString kFirst = u"İlk Sayfa"_s;
const QString kNext = u"Sonraki Sayfa"_s;
// Ends with the closing bracket of the tag, so a title text can follow directly.
// detectListPage_data() cuts this string by position; a change to its first 12 characters or its
// last one has to be matched there.
const QString kTitleClass = u"<DIV class=\"alphacube_title title_window top_draggable\">"_s;
// The three l's in "mükelllef" are deliberate: detection looks for the portal's own spelling, and
// a row of detectListPage_data() expects the page with two l's not to be recognised. Correcting
// the word here makes the generated list pages unrecognisable.
const QString kHint = u"Vergi Kimlik Numarası kolonunda bulunan mükelllef Ad Soyad"_s;

// A list page in the list layout; identifiers starting with "9" are cancelled declarations.
QString listPage(const QStringList& ids, const QString& counter, const QString& extra = QString())
{
    QString text = u"<HTML><BODY>"_s + kTitleClass + u"Beyanname Listesi</DIV><DIV>"_s + kHint + u"</DIV><SCRIPT>\n"_s;
    // Identifiers are written twice, here in the script table and below as table rows. The loader
    // reads both, so rowsThatCannotBeRead_data() can damage one and keep the other. Cancelled
    // identifiers appear in both places.
    for (const QString& id : ids)
        text += u"beyannameTipleri['"_s + id + u"'] = 'KDV1';\n"_s;
    text += u"</SCRIPT><TABLE>\n"_s;
    for (const QString& id : ids) {
        // The leading digit decides the status: "91" gives a cancelled row, "1" an approved one.
        // Test identifiers meant to be listed must therefore not begin with 9.
        const QString status = id.startsWith(u'9') ? u"Iptal"_s : u"Onaylandı"_s;
        text += u"<TR id=row"_s + id + u"><TD>KDV1</TD><TD title=\"Ad "_s + id +
                u"\">x</TD><TD align=left>1</TD><TD align=left>VD</TD><TD align=center>01/2026</TD><TD id=durum"_s +
                id + u"><IMG src=\"a.gif\">&nbsp;"_s + status + u"</TD></TR>\n"_s;
    }
    text += u"</TABLE>"_s;
    // An empty counter leaves the pager table out altogether, which is the case where the loader
    // does no walk. Otherwise the text reads "first - last / total": "3 - 4 / 5" is the second
    // page of five rows, two to a page.
    if (!counter.isEmpty())
        text += u"<TABLE><TR><TD><B><FONT size=2>"_s + counter + u"</FONT></B></TD></TR></TABLE>"_s;
    return text + extra + u"</BODY></HTML>"_s;
}

const QString kWaitPage = u"<HTML><BODY>"_s + kTitleClass +
                          u"Beyanname Listesi</DIV><DIV>Lütfen Bekleyiniz..</DIV>"
                          u"</BODY></HTML>"_s;
// The list's window while the portal is overloaded: neither the counter nor the wait notice.
const QString kBusyPage = u"<HTML><BODY>"_s + kTitleClass +
                          u"Beyanname Listesi</DIV><DIV>Sistem yoğunluğu nedeniyle işleminiz şu anda "
                          u"gerçekleştirilemiyor.</DIV></BODY></HTML>"_s;

// The list's window once "Oturum Kurtar" closed the session it was using, and the portal's login
// form in its place, in the serialised form (upper-case tags, plain values unquoted).
const QString kSessionEndedPage =
    u"<HTML><BODY>"_s + kTitleClass + u"Beyanname Listesi</DIV><DIV>OTURUM GEÇERSİZ.</DIV></BODY></HTML>"_s;
const QString kLoginPage = u"<HTML><BODY><FORM><INPUT id=kullaniciKodu><INPUT type=password id=sifre>"
                           u"</FORM></BODY></HTML>"_s;

// The first line of the message about an incomplete load. `shown` is the counter's total, or the
// number of identifiers the page names when it has no counter; `read` is the number of rows that
// could be read.
QString incompleteHead(int shown, int read)
{
    return u"Liste eksik yüklendi: portal %1 satır gösteriyor, %2 satır okunabildi."_s.arg(shown).arg(read);
}

// One load with its page, controls, waits and messages recorded; the pages of an incomplete load are
// kept in a folder of its own.
struct Rig
{
    // Members are built in the order written here, and the loader is given the others, so it has
    // to stay last. The hooks capture this Rig, which must therefore remain where it was
    // constructed.
    QTemporaryDir dataFolder;
    AppState state;
    ScriptedListPage page;
    RecordingListUi ui;
    QList<int> waits;
    RecordingMessages boxes;
    // A second name for the list inside `boxes`, so `boxes` has to be declared before it.
    QStringList& messages = boxes.messages;
    // The program's own pauses: the waits are recorded, not made.
    Pacing pacing;
    bool terminating = false;
    // What passes in the portal while the loader waits.
    std::function<void(int cycles)> onWait;
    ListLoader loader{state,
                      page,
                      ui,
                      boxes,
                      pacing,
                      ListLoader::Hooks{[this](int cycles) {
                                            // The wait is recorded before onWait runs, so `waits`
                                            // also contains the wait during which a test swaps the
                                            // page or stops the load.
                                            waits << cycles;
                                            if (onWait)
                                                onWait(cycles);
                                        },
                                        [this] { return terminating; }}};

    Rig()
    {
        boxes.answer = false;
        // Stands for an earlier controller tick that found the list. With ListPageKind::None
        // load() would return without touching a control, as nothingToLoad_data() shows.
        state.CurrentPageKind = ListPageKind::DeclarationList;
        // The support sets go into "Destek" below this folder, and the debug dumps directly into
        // it. The path is handed over with its closing slash.
        loader.setDumpFolder(dataFolder.path() + u'/');
    }

    // The one folder the pages of an incomplete load went into, and its files; none when no folder.
    QString supportFolder() const
    {
        const QStringList folders = QDir(dataFolder.filePath(u"Destek"_s)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Two or more folders give an empty path just as none does, so a load that wrote a second
        // set does not pass for one that wrote a single set.
        return folders.size() == 1 ? dataFolder.filePath(u"Destek/"_s + folders.first()) : QString();
    }
    QStringList supportFiles() const { return QDir(supportFolder()).entryList(QDir::Files, QDir::Name); }
    QString supportFile(const QString& name) const
    {
        QFile file(supportFolder() + u'/' + name);
        // A missing file reads as an empty text, which looks the same as a file with nothing in
        // it. The tests that read a file here compare supportFiles() as well, to establish that it
        // exists.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The message's second line: the reason and where the pages went.
    QString savedLine(const QString& reason) const
    {
        // Has to be called after load(): the folder's name carries the time of saving and is found
        // by looking at the disk.
        return reason + u" Portalın gönderdiği sayfalar destek için kaydedildi: "_s +
               QDir::toNativeSeparators(supportFolder());
    }

    // The user is on `shown`; "İlk Sayfa" brings `first`, then `next` page by page.
    void script(const QString& shown, const QString& first, const QStringList& next)
    {
        page.shown = shown;
        page.first = first;
        page.next = next;
    }
};

} // namespace

// Lets a ListPageKind travel through a test table, where addColumn() and QFETCH pass values by
// their meta-type. The macro belongs at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(ListPageKind)

class tst_ListLoader : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: X_data() fills the table, then X() runs once for each row.
    // A slot ending in _data is not run as a test of its own, so renaming one of a pair means
    // renaming the other.
    void detectListPage_data();
    void detectListPage();
    void controllerTickFollowsThePage();
    void controllerTickIdlesDuringALoad();
    void pageWalk_data();
    void pageWalk();
    void waitNoticeIsReadAgainUntilThePageComes_data();
    void waitNoticeIsReadAgainUntilThePageComes();
    void controlsAndTabsAroundALoad();
    void waitsOfTheWalk();
    void approvedRowsNumberedByIdentifierCount();
    void walkThatCannotFinish_data();
    void walkThatCannotFinish();
    void resultPageWithoutTheList_data();
    void resultPageWithoutTheList();
    void rowsThatCannotBeRead_data();
    void rowsThatCannotBeRead();
    void supportFolderIsPrivate();
    void supportKeepsTheNewestSets();
    void failingClickRestoresTheControls_data();
    void failingClickRestoresTheControls();
    void nothingToLoad_data();
    void nothingToLoad();
    void terminationEndsTheWalkAtOnce();
    void debugDumps_data();
    void debugDumps();
};

void tst_ListLoader::detectListPage_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<ListPageKind>("kind");

    // Takes the class names out of kTitleClass: chopped(1) drops the closing bracket and mid(12)
    // the twelve characters up to and including the opening quote. What remains runs from
    // "alphacube_title" to the closing quote, and the title is then put straight after the
    // bracket.
    const QString t1 = kTitleClass.chopped(1).mid(12) + u">Paket İçeriği:"_s;
    const QString t2 = u"alphacube_title title_window top_draggable\">Beyanname Listesi</DIV>"_s;
    const QString t3 = u"alphacube_title title_window top_draggable\">Arşiv Beyanname Listesi<"_s;
    QTest::newRow("package contents") << u"<DIV class=\""_s + t1 + kHint << ListPageKind::PackageContents;
    QTest::newRow("declaration list") << u"<DIV class=\""_s + t2 + kHint << ListPageKind::DeclarationList;
    QTest::newRow("package archive") << u"<DIV class=\""_s + t1 + u" id=paketIcerik"_s << ListPageKind::PackageArchive;
    // The archive list is known by its title alone, without the hint. Its title also contains
    // "Beyanname Listesi", but not directly after the bracket, which keeps it apart from the
    // declaration list.
    QTest::newRow("archive list") << u"<DIV class=\""_s + t3 << ListPageKind::ArchiveList;
    // Both markers are present here. The order in which the kinds are tried decides the result,
    // and the hint comes before the package archive's id.
    QTest::newRow("package contents wins over package archive")
        << u"<DIV class=\""_s + t1 + kHint + u"id=paketIcerik"_s << ListPageKind::PackageContents;
    QTest::newRow("the hint spelled with two l's is not the portal's")
        << u"<DIV class=\""_s + t2 + u"Vergi Kimlik Numarası kolonunda bulunan mükellef Ad Soyad"_s
        << ListPageKind::None;
    QTest::newRow("list title without the hint") << u"<DIV class=\""_s + t2 << ListPageKind::None;
    QTest::newRow("markers are case-sensitive") << u"<DIV class=\""_s + t3.toLower() << ListPageKind::None;
    QTest::newRow("another page") << u"<HTML><BODY>Giriş</BODY></HTML>"_s << ListPageKind::None;
    QTest::newRow("no page") << QString() << ListPageKind::None;
}

void tst_ListLoader::detectListPage()
{
    QFETCH(QString, html);
    QFETCH(ListPageKind, kind);
    Rig rig;
    // A kind left over from an earlier page. In the rows that expect None, DetectListPage() has to
    // overwrite it and not merely return false.
    rig.state.CurrentPageKind = ListPageKind::ArchiveList;
    rig.page.shown = html;
    QCOMPARE(rig.loader.DetectListPage(), kind != ListPageKind::None);
    QCOMPARE(rig.state.CurrentPageKind, kind);
}

void tst_ListLoader::controllerTickFollowsThePage()
{
    Rig rig;
    rig.page.shown = listPage({u"1"_s}, QString());
    rig.loader.controllerTick();
    rig.page.shown = u"<HTML></HTML>"_s;
    rig.loader.controllerTick();
    // Two events per tick: the button and the panel are switched on while a list is shown and off
    // when it is gone. The order of the four entries is part of what is checked.
    QCOMPARE(rig.ui.events, (QStringList{u"button 1"_s, u"panel 1"_s, u"button 0"_s, u"panel 0"_s}));
    QCOMPARE(rig.state.CurrentPageKind, ListPageKind::None);
}

void tst_ListLoader::controllerTickIdlesDuringALoad()
{
    Rig rig;
    // This flag alone keeps the tick quiet: the page set below is a list, which gave "button 1"
    // and "panel 1" in the test above. During a load the controls belong to load().
    rig.state.ListLoadInProgress = true;
    rig.page.shown = listPage({u"1"_s}, QString());
    rig.loader.controllerTick();
    QVERIFY(rig.ui.events.isEmpty());
    QCOMPARE(rig.state.CurrentPageKind, ListPageKind::DeclarationList);
}

void tst_ListLoader::pageWalk_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QStringList>("next");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("ids");
    // Beside the load button while it runs, then how many rows the portal showed and were listed.
    QTest::addColumn<QStringList>("progress");
    QTest::addColumn<QString>("count");

    const QString p1 = listPage({u"1"_s, u"2"_s}, u"1 - 2 / 5"_s);
    const QString p2 = listPage({u"3"_s, u"4"_s}, u"3 - 4 / 5"_s);
    const QString p3 = listPage({u"5"_s}, u"5 - 5 / 5"_s);
    // The counter says 20 although the page carries two rows, which tells the two numbers of the
    // closing text apart: 20 comes from the counter, 2 from the rows listed. A range of 1 to 20
    // out of 20 is one page, hence "Sayfa 1 / 1".
    const QString only = listPage({u"1"_s, u"2"_s}, u"1 - 20 / 20"_s);
    // Different identifiers from those on the page 'İlk Sayfa' would bring, so the expected 7 and
    // 8 prove that the page on screen at the press is read. It is stored without the "\r" that
    // precedes each page stored by a walk.
    const QString bare = listPage({u"7"_s, u"8"_s}, QString());
    const QString reading = u"Liste okunuyor..."_s;
    const auto count = [](int shown, int listed) {
        return u"Portal %1 satır gösterdi; %2 onaylı beyanname listelendi."_s.arg(shown).arg(listed);
    };

    QTest::newRow("counter on the last page at once: no 'Sonraki Sayfa'")
        << only << only << QStringList{} << QStringList{kFirst, kFirst} << u"\r"_s + only << QStringList{u"1"_s, u"2"_s}
        << QStringList{reading, u"Sayfa 1 / 1"_s, QString()} << count(20, 2);
    QTest::newRow("no counter: no walk, the page read at the press, 'İlk Sayfa' once")
        << bare << listPage({u"1"_s}, QString()) << QStringList{} << QStringList{kFirst} << bare
        << QStringList{u"7"_s, u"8"_s} << QStringList{reading, QString()} << count(2, 2);
    // The walk starts from the first page wherever the user was: one 'İlk Sayfa', two 'Sonraki
    // Sayfa' for pages 2 and 3, and a last 'İlk Sayfa' that puts the pager back. Five rows at two
    // a page make the 3 in "Sayfa 1 / 3".
    QTest::newRow("three pages, pressed on the second")
        << p2 << p1 << QStringList{p2, p3} << QStringList{kFirst, kNext, kNext, kFirst}
        << u"\r"_s + p1 + u"\r"_s + p2 + u"\r"_s + p3 << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}
        << QStringList{reading, u"Sayfa 1 / 3"_s, u"Sayfa 2 / 3"_s, u"Sayfa 3 / 3"_s, QString()} << count(5, 5);
    QTest::newRow("a page that reads the same after a click is stored once and the walk goes on")
        << p1 << p1 << QStringList{p1, p2, p3} << QStringList{kFirst, kNext, kNext, kNext, kFirst}
        << u"\r"_s + p1 + u"\r"_s + p2 + u"\r"_s + p3 << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}
        << QStringList{reading, u"Sayfa 1 / 3"_s, u"Sayfa 1 / 3"_s, u"Sayfa 2 / 3"_s, u"Sayfa 3 / 3"_s, QString()}
        << count(5, 5);
    // The total shrinks from 5 to 4 between the pages, as when a row leaves the list during the
    // walk. The progress follows the counter just read: 5 rows at two a page give "1 / 3", then 4
    // rows give "2 / 2". Of the identifiers 1, 2, 2 and 6 three are listed, so the closing text
    // says 4 and 3.
    const QString again = listPage({u"2"_s, u"6"_s}, u"3 - 4 / 4"_s);
    QTest::newRow("the same identifier on two pages is listed once")
        << p1 << p1 << QStringList{again} << QStringList{kFirst, kNext, kFirst} << u"\r"_s + p1 + u"\r"_s + again
        << QStringList{u"1"_s, u"2"_s, u"6"_s} << QStringList{reading, u"Sayfa 1 / 3"_s, u"Sayfa 2 / 2"_s, QString()}
        << count(4, 3);
    // Without a counter the number shown is the number of identifiers on the page, cancelled ones
    // included: three named, two listed.
    const QString withCancelled = listPage({u"1"_s, u"91"_s, u"2"_s}, QString());
    QTest::newRow("cancelled declarations are not listed")
        << withCancelled << withCancelled << QStringList{} << QStringList{kFirst} << withCancelled
        << QStringList{u"1"_s, u"2"_s} << QStringList{reading, QString()} << count(3, 2);
}

void tst_ListLoader::pageWalk()
{
    QFETCH(QString, shown);
    QFETCH(QString, first);
    QFETCH(QStringList, next);
    QFETCH(QStringList, clicks);
    QFETCH(QString, stored);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, progress);
    QFETCH(QString, count);

    Rig rig;
    rig.script(shown, first, next);
    // Stays true only if ListLoadInProgress was set at each click on 'Sonraki Sayfa'. The rows
    // without such a click leave it true, and for them the check after load() is that the flag is
    // cleared again.
    bool walkingFlagged = true;
    rig.page.onNextClick = [&] { walkingFlagged = walkingFlagged && rig.state.ListLoadInProgress; };
    rig.loader.load();
    QCOMPARE(rig.page.clicks, clicks);
    QCOMPARE(rig.state.StoredListHtml, stored);
    QCOMPARE(rig.ui.ids(), ids);
    QCOMPARE(rig.ui.progress, progress);
    QCOMPARE(rig.ui.count, count);
    QVERIFY(rig.messages.isEmpty());
    QVERIFY(walkingFlagged);
    QVERIFY(!rig.state.ListLoadInProgress);
}

// The portal's pager with its wait notice: "Sonraki Sayfa" shows the notice at once, and the page
// asked for replaces it while the loader waits, after `waitsUntilAnswer` waits. The notice holds no
// pager, so a click on it finds nothing.
struct NoticePager
{
    // A reference, and install() captures this pager in the Rig's callbacks: both objects have to
    // live until load() has returned.
    Rig& rig;
    QStringList pages;
    int waitsUntilAnswer;
    int shownPage = 0;
    // Waits still to pass before the page replaces the notice. At -1, before the first click, and
    // at 0, once the page is there, the wait hook changes nothing.
    int waitsLeft = -1;

    void install()
    {
        // `next` is left empty because onNextClick does the paging itself. 'İlk Sayfa' still
        // brings the first page at once, without a notice.
        rig.script(pages.first(), pages.first(), {});
        rig.page.onNextClick = [this] {
            if (rig.page.shown == kWaitPage)
                return;
            // Held at the last page, so one click too many shows that page again instead of
            // reading past the end of the list.
            shownPage = qMin(shownPage + 1, int(pages.size()) - 1);
            rig.page.shown = kWaitPage;
            waitsLeft = waitsUntilAnswer;
        };
        rig.onWait = [this](int) {
            // With waitsUntilAnswer at 2, the wait of 500 after the click takes waitsLeft to 1 and
            // the loader reads the notice. The next wait, before a click would come, takes it to 0
            // and puts the page up. The loader has to read again at that point; a click would move
            // on from a page it has not read.
            if (waitsLeft > 0 && --waitsLeft == 0)
                rig.page.shown = pages.at(shownPage);
        };
    }
};

void tst_ListLoader::waitNoticeIsReadAgainUntilThePageComes_data()
{
    QTest::addColumn<int>("waitsUntilAnswer");
    // The loader waits once after each read and before its click ("1"), then after the click (500).
    QTest::newRow("the page comes while the notice is read again and again") << 7;
    QTest::newRow("the page comes right after the notice was read") << 2;
}

// A click while the notice shows would land on the page that arrives in the meantime and skip it.
void tst_ListLoader::waitNoticeIsReadAgainUntilThePageComes()
{
    QFETCH(int, waitsUntilAnswer);
    const QString p1 = listPage({u"1"_s, u"2"_s}, u"1 - 2 / 5"_s);
    const QString p2 = listPage({u"3"_s, u"4"_s}, u"3 - 4 / 5"_s);
    const QString p3 = listPage({u"5"_s}, u"5 - 5 / 5"_s);
    Rig rig;
    NoticePager pager{rig, {p1, p2, p3}, waitsUntilAnswer};
    pager.install();
    rig.loader.load();
    QCOMPARE(rig.ui.ids(), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
    // Exactly two 'Sonraki Sayfa' for three pages: however often the notice was read, it was never
    // answered with a click.
    QCOMPARE(rig.page.clicks, (QStringList{kFirst, kNext, kNext, kFirst}));
    // The notice is stored like a page. It holds neither rows nor identifiers, so the list is the
    // same with it as without.
    QVERIFY(rig.state.StoredListHtml.contains(kWaitPage));
    QVERIFY(rig.messages.isEmpty());
}

void tst_ListLoader::controlsAndTabsAroundALoad()
{
    Rig rig;
    const QString page = listPage({u"1"_s, u"2"_s, u"3"_s}, QString());
    rig.script(page, page, {});
    rig.loader.load();
    // The exact order matters. The timer, button and input go off before the page is read, and
    // come back before the tabs change. The list tab is hidden first and shown again only because
    // there are rows; nothingToLoad_data() has the sequence that stops at the hidden tab.
    QCOMPARE(rig.ui.events,
             (QStringList{u"timer 0"_s, u"button 0"_s, u"input 0"_s, u"progress Liste okunuyor..."_s, u"button 0"_s,
                          u"clear"_s, u"rows 3"_s, u"progress "_s, u"button 1"_s, u"timer 1"_s, u"input 1"_s,
                          u"listTab 0"_s, u"front popup"_s, u"listTab 1"_s, u"front list"_s,
                          u"count Portal 3 satır gösterdi; 3 onaylı beyanname listelendi."_s}));
    const DeclarationRow& row = rig.ui.rows.first();
    QCOMPARE(row.SiraNo, u"1"_s);
    QCOMPARE(row.BIndir, u"Evet"_s);
    QCOMPARE(row.TIndir, u"Evet"_s);
    // The name comes from the cell's title attribute; the text of that cell in listPage() is just
    // "x".
    QCOMPARE(row.AdSoyadUnvan, u"Ad 1"_s);
    QCOMPARE(row.Durumu, u"Onaylandı"_s);
    QCOMPARE(row.RowId, u"1"_s);
}

void tst_ListLoader::waitsOfTheWalk()
{
    Rig rig;
    const QString p1 = listPage({u"1"_s}, u"1 - 1 / 2"_s);
    const QString p2 = listPage({u"2"_s}, u"2 - 2 / 2"_s);
    rig.script(p1, p1, {p2});
    rig.page.busyAfterClick = 2;
    rig.loader.load();
    // After the opening 1000, each of the two clicks that fetch a page costs two waits of 100
    // while the page is busy, as busyAfterClick asks, and then 500. The 1 lies between reading p1
    // and clicking on. The closing 'İlk Sayfa' adds no wait.
    QCOMPARE(rig.waits, (QList<int>{1000, 100, 100, 500, 1, 100, 100, 500}));
}

void tst_ListLoader::approvedRowsNumberedByIdentifierCount()
{
    ListPageOptions options;
    options.rows = 120;
    // Every fifth of the 120 rows is cancelled, 24 in all, which leaves 96. The last row, 100119,
    // is one of them, so the list ends with 100118.
    options.cancelledEvery = 5;
    const QStringList pages = GenerateListPages(options);
    QCOMPARE(pages.size(), 5);

    Rig rig;
    rig.script(pages[0], pages[0], pages.mid(1));
    rig.loader.load();
    QCOMPARE(rig.ui.rows.size(), 96);
    // The width of the number comes from the 120 identifiers and not from the 96 rows listed:
    // three digits, so the last is "096" and not "96".
    QCOMPARE(rig.ui.rows.first().SiraNo, u"001"_s);
    QCOMPARE(rig.ui.rows.last().SiraNo, u"096"_s);
    QCOMPARE(rig.ui.rows.first().RowId, u"100000"_s);
    QCOMPARE(rig.ui.rows.last().RowId, u"100118"_s);
}

void tst_ListLoader::walkThatCannotFinish_data()
{
    QTest::addColumn<QStringList>("next");
    QTest::addColumn<int>("maxPages");
    QTest::addColumn<int>("nextClicks");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("files");

    const QString p2 = listPage({u"2"_s}, u"2 - 2 / 9"_s);
    const QString p3 = listPage({u"3"_s}, u"3 - 3 / 9"_s);
    const QStringList twoPages{u"bitiren-sayfa.html"_s, u"sayfa-001.html"_s, u"sayfa-002.html"_s};
    // One click brings p2, and five more leave it on screen, the first limit given to
    // setWalkLimits(): 1 + 5 = 6. p2 is kept twice, as the second page read and as the page that
    // ended the walk.
    QTest::newRow("the pager does not advance") << QStringList{p2} << 100 << 6 << QStringList{u"1"_s, u"2"_s}
                                                << u"Listenin sonraki sayfasına geçilemedi."_s << twoPages;
    // A single click, because the loader reads the notice again instead of clicking on it. The
    // notice is filed as the second page, while the list has the first page's row alone.
    QTest::newRow("the wait notice does not go away") << QStringList{kWaitPage} << 100 << 1 << QStringList{u"1"_s}
                                                      << u"Listenin sonraki sayfasına geçilemedi."_s << twoPages;
    // The limit of two pages is reached with p2, so p3 is never asked for although the pager would
    // go on.
    QTest::newRow("too many pages") << QStringList{p2, p3} << 2 << 1 << QStringList{u"1"_s, u"2"_s}
                                    << u"Liste 2 sayfaya ulaştığı için okuma durduruldu."_s << twoPages;
}

// What was read is kept and listed; the user is told how much is missing and why, and the pages go
// to support.
void tst_ListLoader::walkThatCannotFinish()
{
    QFETCH(QStringList, next);
    QFETCH(int, maxPages);
    QFETCH(int, nextClicks);
    QFETCH(QStringList, ids);
    QFETCH(QString, reason);
    QFETCH(QStringList, files);

    Rig rig;
    const QString p1 = listPage({u"1"_s}, u"1 - 1 / 9"_s);
    rig.script(p1, p1, next);
    rig.loader.setWalkLimits(5, maxPages);
    rig.loader.load();
    QCOMPARE(rig.page.clicks.count(kNext), nextClicks);
    QCOMPARE(rig.ui.ids(), ids);
    QCOMPARE(rig.messages, QStringList{incompleteHead(9, int(ids.size())) + u"\r\r"_s + rig.savedLine(reason)});
    QCOMPARE(rig.supportFiles(), files);
    QCOMPARE(rig.supportFile(u"sayfa-001.html"_s), p1);
    QCOMPARE(rig.supportFile(u"bitiren-sayfa.html"_s), next.first());
    QVERIFY(rig.ui.events.contains(u"front list"_s));
    QCOMPARE(rig.ui.count, u"Portal 9 satır gösterdi; %1 onaylı beyanname listelendi."_s.arg(ids.size()));
    QVERIFY(!rig.state.ListLoadInProgress);
}

void tst_ListLoader::resultPageWithoutTheList_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<int>("recoversAfterLooks"); // -1: never
    QTest::addColumn<QList<int>>("pauses");

    // The pause doubles from one look to the next, and after the third look the walk gives up. A
    // list that is back at the third look, as in the next row, is still read.
    QTest::newRow("busy once, then the list") << kBusyPage << 1 << QList<int>{2000};
    QTest::newRow("busy until the last look") << kBusyPage << 3 << QList<int>{2000, 4000, 8000};
    QTest::newRow("busy for good") << kBusyPage << -1 << QList<int>{2000, 4000, 8000};
    QTest::newRow("a page that cannot be read") << QString() << -1 << QList<int>{2000, 4000, 8000};
    // A session that ended does not come back by looking again: told at once, as what it is.
    QTest::newRow("session not valid") << kSessionEndedPage << -1 << QList<int>{};
    QTest::newRow("the login form") << kLoginPage << -1 << QList<int>{};
}

// The portal's window shows its busy text in place of the second of three result pages. The walk
// looks again after growing pauses, never clicks on that page, and either reads on once the list is
// back or ends with the rows read so far.
void tst_ListLoader::resultPageWithoutTheList()
{
    QFETCH(QString, trouble);
    QFETCH(int, recoversAfterLooks);
    QFETCH(QList<int>, pauses);

    const QString p1 = listPage({u"1"_s, u"2"_s}, u"1 - 2 / 5"_s);
    const QString p2 = listPage({u"3"_s, u"4"_s}, u"3 - 4 / 5"_s);
    const QString p3 = listPage({u"5"_s}, u"5 - 5 / 5"_s);
    Rig rig;
    // The trouble takes the place of the second page. p2 is not in the script; onWait below puts
    // it up when the list is to recover, and the next click then brings p3.
    rig.script(p1, p1, {trouble, p3});
    int looks = 0;
    rig.onWait = [&](int cycles) {
        // The length of the pause tells a new look at the page from the short waits of the walk.
        // Looks are counted while the trouble is on screen, and with recoversAfterLooks at -1 the
        // count never matches.
        if (cycles >= rig.pacing.listPageRecheck && rig.page.shown == trouble && ++looks == recoversAfterLooks)
            rig.page.shown = p2;
    };
    rig.loader.load();

    QList<int> longPauses;
    for (const int wait : std::as_const(rig.waits)) {
        if (wait >= rig.pacing.listPageRecheck)
            longPauses << wait;
    }
    QCOMPARE(longPauses, pauses);
    // Unlike the wait notice, the busy page does not enter the stored list.
    QVERIFY(!rig.state.StoredListHtml.contains(u"Sistem yoğunluğu"_s));
    if (recoversAfterLooks > 0) {
        QCOMPARE(rig.page.clicks, (QStringList{kFirst, kNext, kNext, kFirst}));
        QCOMPARE(rig.ui.ids(), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
        QVERIFY(rig.messages.isEmpty());
        QVERIFY(!QFileInfo::exists(rig.dataFolder.filePath(u"Destek"_s)));
        return;
    }
    // No second 'Sonraki Sayfa': the page without the list is not clicked. The closing 'İlk Sayfa'
    // is still made, and the rows of p1 are listed.
    QCOMPARE(rig.page.clicks, (QStringList{kFirst, kNext, kFirst}));
    QCOMPARE(rig.ui.ids(), (QStringList{u"1"_s, u"2"_s}));
    QCOMPARE(rig.state.StoredListHtml, u"\r"_s + p1);
    // A row without pauses is one of the ended sessions, and the user is told to log in again. The
    // rows that paused without success get the text about a page without the list.
    const QString reason = pauses.isEmpty()
                               ? u"Portal oturumu sona erdi. Portala yeniden giriş yapıp listeyi açın ve \"Beyanname / "
                                 u"Tahakkuk Yükle.\" ile yeniden yükleyin."_s
                               : u"Portal bir sonuç sayfası yerine listesiz bir sayfa gösterdi (sistem yoğunluğu ya "
                                 u"da hata uyarısı) ve sayfa birkaç denemede düzelmedi."_s;
    QCOMPARE(rig.messages, QStringList{incompleteHead(5, 2) + u"\r\r"_s + rig.savedLine(reason)});
    // The page that ended the walk is kept as it was read; an unreadable one has nothing to keep.
    QCOMPARE(rig.supportFile(u"sayfa-001.html"_s), p1);
    // isNull() picks out the row whose page could not be read at all; nothing is written for it,
    // so the set holds the one page read before.
    const QStringList files =
        trouble.isNull() ? QStringList{u"sayfa-001.html"_s} : QStringList{u"bitiren-sayfa.html"_s, u"sayfa-001.html"_s};
    QCOMPARE(rig.supportFiles(), files);
    if (!trouble.isNull())
        QCOMPARE(rig.supportFile(u"bitiren-sayfa.html"_s), trouble);
}

void tst_ListLoader::rowsThatCannotBeRead_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("message"); // the first line; empty: no message

    const QString three = listPage({u"1"_s, u"2"_s, u"3"_s}, u"1 - 3 / 3"_s);
    const QString reason = u"Sayfadaki satırlar okunamadı; portalın sayfa düzeni değişmiş olabilir."_s;
    // The script table still names three identifiers but no row is recognised, so none of the
    // three is read.
    QString rowsRenamed = three;
    rowsRenamed.replace(u"<TR id=row"_s, u"<TR data-satir="_s);
    QTest::newRow("rows in markup the parser does not know") << rowsRenamed << QStringList{} << incompleteHead(3, 0);
    // With the script table gone as well, the counter is the one thing left that says rows are
    // missing. Without it this page would look like an empty list.
    QString nothingKnown = rowsRenamed;
    nothingKnown.replace(u"beyannameTipleri["_s, u"tipler["_s);
    QTest::newRow("neither rows nor the script table known, the counter says 3")
        << nothingKnown << QStringList{} << incompleteHead(3, 0);
    QString statusLost = three;
    // Only the second row loses its status cell. Rows 1 and 3 are listed, and the missing one is
    // reported instead of being listed without a status.
    statusLost.replace(u"<TD id=durum2>"_s, u"<TD>"_s);
    QTest::newRow("a row without its status cell counts as not read")
        << statusLost << QStringList{u"1"_s, u"3"_s} << incompleteHead(3, 2);
    QString withoutCounter = listPage({u"1"_s, u"2"_s, u"3"_s}, QString());
    // The script table keeps identifier 3 while its row becomes unreadable. With no counter to
    // ask, the three identifiers are the measure, and two were read.
    withoutCounter.replace(u"<TR id=row3"_s, u"<TR data-satir=3"_s);
    QTest::newRow("no counter: the rows the page names are what it shows")
        << withoutCounter << QStringList{u"1"_s, u"2"_s} << incompleteHead(3, 2);
    // The cancelled row counts as read: three of three, hence no message, though two are listed.
    QTest::newRow("cancelled rows are read, only not listed")
        << listPage({u"1"_s, u"91"_s, u"2"_s}, u"1 - 3 / 3"_s) << QStringList{u"1"_s, u"2"_s} << QString();
}

// A list page whose counter promises rows that cannot be read ends with the incomplete message, and
// its page is kept for support, instead of a list silently shorter than the portal's.
void tst_ListLoader::rowsThatCannotBeRead()
{
    QFETCH(QString, page);
    QFETCH(QStringList, ids);
    QFETCH(QString, message);

    Rig rig;
    rig.script(page, page, {});
    rig.loader.load();
    QCOMPARE(rig.ui.ids(), ids);
    if (message.isEmpty()) {
        QVERIFY(rig.messages.isEmpty());
        return;
    }
    QCOMPARE(rig.messages.size(), 1);
    // The head is compared in full and the end of the message by its folder. The text between them
    // is not compared here.
    QVERIFY2(rig.messages.first().startsWith(message + u"\r\r"_s), qPrintable(rig.messages.first()));
    QVERIFY(rig.messages.first().endsWith(QDir::toNativeSeparators(rig.supportFolder())));
    QCOMPARE(rig.supportFiles(), QStringList{u"sayfa-001.html"_s});
    QVERIFY(rig.supportFile(u"sayfa-001.html"_s).endsWith(u"</HTML>"_s));
    QCOMPARE(rig.ui.listTabVisible, !ids.isEmpty());
}

// The pages may hold the taxpayers' names and numbers: only the user may read them.
void tst_ListLoader::supportFolderIsPrivate()
{
    // Under this umask a new file would ordinarily be 0644 and a new folder 0755, readable by
    // others. The modes expected below can therefore only come from the saving code setting them.
    const FileModes::ScopedUmask usual(022);
    Rig rig;
    const QString p1 = listPage({u"1"_s}, u"1 - 1 / 9"_s);
    rig.script(p1, p1, {kBusyPage});
    rig.loader.load();
    const QFile::Permissions folder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions file = QFile::ReadOwner | QFile::WriteOwner;
    const auto bits = [](const QString& path) {
        // QFile::permissions() also reports what the current user may do, in the User bits. They
        // are masked out to leave the owner, group and other bits for the comparison.
        return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    };
    QCOMPARE(bits(rig.dataFolder.filePath(u"Destek"_s)), folder);
    QCOMPARE(bits(rig.supportFolder()), folder);
    for (const QString& name : rig.supportFiles())
        QCOMPARE(bits(rig.supportFolder() + u'/' + name), file);
    QVERIFY(rig.supportFolder().section(u'/', -1).contains(QRegularExpression(u"^liste-\\d{8}-\\d{6}$"_s)));
}

// "Destek/" does not grow without bound: each new set, of a list or of a document answer, leaves the
// newest sets in all, whatever the kind and however many came within one second; folders that are no
// sets of ours stay.
void tst_ListLoader::supportKeepsTheNewestSets()
{
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString dataFolder = data.path() + u'/';
    // A folder that is not a saved set. It has to survive the clearing and is added to the
    // expected names at the end.
    QVERIFY(QDir().mkpath(dataFolder + u"Destek/notlar"_s));
    const QDateTime start(QDate(2026, 3, 1), QTime(9, 0));
    QStringList saved;
    // Five sets more than are kept, so clearing has to happen along the way and not once at the
    // end.
    for (int i = 0; i < SupportPages::kNewestKept + 5; ++i) {
        // Two sets a second: a list's, then an answer's, which sorts before it by name.
        const QDateTime at = start.addSecs(i / 2);
        const SupportPages::Saved set = i % 2 == 1 ? SupportPages::saveAnswer(dataFolder, u"<p>yoğun</p>"_s, at)
                                                   : SupportPages::save(dataFolder, {u"<p>1</p>"}, u"<p>son</p>"_s, at);
        QVERIFY2(!set.folder.isEmpty(), qPrintable(set.error));
        saved << QFileInfo(set.folder).fileName();
    }
    // The first five saved have to go. The cut falls within one second: the list's set with i = 4
    // goes, and the answer's with i = 5 stays, although both carry second 2 and the answer's sorts
    // first by name. Clearing by name alone would remove the wrong one.
    QStringList expected = saved.mid(5) << u"notlar"_s;
    expected.sort();
    QCOMPARE(QDir(dataFolder + u"Destek"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), expected);
    // Which kind came last depends on whether kNewestKept is odd or even, so either kind's file is
    // accepted.
    QVERIFY(QFileInfo::exists(dataFolder + u"Destek/"_s + saved.last() + u"/sayfa-001.html"_s) ||
            QFileInfo::exists(dataFolder + u"Destek/"_s + saved.last() + u"/cevap.html"_s));
}

void tst_ListLoader::failingClickRestoresTheControls_data()
{
    QTest::addColumn<bool>("counter");
    QTest::addColumn<int>("failingClick");
    // failingClick counts from 0. A walk over three pages clicks 'İlk Sayfa' (0), 'Sonraki Sayfa'
    // (1 and 2) and 'İlk Sayfa' (3); without a counter click 0 is the only one.
    QTest::newRow("'İlk Sayfa' before the walk") << true << 0;
    QTest::newRow("'Sonraki Sayfa' in the walk") << true << 2;
    QTest::newRow("'İlk Sayfa' after the walk") << true << 3;
    QTest::newRow("'İlk Sayfa' on a page without counter") << false << 0;
}

void tst_ListLoader::failingClickRestoresTheControls()
{
    QFETCH(bool, counter);
    QFETCH(int, failingClick);

    Rig rig;
    // A result from an earlier load. It must still be there after a failure, even when the last
    // click fails with all pages read, so the new text may replace it only after that click.
    rig.state.StoredListHtml = u"earlier"_s;
    const QString p1 = listPage({u"1"_s}, counter ? u"1 - 1 / 3"_s : QString());
    rig.script(p1, p1, {listPage({u"2"_s}, u"2 - 2 / 3"_s), listPage({u"3"_s}, u"3 - 3 / 3"_s)});
    rig.page.failingClick = failingClick;
    try {
        rig.loader.load();
        // Reached when load() returns without throwing, in which case the test ends here as
        // failed.
        QFAIL("the page's error must reach the handler");
    } catch (const AppError& error) {
        QCOMPARE(error.text(), u"Sayfada HTML belgesi yok."_s);
    }
    // The controls come back on the way out of the exception, in the same order as after a good
    // load. Nothing follows them: no tab changes and no closing text.
    QCOMPARE(rig.ui.events.mid(rig.ui.events.size() - 3), (QStringList{u"button 1"_s, u"timer 1"_s, u"input 1"_s}));
    QVERIFY(!rig.state.ListLoadInProgress);
    QVERIFY(rig.ui.rows.isEmpty());
    QCOMPARE(rig.state.StoredListHtml, u"earlier"_s);
}

void tst_ListLoader::nothingToLoad_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<ListPageKind>("kind");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("events");

    const QStringList disabled{u"timer 0"_s,  u"button 0"_s, u"input 0"_s, u"progress Liste okunuyor..."_s,
                               u"button 0"_s, u"clear"_s};
    const QStringList restoredHidden{u"progress "_s, u"button 1"_s,  u"timer 1"_s,
                                     u"input 1"_s,   u"listTab 0"_s, u"front popup"_s};
    const auto count = [](int shown) {
        return u"count Portal %1 satır gösterdi; 0 onaylı beyanname listelendi."_s.arg(shown);
    };
    // The page is read before any control is touched, so the message comes alone and there is
    // nothing to restore.
    QTest::newRow("page cannot be read") << QString() << ListPageKind::DeclarationList
                                         << QStringList{u"HATA: Sayfa içeriği alınamadı!"_s} << QStringList{};
    // The page on screen is a list, but load() goes by the kind found at the last tick and ends
    // without a message or an event.
    QTest::newRow("last tick found no list page")
        << listPage({u"1"_s}, QString()) << ListPageKind::None << QStringList{} << QStringList{};
    // No identifiers brings a message and no "rows" event. The row below differs: with identifiers
    // that are all cancelled an empty set of rows is handed over without a message, and the
    // closing text says 2 shown.
    QTest::newRow("no identifiers") << listPage({}, QString()) << ListPageKind::DeclarationList
                                    << QStringList{u"Hiç bir kayıt bulunamadı!"_s}
                                    << disabled + restoredHidden + QStringList{count(0)};
    QTest::newRow("identifiers but no approved row")
        << listPage({u"91"_s, u"92"_s}, QString()) << ListPageKind::DeclarationList << QStringList{}
        << disabled + QStringList{u"rows 0"_s} + restoredHidden + QStringList{count(2)};
}

void tst_ListLoader::nothingToLoad()
{
    QFETCH(QString, page);
    QFETCH(ListPageKind, kind);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, events);

    Rig rig;
    rig.state.CurrentPageKind = kind;
    rig.script(page, page, {});
    rig.loader.load();
    QCOMPARE(rig.messages, messages);
    QCOMPARE(rig.ui.events, events);
}

void tst_ListLoader::terminationEndsTheWalkAtOnce()
{
    Rig rig;
    const QString p1 = listPage({u"1"_s}, u"1 - 1 / 3"_s);
    rig.script(p1, p1, {listPage({u"2"_s}, u"2 - 2 / 3"_s)});
    // Termination is raised in the middle of a click, as when the program closes during the walk.
    // From then on load() neither clicks nor touches the controls: no closing 'İlk Sayfa', and the
    // button stays off.
    rig.page.onNextClick = [&] { rig.terminating = true; };
    rig.loader.load();
    QCOMPARE(rig.page.clicks, (QStringList{kFirst, kNext}));
    QVERIFY(!rig.ui.events.contains(u"button 1"_s));
    QVERIFY(rig.ui.rows.isEmpty());
}

void tst_ListLoader::debugDumps_data()
{
    QTest::addColumn<bool>("debug");
    QTest::addColumn<bool>("archive");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("debug off: nothing written") << false << false << QStringList{};
    QTest::newRow("debug off, archive: nothing written") << false << true << QStringList{};
    // Two of the dumps have the same name in both layouts; the report goes to one file for the
    // list and to two for the archive.
    QTest::newRow("list layout") << true << false
                                 << QStringList{u"eGIB_Arsiv_bList.html"_s, u"eGIB_CheckHTML.html"_s,
                                                u"eGIB_ReportHTML.html"_s};
    QTest::newRow("archive layout") << true << true
                                    << QStringList{u"eGIB_ArsivReportBList.html"_s, u"eGIB_ArsivReportHTML.html"_s,
                                                   u"eGIB_Arsiv_bList.html"_s, u"eGIB_CheckHTML.html"_s};
}

void tst_ListLoader::debugDumps()
{
    QFETCH(bool, debug);
    QFETCH(bool, archive);
    QFETCH(QStringList, files);

    // The dumps hold names and tax numbers: their owner's alone whatever the umask.
    const FileModes::ScopedUmask mask(022);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ListPageOptions options;
    options.archive = archive;
    options.rows = 3;
    const QString page = GenerateListPages(options).constFirst();

    Rig rig;
    rig.state.DebugMode = debug;
    rig.loader.setDumpFolder(folder.path() + u'/');
    rig.script(page, page, {});
    // Sets CurrentPageKind from the generated page. The Rig starts with the declaration list,
    // which would be the wrong kind for the archive rows.
    QVERIFY(rig.loader.DetectListPage());
    rig.loader.load();
    QCOMPARE(rig.ui.rows.size(), 3);
    QStringList written = QDir(folder.path()).entryList(QDir::Files);
    written.sort();
    files.sort();
    QCOMPARE(written, files);
    for (const QString& file : std::as_const(written))
        QCOMPARE(FileModes::modeOf(folder.filePath(file)), 0600);
    if (debug) {
        // The identifiers, one to a line with CR LF on every platform, the last line included.
        QFile ids(folder.filePath(u"eGIB_Arsiv_bList.html"_s));
        QVERIFY(ids.open(QIODevice::ReadOnly));
        QCOMPARE(ids.readAll(), QByteArray("100000\r\n100001\r\n100002\r\n"));
    }
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// after it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ListLoader)
#include "tst_listloader.moc"
