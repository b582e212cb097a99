/*
 * Drives the list, marking, export and download handlers of a real TMain window through its own
 * widgets and checks the cells, messages and scripts that result. Before each test a fresh window
 * is built with a scripted pop-up page in place of the portal, recorders for message boxes, Excel
 * starts and opened folders, and a portal address that refuses connections. A test sets the page
 * text or list rows, triggers a button, menu entry, timer or key, then compares widget state with
 * the recorders. Handlers that wait run an event loop, so timers started beforehand observe or
 * answer them in mid-run. The temporary folder is shared by the whole run, so files can outlast a
 * test.
 */
#include "AppError.h"
#include "DocumentPage.h"
#include "ListExport.h"
#include "ListPageGenerator.h"
#include "ListViewFetchSource.h"
#include "ListViewRows.h"
#include "Pacing.h"
#include "PortalPage.h"
#include "ProcessLifetime.h"
#include "RecordingMessages.h"
#include "TMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// ScriptedPopup compares these captions as whole strings, so a title that differs in a single
// letter is recorded in clicks but leaves the shown page as it was.
const QString kFirstPage = u"İlk Sayfa"_s;
const QString kNextPage = u"Sonraki Sayfa"_s;

// The pop-up page as the portal's pager drives it: "İlk Sayfa" shows the first result page, each
// "Sonraki Sayfa" the next one. A document script counts as fetched at once.
class ScriptedPopup : public DocumentPage
{
public:
    // Keeps a reference to the window's own state, so the window has to exist before the page is
    // made and its state must outlive the page.
    explicit ScriptedPopup(AppState& state) : m_state(state) {}

    // One HTML text per result page, with shown as the index into it. A test replaces the list as
    // a whole and leaves shown at 0, the first page.
    QStringList pages;
    int shown = 0;
    // Titles in the order they were clicked, including clicks that turned no page. A test can
    // therefore tell a pager that was never touched from one that was stepped through and put
    // back.
    QStringList clicks;
    QStringList scripts;
    // The first selected row's caption while each script ran: the row a fetch names its file after.
    QStringList rowsAtScript;
    // Borrowed from the window, and null until makeWindow sets it. Without it each script is
    // logged with "?" in place of a row caption.
    QTreeWidget* list = nullptr;

    // value() gives an empty string for an index outside the list, so a popup with no pages
    // behaves like one with no document instead of asserting.
    QString documentHtml() override { return pages.value(shown); }
    bool executeScript(const QString& script) override
    {
        // Script and row caption are appended as a pair, so scripts and rowsAtScript keep the same
        // length and entry i of one belongs to entry i of the other.
        scripts << script;
        const QTreeWidgetItem* row = list ? FirstSelectedItem(list) : nullptr;
        rowsAtScript << (row ? row->text(ColSiraNo) : u"?"_s);
        // Set before returning, so a caller that looks for the flag after the script finds the
        // fetch already finished. No file is written, which is why the download test counts every
        // document as failed.
        m_state.DownloadDone = true;
        return true;
    }
    void clickByTitle(const QString& title) override
    {
        // Logged before the title is examined. With two pages, "Sonraki Sayfa" moves shown from 0
        // to 1, and another click leaves it at 1, because 1 + 1 < 2 is false. A loader that clicks
        // once too often thus rereads the last page and never gets an empty one.
        clicks << title;
        if (title == kFirstPage)
            shown = 0;
        else if (title == kNextPage && shown + 1 < pages.size())
            ++shown;
    }
    void setInputValue(const QString&, const QString&) override {}
    // Never busy, so a caller that waits for the page to settle goes on at once.
    bool isBusy() const override { return false; }

private:
    // Not owned. The window holds both the state and, after SetPopupDocument, this page.
    AppState& m_state;
};

// Builds a row whose number, tax number and id all derive from n, so rows stay distinguishable
// after sorting. For n = 3 the caption is "03", the number "1000000003" and the id "id3". Both
// download marks default to "Evet", so a test names them only when it needs something else.
DeclarationRow makeRow(int n, const QString& name, const QString& status, const QString& bIndir = u"Evet"_s,
                       const QString& tIndir = u"Evet"_s)
{
    // The values follow the member order of DeclarationRow. Most are strings, so a swapped pair
    // would still compile and only show up as text in the wrong column.
    return {QString::number(n).rightJustified(2, u'0'),
            bIndir,
            tIndir,
            name,
            status,
            u"KDV1"_s,
            u"01/2017-01/2017"_s,
            u"100000000"_s + QString::number(n),
            u"KADIKÖY"_s,
            u"id"_s + QString::number(n)};
}

// Reads one column from top to bottom in the order now displayed, so a single comparison checks
// both the cell texts and the row order.
QStringList column(const QTreeWidget* list, int c)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(c);
    return texts;
}

} // namespace

// The list and download handlers of the real main window, over a scripted pop-up page.
class tst_MainList : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once, and init and cleanup around each test and each data row. No
    // data row therefore sees the window, marks or messages of the one before it.
    void initTestCase();
    void init();
    void cleanup();

    void controllerTimerShowsTheLoadButton_data();
    void controllerTimerShowsTheLoadButton();
    void loadButtonLoadsEveryResultPage();
    void loadButtonReportsAnUnreadablePage();
    void loadFromTheKeyboardKeepsTheFocus_data();
    void loadFromTheKeyboardKeepsTheFocus();
    void menuEntriesMarkTheSelectedRows_data();
    void menuEntriesMarkTheSelectedRows();
    void headerClickSortsByThatColumn();
    void bulkSelectionPageRefillsAndMarks();
    void bulkMarkingNeedsAType();
    void copyToClipboardOffersExcel();
    void saveAsExcelWritesTheChosenFile();
    void saveAsExcelAsksInTheWindowsSaveDialog();
    void downloadButtonRunsTheMarkedRowsScripts();
    void downloadButtonWithAnEmptyListDoesNothing();
    void openFolderButtonOpensTheStorageFolder();
    void chooseFolderCancelledKeepsTheDefault();
    void downloadPageNeverNavigates_data();
    void downloadPageNeverNavigates();

private:
    // Helpers placed under plain private, because Qt Test would run them as tests if they were
    // private slots.
    void makeWindow();
    void showListTab();
    void fillList(const QList<DeclarationRow>& rows);
    ListPageOptions pageOptions() const;

    // Handed to each window by makeWindow and declared ahead of m_window, so it is destroyed after
    // it.
    ProcessLifetime m_lifetime;
    std::unique_ptr<TMain> m_window;
    // Borrowed pointer to the page the window owns. It is valid from makeWindow until cleanup
    // destroys the window.
    ScriptedPopup* m_popup = nullptr;
    RecordingMessages m_boxes;
    // Aliases into m_boxes, which has to be declared before them because members are initialized
    // in declaration order. They stay valid across tests since m_boxes is cleared, not replaced.
    QStringList& m_messages = m_boxes.messages;
    QStringList& m_questions = m_boxes.questions;
    // Paths passed to the Excel hook. An entry with an empty path still counts as a start, as the
    // clipboard test shows.
    QStringList m_excel;
    QStringList m_openedFolders;
    QTemporaryDir m_dir;
};

void tst_MainList::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void tst_MainList::init()
{
    // The recorders live as long as the test object, unlike the window, so they are emptied here.
    // They are emptied before makeWindow, so anything the window reports while being built would
    // be seen by the test.
    m_boxes.clear();
    m_excel.clear();
    m_openedFolders.clear();
    makeWindow();
}

void tst_MainList::cleanup()
{
    // Destroys the window while m_boxes and the lists its hooks write to still exist. m_popup
    // dangles from here until the next init.
    m_window.reset();
}

void tst_MainList::makeWindow()
{
    InstallSettings settings;
    settings.portalHost = u"127.0.0.1:1"_s; // refused at once, nothing leaves the machine
    m_window = std::make_unique<TMain>(settings, DataFolder::decide(), m_boxes, m_lifetime, briefPacing());
    // The page needs the window's state, so the window comes first. The raw pointer is taken
    // before the move, since the unique_ptr is empty afterwards.
    auto popup = std::make_unique<ScriptedPopup>(m_window->State());
    m_popup = popup.get();
    m_popup->list = m_window->ListView_BeyannameListesi;
    m_window->SetPopupDocument(std::move(popup));
    // The first hook receives the path to open in Excel and the second supplies the path to save
    // to, so no export test that keeps these hooks starts a program or waits for a file dialog.
    m_window->SetExportHooks(
        {[this](const QString& path) { m_excel << path; }, [this] { return m_dir.filePath(u"liste.xls"_s); }, {}});
    m_window->SetFolderOpener([this](const QString& folder) { m_openedFolders << folder; });
}

void tst_MainList::showListTab()
{
    // Mouse tests need real geometry: header sections and buttons have a usable position only once
    // the window is exposed and its page is in front.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTabWidget* pages = m_window->PageControl;
    // The tab is made visible before it is selected, and the events are processed so that handlers
    // and layout have run before the caller clicks anything.
    pages->setTabVisible(pages->indexOf(m_window->TabSheet_YuklemeIslemleri), true);
    pages->setCurrentWidget(m_window->TabSheet_YuklemeIslemleri);
    QCoreApplication::processEvents();
}

void tst_MainList::fillList(const QList<DeclarationRow>& rows)
{
    AppendRows(m_window->ListView_BeyannameListesi, rows);
}

ListPageOptions tst_MainList::pageOptions() const
{
    // Eight rows at five a page make two pages, of five and three rows. Every fourth row is
    // cancelled, rows 4 and 8, which leaves the six approved rows that the load and download tests
    // count on.
    ListPageOptions options;
    options.rows = 8;
    options.pageSize = 5;
    options.cancelledEvery = 4;
    return options;
}

void tst_MainList::controllerTimerShowsTheLoadButton_data()
{
    // The column types must match the streamed values and the QFETCH types exactly, which is why
    // ListPageKind has a column of its own type and is not passed as an int.
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<ListPageKind>("kind");
    QTest::newRow("declaration list") << GenerateListPages(pageOptions()).first() << true
                                      << ListPageKind::DeclarationList;
    QTest::newRow("another portal page") << u"<HTML><BODY>Ana Sayfa</BODY></HTML>"_s << false << ListPageKind::None;
    QTest::newRow("no document") << QString() << false << ListPageKind::None;
}

void tst_MainList::controllerTimerShowsTheLoadButton()
{
    QFETCH(QString, page);
    QFETCH(bool, shown);
    QFETCH(ListPageKind, kind);
    m_popup->pages = {page};
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->PageControl->setTabVisible(m_window->PageControl->indexOf(m_window->TabSheet_WebBrowserPopup), true);
    m_window->PageControl->setCurrentWidget(m_window->TabSheet_WebBrowserPopup);
    // A tick that finds the opposite first, so that the expected tick is seen to change something.
    m_window->Panel_WebBrowserPopup_AltKontroller->setVisible(!shown);
    m_window->Button_BeyannameTahakkukYukle->setEnabled(!shown);
    // Preset to a kind that differs from the expected one in each data row: None where a list is
    // expected, ArchiveList where None is. The wait below can then end only after a tick has
    // examined the page.
    m_window->State().CurrentPageKind = shown ? ListPageKind::None : ListPageKind::ArchiveList;

    // A short interval keeps the wait brief. QTRY_COMPARE runs the event loop while it polls,
    // which lets the timer fire.
    m_window->Timer_BeyannameController.setInterval(10);
    m_window->Timer_BeyannameController.start();
    QTRY_COMPARE(m_window->State().CurrentPageKind, kind);
    QTRY_COMPARE(m_window->Button_BeyannameTahakkukYukle->isEnabled(), shown);
    // The panel's own state on its page: whether that page is in front is the start-page watch's
    // business (the refused start page brings "E-Beyanname" to the front whenever its load fails).
    QCOMPARE(m_window->Panel_WebBrowserPopup_AltKontroller->isVisibleTo(m_window->TabSheet_WebBrowserPopup), shown);
    QVERIFY(m_messages.isEmpty());
}

void tst_MainList::loadButtonLoadsEveryResultPage()
{
    m_popup->pages = GenerateListPages(pageOptions());
    QCOMPARE(m_popup->pages.size(), 2);
    m_window->State().CurrentPageKind = ListPageKind::DeclarationList;
    m_window->Button_BeyannameTahakkukYukle->setEnabled(true);
    // A row and a message left over from an earlier load. The row must be gone from the six
    // expected rows, and the message from the count of 0 at the end.
    fillList({makeRow(1, u"ESKİ LİSTE"_s, u"Onaylandı"_s)});
    m_window->ListBox_YuklemeIslemleriMesajlar->addItem(u"Eski listenin mesajı"_s);
    // What the bar beside the button says while the pages are read.
    QStringList progress;
    QTimer watch;
    // Records a text only when it differs from the last one, so the many ticks during one page
    // leave a single entry and the list can be compared exactly.
    connect(&watch, &QTimer::timeout, this, [&] {
        const QString text = m_window->Label_BeyannameTahakkukYukleDurumu->text();
        if (progress.isEmpty() || progress.last() != text)
            progress << text;
    });
    // With interval 0 the timer fires whenever the event loop is idle. It gets its turn inside
    // click(), because the loader lets events run between its steps.
    watch.start(0);

    m_window->Button_BeyannameTahakkukYukle->click();

    // Eight rows of which every fourth is cancelled: six approved rows, numbered afresh.
    QTreeWidget* list = m_window->ListView_BeyannameListesi;
    QCOMPARE(column(list, ColSiraNo), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}));
    QCOMPARE(column(list, ColBIndir), QStringList(6, u"Evet"_s));
    QCOMPARE(column(list, ColTIndir), QStringList(6, u"Evet"_s));
    QCOMPARE(column(list, ColDurumu), QStringList(6, u"Onaylandı"_s));
    // The second page was reached through the pager, and the last click put the portal back on its
    // first page.
    QVERIFY(m_popup->clicks.contains(kNextPage));
    QCOMPARE(m_popup->clicks.last(), kFirstPage);
    QVERIFY(m_window->State().StoredListHtml.contains(m_popup->pages.at(1)));
    QTabWidget* pages = m_window->PageControl;
    QVERIFY(pages->isTabVisible(pages->indexOf(m_window->TabSheet_YuklemeIslemleri)));
    QCOMPARE(pages->currentWidget(), m_window->TabSheet_YuklemeIslemleri);
    QVERIFY(m_window->Button_BeyannameTahakkukYukle->isEnabled());
    QVERIFY(m_window->Timer_BeyannameController.isActive());
    QVERIFY(m_window->WebBrowserPopup->isEnabled());
    QVERIFY(m_messages.isEmpty());
    // The last page's number goes as soon as it was read.
    QCOMPARE(progress, (QStringList{u"Liste okunuyor..."_s, u"Sayfa 1 / 2"_s}));
    // The count, beside the button and on the list's page; the old list's messages are gone.
    const QString count = u"Portal 8 satır gösterdi; 6 onaylı beyanname listelendi."_s;
    QCOMPARE(m_window->Label_BeyannameTahakkukYukleDurumu->text(), count);
    QCOMPARE(m_window->Label_YuklemeIslemleriListeBilgisi->text(), count);
    QCOMPARE(m_window->ListBox_YuklemeIslemleriMesajlar->count(), 0);
}

void tst_MainList::loadButtonReportsAnUnreadablePage()
{
    // One page whose text is empty, which the loader must treat as unreadable and not as a list
    // without rows: the message differs from the "Hiç bir kayıt bulunamadı!" of an ordinary page
    // without a list.
    m_popup->pages = {QString()};
    m_window->State().CurrentPageKind = ListPageKind::DeclarationList;
    m_window->Button_BeyannameTahakkukYukle->setEnabled(true);
    m_window->Button_BeyannameTahakkukYukle->click();

    QCOMPARE(m_messages, QStringList{u"HATA: Sayfa içeriği alınamadı!"_s});
    // No pager click: the load stops at the first page. The button must come back enabled so that
    // the user can try again.
    QVERIFY(m_popup->clicks.isEmpty());
    QVERIFY(m_window->Button_BeyannameTahakkukYukle->isEnabled());
}

void tst_MainList::loadFromTheKeyboardKeepsTheFocus_data()
{
    QTest::addColumn<bool>("rows");
    QTest::newRow("a list: the list takes the focus") << true;
    QTest::newRow("nothing found: the focus back on the button after the box") << false;
}

// Space on the load button: the button goes off under the focus while the pages are read.
void tst_MainList::loadFromTheKeyboardKeepsTheFocus()
{
    QFETCH(bool, rows);
    m_popup->pages = rows ? GenerateListPages(pageOptions()) : QStringList{u"<HTML><BODY>Liste</BODY></HTML>"_s};
    m_window->show();
    // Waits for an active window and not merely an exposed one, since focusWidget() reports a
    // widget only while its window is active.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_window->PageControl->setTabVisible(m_window->PageControl->indexOf(m_window->TabSheet_WebBrowserPopup), true);
    m_window->PageControl->setCurrentWidget(m_window->TabSheet_WebBrowserPopup);
    m_window->State().CurrentPageKind = ListPageKind::DeclarationList;
    // The button has to be visible and enabled before setFocus, or it would not take the focus and
    // the key test would start from the wrong widget.
    m_window->Panel_WebBrowserPopup_AltKontroller->show();
    m_window->Button_BeyannameTahakkukYukle->setEnabled(true);
    m_window->Button_BeyannameTahakkukYukle->setFocus();

    QTest::keyClick(m_window->Button_BeyannameTahakkukYukle, Qt::Key_Space);

    QCOMPARE(m_messages, rows ? QStringList{} : QStringList{u"Hiç bir kayıt bulunamadı!"_s});
    // Both branches are cast to QWidget* because the conditional operator finds no common type for
    // two unrelated widget pointers.
    QWidget* expected = rows ? static_cast<QWidget*>(m_window->ListView_BeyannameListesi)
                             : static_cast<QWidget*>(m_window->Button_BeyannameTahakkukYukle);
    QCOMPARE(QApplication::focusWidget(), expected);
}

void tst_MainList::menuEntriesMarkTheSelectedRows_data()
{
    // The enum columns are streamed as int since the data table checks types exactly. The action
    // column holds object names, by which the test finds the menu entries.
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("mark");
    QTest::newRow("Beyanname 'leri / İndir.") << u"ndir1"_s << int(ColBIndir) << u"Evet"_s;
    QTest::newRow("Beyanname 'leri / İndirme.") << u"ndirme1"_s << int(ColBIndir) << u"Hayır"_s;
    QTest::newRow("Tahakkuk 'ları / İndir.") << u"ndir2"_s << int(ColTIndir) << u"Evet"_s;
    QTest::newRow("Tahakkuk 'ları / İndirme.") << u"ndirme2"_s << int(ColTIndir) << u"Hayır"_s;
}

void tst_MainList::menuEntriesMarkTheSelectedRows()
{
    QFETCH(QString, action);
    QFETCH(int, column);
    QFETCH(QString, mark);
    // Every cell starts with the opposite mark, so a cell that holds the expected mark afterwards
    // must have been changed by the menu entry.
    const QString other = mark == u"Evet"_s ? u"Hayır"_s : u"Evet"_s;
    QList<DeclarationRow> rows;
    for (int n = 1; n <= 5; ++n)
        rows << makeRow(n, u"MÜKELLEF"_s, u"Onaylandı"_s, other, other);
    fillList(rows);
    QTreeWidget* list = m_window->ListView_BeyannameListesi;
    list->topLevelItem(1)->setSelected(true);
    list->topLevelItem(3)->setSelected(true);

    // Rows 2 and 4 are selected, so for "Evet" in a list of "Hayır" the column must read Hayır,
    // Evet, Hayır, Evet, Hayır, and the other document type's column must not change.
    m_window->findChild<QAction*>(action)->trigger();

    QStringList expected(5, other);
    expected[1] = expected[3] = mark;
    // The leading :: is needed because QFETCH declares a local int named column that hides the
    // helper function.
    QCOMPARE(::column(list, column), expected);
    const int untouched = column == ColBIndir ? ColTIndir : ColBIndir;
    QCOMPARE(::column(list, untouched), QStringList(5, other));
}

void tst_MainList::headerClickSortsByThatColumn()
{
    fillList({makeRow(1, u"Zeynep"_s, u"Onaylandı"_s), makeRow(2, u"ahmet"_s, u"Onaylandı"_s),
              makeRow(3, u"Çiğdem"_s, u"Onaylandı"_s)});
    showListTab();
    QTreeWidget* list = m_window->ListView_BeyannameListesi;
    list->topLevelItem(0)->setSelected(true);
    QHeaderView* header = list->header();

    // Aims at the middle of the section, away from the edges where a press would start a resize.
    // The event goes to the viewport, which is the widget that handles mouse input in a scroll
    // area.
    const auto clickHeader = [&](int section) {
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    clickHeader(ColAdSoyadUnvan);
    // Sorting by code units would give Zeynep, ahmet, Çiğdem, since Z is 0x5A, a is 0x61 and Ç is
    // 0xC7. The expected order therefore needs a comparison that ignores case and places Ç among
    // the letters.
    QCOMPARE(column(list, ColAdSoyadUnvan), (QStringList{u"ahmet"_s, u"Çiğdem"_s, u"Zeynep"_s}));
    // The row selected before the click must not stay selected after the sort.
    QVERIFY(list->selectedItems().isEmpty());
    clickHeader(ColSiraNo);
    QCOMPARE(column(list, ColSiraNo), (QStringList{u"01"_s, u"02"_s, u"03"_s}));
}

void tst_MainList::bulkSelectionPageRefillsAndMarks()
{
    // Row 3 has the approved status with different case and surrounding spaces. It gets no entry
    // of its own among the two statuses, yet it is not treated as equal when rows are marked.
    fillList({makeRow(1, u"A"_s, u"Onaylandı"_s), makeRow(2, u"B"_s, u"Iptal"_s), makeRow(3, u"C"_s, u" onaylandı "_s),
              makeRow(4, u"D"_s, u"Onaylandı"_s)});
    showListTab();
    // Moves to the other page first, so that coming back is a real page change and triggers the
    // refill.
    m_window->PageControl2->setCurrentWidget(m_window->TabSheet_YuklemeIslemleri_Kaydet);
    // Ticked while the page is hidden, so that finding both boxes clear further down proves that
    // showing the page resets them.
    m_window->CheckBox_TopluSecme_Beyanname->setChecked(true);
    m_window->CheckBox_TopluSecme_Tahakkuk->setChecked(true);

    m_window->PageControl2->setCurrentWidget(m_window->TabSheet_YuklemeIslemleri_TopluIsaretleme);
    QCoreApplication::processEvents();

    QListWidget* statuses = m_window->CheckListBox_BeyannameDurumListesi;
    QCOMPARE(statuses->count(), 2);
    QVERIFY(!m_window->CheckBox_TopluSecme_Beyanname->isChecked());
    QVERIFY(!m_window->CheckBox_TopluSecme_Tahakkuk->isChecked());
    QList<QListWidgetItem*> approved = statuses->findItems(u"Onaylandı"_s, Qt::MatchExactly);
    QCOMPARE(approved.size(), 1);
    approved.first()->setCheckState(Qt::Checked);
    m_window->CheckBox_TopluSecme_Beyanname->setChecked(true);

    QTest::mouseClick(m_window->Button_TopluSecme_Kaldir, Qt::LeftButton);
    QTreeWidget* list = m_window->ListView_BeyannameListesi;
    // With only "Onaylandı" ticked, rows 1 and 4 lose their mark. Row 2 has another status, and
    // row 3 keeps its mark because its text is not exactly equal. The accrual column stays as it
    // was, since its box is not ticked.
    QCOMPARE(column(list, ColBIndir), (QStringList{u"Hayır"_s, u"Evet"_s, u"Evet"_s, u"Hayır"_s}));
    QCOMPARE(column(list, ColTIndir), QStringList(4, u"Evet"_s));

    QTest::mouseClick(m_window->Button_TopluSecme_Isaretle, Qt::LeftButton);
    QCOMPARE(column(list, ColBIndir), QStringList(4, u"Evet"_s));
    QVERIFY(m_messages.isEmpty());

    // Showing the page again loses every tick.
    m_window->PageControl2->setCurrentWidget(m_window->TabSheet_YuklemeIslemleri_Kaydet);
    m_window->PageControl2->setCurrentWidget(m_window->TabSheet_YuklemeIslemleri_TopluIsaretleme);
    QCoreApplication::processEvents();
    QVERIFY(!m_window->CheckBox_TopluSecme_Beyanname->isChecked());
    for (int i = 0; i < statuses->count(); ++i)
        QCOMPARE(statuses->item(i)->checkState(), Qt::Unchecked);
}

void tst_MainList::bulkMarkingNeedsAType()
{
    fillList({makeRow(1, u"A"_s, u"Onaylandı"_s)});
    showListTab();
    m_window->PageControl2->setCurrentWidget(m_window->TabSheet_YuklemeIslemleri_TopluIsaretleme);
    QCoreApplication::processEvents();

    // Showing the page has cleared both type boxes, so the click must end in the message before
    // any row is marked.
    QTest::mouseClick(m_window->Button_TopluSecme_Isaretle, Qt::LeftButton);
    QCOMPARE(m_messages, QStringList{u"Seçme/Kaldırma işlemi yapmak istediğiniz türü seçmediniz."_s});
}

void tst_MainList::copyToClipboardOffersExcel()
{
    fillList({makeRow(1, u"A"_s, u"Onaylandı"_s), makeRow(2, u"B"_s, u"Onaylandı"_s)});
    m_window->PanoyaKopyala1->trigger();

    QCOMPARE(QApplication::clipboard()->text(), ListToText(m_window->ListView_BeyannameListesi, m_boxes));
    // Two rows give three line ends, which fits a heading line plus one line for each row.
    QCOMPARE(QApplication::clipboard()->text().count(u"\r\n"_s), 3);
    QCOMPARE(m_questions, QStringList{u"Tüm veriler panoya kopyalandı.\r\rExcel i çalıştırmak istermisiniz?"_s});
    // One start with an empty path: Excel is opened on its own, for the user to paste into, and no
    // file is involved.
    QCOMPARE(m_excel, QStringList{QString()});
}

void tst_MainList::saveAsExcelWritesTheChosenFile()
{
    fillList({makeRow(1, u"A"_s, u"Onaylandı"_s)});
    const QString path = m_dir.filePath(u"liste.xls"_s);
    // The folder is shared between tests, so an older liste.xls could otherwise be read as the
    // result of this export.
    QFile::remove(path);
    m_window->ExcelDosyasolarakKaydet1->trigger();

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The byte FD is the dotless ı in Windows-1254, where UTF-8 would use two bytes, so this fixes
    // the file's encoding as well as its first heading. The escape ends by itself, as r is not a
    // hex digit.
    QVERIFY(content.startsWith("S\xFDra No\t"));
    // The row id serves the download scripts only and must not reach the exported file.
    QVERIFY(!content.contains("id1"));
    QCOMPARE(m_questions,
             QStringList{u"Excel dosyası kayıt edildi.\r\rKayıt edilen excel dosyasını açmak istermisiniz?"_s});
    QCOMPARE(m_excel, QStringList{path});
}

// The window's own save dialog, made at the first export (not at start) and kept for the next one.
void tst_MainList::saveAsExcelAsksInTheWindowsSaveDialog()
{
    // Leaves out the hook that supplies a path, so the export has to ask through the window's own
    // dialog. Excel starts are still recorded.
    m_window->SetExportHooks({[this](const QString& path) { m_excel << path; }, {}, {}});
    fillList({makeRow(1, u"A"_s, u"Onaylandı"_s)});
    QVERIFY(!m_window->findChild<QFileDialog*>());

    const QString path = m_dir.filePath(u"liste.xls"_s);
    QFile::remove(path);
    QStringList seen;
    const auto exportThroughTheDialog = [&] {
        // Queued before the export starts, because trigger() does not return until the dialog is
        // closed. The shot runs in the dialog's own event loop, which also keeps the captured
        // locals alive while it uses them.
        QTimer::singleShot(0, m_window.get(), [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen << dialog->objectName() + u" | "_s + dialog->windowTitle() +
                        (dialog->acceptMode() == QFileDialog::AcceptSave ? u" | save"_s : u" | open"_s);
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it; the OK button calls it
        });
        m_window->ExcelDosyasolarakKaydet1->trigger();
    };
    exportThroughTheDialog();
    QVERIFY(QFile::exists(path));
    // The name did not exist yet: it was confirmed first.
    QCOMPARE(m_questions.value(0), path + u"\r\nBu dosya yok.\r\nDosya oluşturulsun mu?"_s);
    exportThroughTheDialog();

    QCOMPARE(seen, QStringList(2, u"SaveDialog | Excel dosyası nereye kayıt edilsin? | save"_s));
    // Two exports and one dialog object: the second export reused the first one's dialog.
    QCOMPARE(m_window->findChildren<QFileDialog*>().size(), 1);
    QCOMPARE(m_excel, QStringList(2, path));
}

void tst_MainList::downloadButtonRunsTheMarkedRowsScripts()
{
    m_popup->pages = GenerateListPages(pageOptions());
    m_window->State().CurrentPageKind = ListPageKind::DeclarationList;
    m_window->Button_BeyannameTahakkukYukle->setEnabled(true);
    m_window->Button_BeyannameTahakkukYukle->click();
    QTreeWidget* list = m_window->ListView_BeyannameListesi;
    QCOMPARE(list->topLevelItemCount(), 6);
    // Taken before the run, so the expected scripts are built from the rows as they were loaded.
    const QStringList ids = [&] {
        QStringList found;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            found << RowOfItem(list->topLevelItem(i)).RowId;
        return found;
    }();
    // Row 2 keeps only its accrual, row 4 only its declaration, row 5 neither.
    list->topLevelItem(1)->setText(ColBIndir, u"Hayır"_s);
    list->topLevelItem(3)->setText(ColTIndir, u"Hayır"_s);
    list->topLevelItem(4)->setText(ColBIndir, u"Hayır"_s);
    list->topLevelItem(4)->setText(ColTIndir, u"Hayır"_s);
    // A selection made by the user before the run. The first script must still see row 1 as the
    // selected row, not row 3.
    list->topLevelItem(2)->setSelected(true);
    m_popup->scripts.clear();
    m_popup->rowsAtScript.clear();
    m_window->Edit_DepolamaKonumu->setText(QDir::toNativeSeparators(m_dir.filePath(u"Veri/$YIL/"_s)));
    // While the run is under way only "Durdur" and the message list take input on the side panel, and
    // the bar counts the rows.
    bool seenRunning = false;
    QStringList progress;
    QTimer watch;
    // Checks the controls only while the run is active. A failure inside the lambda leaves just
    // the lambda, but Qt Test still records it against this test.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!m_window->State().BulkDownloadActive)
            return;
        seenRunning = true;
        QProgressBar* bar = m_window->ProgressBar_YuklemeDurumu;
        QVERIFY(!bar->isHidden() && bar->isTextVisible());
        if (progress.isEmpty() || progress.last() != bar->text())
            progress << bar->text();
        QVERIFY(!m_window->Button_YuklemeIslemleriDurdur->isHidden());
        QVERIFY(m_window->Button_YuklemeIslemleriDurdur->isEnabled());
        QVERIFY(m_window->ListBox_YuklemeIslemleriMesajlar->isEnabled());
        for (QWidget* off : {static_cast<QWidget*>(m_window->Button1), static_cast<QWidget*>(m_window->Button7),
                             static_cast<QWidget*>(m_window->Button_YuklemeIslemleriDosyalariIndir),
                             static_cast<QWidget*>(m_window->TabSheet_YuklemeIslemleri_TopluIsaretleme),
                             static_cast<QWidget*>(m_window->PageControl2->tabBar()),
                             static_cast<QWidget*>(m_window->Image_YuklemeIslemleri_PaneliKapat)})
            QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
    });
    watch.start(1);

    m_window->Button_YuklemeIslemleriDosyalariIndir->click();
    // Without this the checks in the timer could pass by never having run.
    QVERIFY(seenRunning);
    QVERIFY(!progress.isEmpty());
    // The bar counts rows and not documents: it ends at 6 even though eight scripts are run.
    for (const QString& text : std::as_const(progress))
        QVERIFY2(QRegularExpression(u"^[1-6] / 6$"_s).match(text).hasMatch(), qPrintable(text));
    QVERIFY(m_window->Button_YuklemeIslemleriDurdur->isHidden());
    QVERIFY(m_window->Button7->isEnabled() && m_window->PageControl2->tabBar()->isEnabled());

    const auto declaration = [&](int i) -> QString {
        return u"beyannameGoruntule('"_s + ids.at(i) + u"','0','BEYANNAME')"_s;
    };
    const auto accrual = [&](int i) -> QString {
        return u"tahakkukGoruntule('"_s + ids.at(i) + u"','0','TAHAKKUK')"_s;
    };
    // Six rows with two documents each would make twelve scripts. Row 2 drops one, row 4 one and
    // row 5 two, which leaves eight, with the declaration before the accrual within each row.
    QCOMPARE(m_popup->scripts, (QStringList{declaration(0), accrual(0), accrual(1), declaration(2), accrual(2),
                                            declaration(3), declaration(5), accrual(5)}));
    // Each script ran while its own row was the first selected one. Row 5 is missing because it
    // has nothing to fetch.
    QCOMPARE(m_popup->rowsAtScript, (QStringList{u"1"_s, u"1"_s, u"2"_s, u"3"_s, u"3"_s, u"4"_s, u"6"_s, u"6"_s}));
    QVERIFY(list->selectedItems().isEmpty());
    QVERIFY(list->isEnabled());
    QVERIFY(m_window->Panel_YuklemeIslemleri->isEnabled());
    QVERIFY(m_window->Button_YuklemeIslemleriDosyalariIndir->isEnabled());
    QVERIFY(m_window->TabSheet_WebBrowserPopup->isEnabled());
    QVERIFY(m_window->ProgressBar_YuklemeDurumu->isHidden());
    QCOMPARE(m_window->ProgressBar_YuklemeDurumu->maximum(), 6);
    QVERIFY(!m_window->State().BulkDownloadActive);
    // The scripted page fetches nothing, so no document counts as downloaded.
    QCOMPARE(m_messages, QStringList{u"İndirme bitti. İndirilen: 0, atlanan: 0, başarısız: 8."_s});
}

void tst_MainList::downloadButtonWithAnEmptyListDoesNothing()
{
    m_window->Button_YuklemeIslemleriDosyalariIndir->click();
    QVERIFY(m_popup->scripts.isEmpty());
    QVERIFY(m_window->ProgressBar_YuklemeDurumu->isHidden());
    QVERIFY(m_messages.isEmpty());
}

void tst_MainList::openFolderButtonOpensTheStorageFolder()
{
    // A folder name that no other test uses, so its existence at the end shows that the button
    // created it.
    const QString base = m_dir.filePath(u"Arsiv"_s);
    m_window->Edit_DepolamaKonumu->setText(QDir::toNativeSeparators(base + u"/Veri/$YIL/"_s));
    QTest::mouseClick(m_window->Button1, Qt::LeftButton);

    QCOMPARE(m_openedFolders.size(), 1);
    // The opened folder is the part of the path before $YIL, the placeholder that has no value
    // until a document is saved.
    QCOMPARE(QDir(m_openedFolders.first()).absolutePath(), QDir(base + u"/Veri"_s).absolutePath());
    QVERIFY(QFileInfo(base + u"/Veri"_s).isDir());
}

void tst_MainList::chooseFolderCancelledKeepsTheDefault()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QString defaultText = m_window->Edit_DepolamaKonumu->text();
    QVERIFY(defaultText.endsWith(QDir::toNativeSeparators(u"Veri/$YIL/"_s)));

    // The folder dialog is answered by cancelling it as soon as it is up.
    bool cancelled = false;
    // The click on Button7 blocks in the modal dialog, so the answer has to come from a timer that
    // is already running. It polls every 10 ms until a modal widget is up, closes it and stops
    // itself.
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, this, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            dialog->close();
            cancelled = true;
            closer.stop();
        }
    });
    closer.start();
    QTest::mouseClick(m_window->Button7, Qt::LeftButton);

    // Shows that a dialog really appeared. Unchanged text alone would also result from a button
    // that did nothing.
    QVERIFY(cancelled);
    QCOMPARE(m_window->Edit_DepolamaKonumu->text(), defaultText);
}

void tst_MainList::downloadPageNeverNavigates_data()
{
    QTest::addColumn<QUrl>("address");
    QTest::newRow("blank page") << QUrl(u"about:blank"_s);
    QTest::newRow("local file") << QUrl(u"file:///etc/passwd"_s);
}

void tst_MainList::downloadPageNeverNavigates()
{
    QFETCH(QUrl, address);
    auto* page = qobject_cast<PortalPage*>(m_window->WebBrowser2->page());
    QVERIFY(page);
    bool cancel = false;
    // Emitted directly, so the connected handler must set cancel before the emit returns. The flag
    // starts as false, and only a handler can have changed it.
    emit page->beforeNavigate(address, &cancel);
    QVERIFY(cancel);
    // Gives anything the handler queued a chance to run, so a download or message started late
    // would still be caught.
    QCoreApplication::processEvents();
    QVERIFY(!m_window->State().DownloadInProgress);
    QVERIFY(m_messages.isEmpty());
}

// Supplies main() with the application object that the widgets need. The moc output is included
// below it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(tst_MainList)
#include "tst_mainlist.moc"
