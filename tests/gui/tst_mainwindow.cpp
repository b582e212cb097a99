#include "Pacing.h"
#include "ProcessLifetime.h"
#include "RecordingMessages.h"
#include "TMain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEngineView>
#include <QWheelEvent>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void controlsCarryTheirNamesAndCaptions_data();
    void controlsCarryTheirNamesAndCaptions();
    void pagesInOrder();
    void controlsSitWhereDesigned_data();
    void controlsSitWhereDesigned();
    void listColumns();
    void listBehaviour();
    void contextMenu();
    void imageListsAndTimer();
    void memoNote();
    void startState();
    void windowCanBeResizedButNotMaximised();
    void addressBoxesAndMemoStretch();
    void showPreparesTheWindow();
    void reopeningThePanelShowsTheSavePage_data();
    void reopeningThePanelShowsTheSavePage();
    void helpButtonsExplainTheUserCode_data();
    void helpButtonsExplainTheUserCode();
    void hiddenPagesAreNeverReached_data();
    void hiddenPagesAreNeverReached();

private:
    template <typename T> T* control(const char* name) const { return m_window->findChild<T*>(QLatin1String(name)); }
    std::unique_ptr<TMain> makeWindow();
    static void showOnPage(TMain* window, QWidget* page);

    // The layout checks share one window that is never shown; the checks that show or change a
    // window make their own.
    ProcessLifetime m_lifetime;
    std::unique_ptr<TMain> m_window;
    RecordingMessages m_boxes;
    QStringList& m_messages = m_boxes.messages;
};

// The window is given m_boxes and m_lifetime of this fixture, so it has to be destroyed before
// them. Tests meet this by holding their window in a local variable.
std::unique_ptr<TMain> tst_MainWindow::makeWindow()
{
    InstallSettings settings;
    settings.portalHost = QStringLiteral("127.0.0.1:1"); // refused at once, nothing leaves the machine
    return std::make_unique<TMain>(settings, DataFolder::decide(), m_boxes, m_lifetime, briefPacing());
}

void tst_MainWindow::initTestCase()
{
    m_window = makeWindow();
}

void tst_MainWindow::cleanupTestCase()
{
    // Members are destroyed in reverse order of declaration, which would take m_boxes away before
    // the window that was given it. Resetting here ends the window while both are still alive.
    m_window.reset();
}

void tst_MainWindow::init()
{
    m_boxes.clear();
}

// The first show hides some tabs and brings the browser page to the front, so making the tab
// visible and selecting it must come after the show. On a window already visible show() changes
// nothing, which lets a test go from page to page with repeated calls.
void tst_MainWindow::showOnPage(TMain* window, QWidget* page)
{
    window->show();
    // By default a failure here returns from this helper only; the calling test goes on with its
    // next line.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const int index = window->PageControl->indexOf(page);
    window->PageControl->setTabVisible(index, true);
    window->PageControl->setCurrentIndex(index);
    QCoreApplication::processEvents();
}

void tst_MainWindow::controlsCarryTheirNamesAndCaptions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("caption");

    // The object name doubles as the row's tag, so a failing row names the control at once. An
    // empty caption means either that the text must be empty or, for a class without a text check,
    // that it is not looked at.
    const auto row = [](const char* name, const char* className, const QString& caption) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(className) << caption;
    };
    row("PageControl", "QTabWidget", {});
    row("Panel_WebBrowser", "QFrame", {});
    row("Button_WebBrowserBack", "QToolButton", {});
    row("Button_WebBrowserNext", "QToolButton", {});
    row("Button_WebBrowserReload", "QToolButton", {});
    row("Button_WebBrowserSecureState", "QToolButton", {});
    // The leading blank belongs to the text of the box and is compared with the rest.
    row("Edit_WebBrowserURL", "QLineEdit", QStringLiteral(" about:blank"));
    row("WebBrowser", "QWebEngineView", {});
    row("Panel_WebBrowserPopup", "QFrame", {});
    row("Button_WebbrowserPopupBack", "QToolButton", {});
    row("Button_WebbrowserPopupNext", "QToolButton", {});
    row("Button_WebbrowserPopupReload", "QToolButton", {});
    row("Button_WebBrowserPopupSecureState", "QToolButton", {});
    row("Edit_WebBrowserPopupURL", "QLineEdit", QStringLiteral(" about:blank"));
    row("WebBrowserPopup", "QWebEngineView", {});
    row("Panel_WebBrowserPopup_AltKontroller", "QFrame", {});
    row("Button_BeyannameTahakkukYukle", "QPushButton", QStringLiteral("Beyanname / Tahakkuk Yükle."));
    row("WebBrowser2", "QWebEngineView", {});
    row("ListView_BeyannameListesi", "QTreeWidget", {});
    row("Image_YuklemeIslemleri_PaneliAc", "QLabel", {});
    row("Panel_YuklemeIslemleri", "QFrame", {});
    row("Image_YuklemeIslemleri_PaneliKapat", "QLabel", {});
    row("PageControl2", "QTabWidget", {});
    row("Label_DepolamaKonumu", "QLabel", QStringLiteral("Depolama Konumu"));
    row("Edit_DepolamaKonumu", "QLineEdit", {});
    row("Button1", "QPushButton", QStringLiteral("KLASÖRÜ AÇ"));
    row("Button7", "QPushButton", QStringLiteral("KLASÖR SEÇ"));
    row("Button_YuklemeIslemleriDosyalariIndir", "QPushButton", QStringLiteral("Dosyaları Indir."));
    row("ProgressBar_YuklemeDurumu", "QProgressBar", {});
    row("Label_TopluSecme", "QLabel",
        QStringLiteral("Bu alandan toplu bir şekilde indirmek istediğiniz beyanname ve tahakkukları "
                       "işaretleyebilirsiniz."));
    row("GroupBox_EslenecekDurum", "QGroupBox", QStringLiteral(" Eşlenecek Durum "));
    row("CheckListBox_BeyannameDurumListesi", "QListWidget", {});
    row("GroupBox_HangiTurler", "QGroupBox", QStringLiteral(" Hangi Türler İçin "));
    row("CheckBox_TopluSecme_Beyanname", "QCheckBox", QStringLiteral("Beyanname"));
    row("CheckBox_TopluSecme_Tahakkuk", "QCheckBox", QStringLiteral("Tahakkuk"));
    row("Button_TopluSecme_Isaretle", "QPushButton", QStringLiteral("İŞARETLE"));
    row("Button_TopluSecme_Kaldir", "QPushButton", QStringLiteral("KALDIR"));
    row("GroupBox_OturumKurtar", "QGroupBox", QString());
    row("Label_TabOturumKurtar_KullaniciKodu", "QLabel", QStringLiteral("Kullanıcı Kodu"));
    row("Edit_TabOturumKurtar_KullaniciKodu", "QLineEdit", {});
    row("Button2", "QPushButton", QStringLiteral("?"));
    row("Button_TabOturumKurtar_Kaydet", "QPushButton", QStringLiteral("Kaydet"));
    row("Button_TabOturumKutar_OturumuKurtar", "QPushButton", QStringLiteral("Oturumu Kurtar"));
    row("ActivityIndicator_TabOturumKurtar", "ActivityIndicator", {});
    row("Chromium_TabOturumKurtar", "QWebEngineView", {});
    row("Label_eBeyannameKullaniciKodu", "QLabel", QStringLiteral("Kullanıcı Kodu"));
    row("Label_eBeyannameParola", "QLabel", QStringLiteral("Parola"));
    row("Label_eBeyannameSifre", "QLabel", QStringLiteral("Şifre"));
    row("Edit_eBeyannameKullaniciKodu", "QLineEdit", {});
    row("Edit_eBeyannameParola", "QLineEdit", {});
    row("Edit_eBeyannameSifre", "QLineEdit", {});
    row("Button6", "QPushButton", QStringLiteral("?"));
    row("Button_AyarlarKaydet", "QPushButton", QStringLiteral("Kaydet"));
    row("GroupBox_Ayirac", "QGroupBox", QString());
    row("Memo1", "QPlainTextEdit", {});
    row("Chromium_Iletisim", "QWebEngineView", {});
    // A QMenu is a widget too, so the same search finds it among the children of the window.
    row("PopupMenu_YuklemeIslemleri_BeyannameListesi", "QMenu", {});
}

void tst_MainWindow::controlsCarryTheirNamesAndCaptions()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, caption);

    // The search goes through all levels of children. Exactly one hit means the name is unique,
    // which matters because findChild() elsewhere in these tests would quietly take the first of
    // several.
    const auto found = m_window->findChildren<QWidget*>(name);
    QCOMPARE(found.size(), 1);
    QWidget* widget = found.first();
    // inherits() also accepts a subclass, so a control may be replaced by a specialised one. The
    // message gives the class actually found.
    QVERIFY2(widget->inherits(className.toLatin1()), widget->metaObject()->className());
    // The button branch covers push buttons, tool buttons and check boxes. A label that holds a
    // picture fails the second condition and also the casts after it, so its caption is not
    // compared; the same goes for tab widgets, lists, the progress bar, the memo and the menu,
    // where name and class are the whole check.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QCOMPARE(button->text(), caption);
    else if (auto* label = qobject_cast<QLabel*>(widget); label && label->pixmap().isNull())
        QCOMPARE(label->text(), caption);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        QCOMPARE(edit->text(), caption);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        QCOMPARE(group->title(), caption);
}

void tst_MainWindow::pagesInOrder()
{
    const QList<QPair<QString, QString>> expected = {
        {QStringLiteral("TabSheet_WebBrowser"), QStringLiteral("E-Beyanname")},
        {QStringLiteral("TabSheet_WebBrowserPopup"), QStringLiteral("E-Beyanname [Popup]")},
        {QStringLiteral("TabSheet_WebBrowserDownload"), QStringLiteral("E-Beyanname [Download]")},
        {QStringLiteral("TabSheet_YuklemeIslemleri"), QStringLiteral("Yükleme İşlemleri")},
        {QStringLiteral("Tab_OturumKurtar"), QStringLiteral("Oturum Kurtar")},
        {QStringLiteral("TabSheet_Ayarlar"), QStringLiteral("Ayarlar")},
        {QStringLiteral("TabSheet_Iletisim"), QStringLiteral("İletişim")},
    };
    QTabWidget* pages = m_window->PageControl;
    // Comparing the counts first keeps expected.at(index) in range below.
    QCOMPARE(pages->count(), expected.size());
    for (int index = 0; index < pages->count(); ++index) {
        QCOMPARE(pages->widget(index)->objectName(), expected.at(index).first);
        QCOMPARE(pages->tabText(index), expected.at(index).second);
        QVERIFY(pages->tabIcon(index).isNull());
    }
    // The positions matter beyond this test: reopeningThePanelShowsTheSavePage() selects these two
    // pages by the indexes 0 and 1.
    QTabWidget* panelPages = m_window->PageControl2;
    QCOMPARE(panelPages->count(), 2);
    QCOMPARE(panelPages->widget(0)->objectName(), QStringLiteral("TabSheet_YuklemeIslemleri_Kaydet"));
    QCOMPARE(panelPages->tabText(0), QStringLiteral("Yükleme."));
    QCOMPARE(panelPages->widget(1)->objectName(), QStringLiteral("TabSheet_YuklemeIslemleri_TopluIsaretleme"));
    QCOMPARE(panelPages->tabText(1), QStringLiteral("Toplu Seçme."));
}

void tst_MainWindow::controlsSitWhereDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");

    // Positions are relative to the parent of the control, not to the window, so equal numbers in
    // two rows need not mean the same place on screen.
    const auto row = [](const char* name, int x, int y, int width, int height) {
        QTest::newRow(name) << QString::fromLatin1(name) << QRect(x, y, width, height);
    };
    row("Edit_DepolamaKonumu", 12, 41, 231, 21);
    row("Button1", 12, 68, 113, 28);
    // The edges line up: this button ends at 134 + 109 = 243, as does Edit_DepolamaKonumu with 12
    // + 231. Moving or widening one means adjusting the other.
    row("Button7", 134, 68, 109, 28);
    row("Button_YuklemeIslemleriDosyalariIndir", 12, 134, 229, 31);
    row("ProgressBar_YuklemeDurumu", 18, 142, 216, 16);
    // Three lines of text need more than the 33 pixels designed; the label grows up to the group below.
    row("Label_TopluSecme", 10, 12, 237, 39);
    row("GroupBox_EslenecekDurum", 10, 51, 237, 268);
    row("GroupBox_HangiTurler", 10, 325, 237, 54);
    row("Button_TopluSecme_Isaretle", 10, 393, 116, 34);
    row("Button_TopluSecme_Kaldir", 135, 393, 112, 34);
    row("GroupBox_OturumKurtar", 8, 6, 265, 207);
    row("Button2", 213, 52, 24, 22);
    row("Button_TabOturumKurtar_Kaydet", 110, 78, 125, 31);
    row("Button_TabOturumKutar_OturumuKurtar", 22, 140, 213, 39);
    row("Chromium_TabOturumKurtar", 662, 14, 353, 343);
    row("Button6", 211, 54, 24, 22);
    row("Button_AyarlarKaydet", 80, 212, 125, 31);
    // Both this divider and Memo1 end at 245, from 32 + 213 and 36 + 209.
    row("GroupBox_Ayirac", 264, 32, 6, 213);
    row("Memo1", 282, 36, 731, 209);
}

// The shared window is not shown, so these rectangles must already be set when the constructor
// returns; a layout that settles only on the first show would fail here.
void tst_MainWindow::controlsSitWhereDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);

    QWidget* widget = m_window->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
}

void tst_MainWindow::listColumns()
{
    QTreeWidget* list = m_window->ListView_BeyannameListesi;
    const QStringList captions = {QStringLiteral("Sıra No"),
                                  QStringLiteral("B. İndir"),
                                  QStringLiteral("T. İndir"),
                                  QStringLiteral("Ad Soyad / Unvan (*)"),
                                  QStringLiteral("Durumu"),
                                  QStringLiteral("Türü "),
                                  QStringLiteral("Dönemi "),
                                  QStringLiteral("V. No / TC No"),
                                  QStringLiteral(" V. Dairesi / M. Müd.")};
    QCOMPARE(list->columnCount(), captions.size());
    for (int column = 0; column < captions.size(); ++column)
        QCOMPARE(list->headerItem()->text(column), captions.at(column));

    // Holds one entry per caption, since the loop below is bounded by the number of captions. The
    // -1 marks column 3, which takes the space left over and has no fixed width to compare; the
    // other eight add up to 622 pixels.
    const int widths[] = {50, 50, 50, -1, 70, 55, 110, 90, 147};
    for (int column = 0; column < captions.size(); ++column) {
        if (widths[column] > 0)
            QCOMPARE(list->columnWidth(column), widths[column]);
    }
    QCOMPARE(list->header()->sectionResizeMode(3), QHeaderView::Stretch);
}

void tst_MainWindow::listBehaviour()
{
    QTreeWidget* list = m_window->ListView_BeyannameListesi;
    QVERIFY(!list->rootIsDecorated());
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(list->frameShape(), QFrame::NoFrame);
    // With this policy the list emits a signal for a right click instead of opening a menu itself,
    // so the window decides what to show.
    QCOMPARE(list->contextMenuPolicy(), Qt::CustomContextMenu);
    const QPalette palette = list->palette();
    // Equal colours keep selected rows looking the same when the window loses the focus.
    QCOMPARE(palette.color(QPalette::Inactive, QPalette::Highlight),
             palette.color(QPalette::Active, QPalette::Highlight));
}

// The five top entries are three submenus at 0, 2 and 4 with separators at 1 and 3, which is why
// the loop below reads index * 2. Each submenu repeats the pattern: an action, a separator, an
// action.
void tst_MainWindow::contextMenu()
{
    QMenu* menu = m_window->PopupMenu_YuklemeIslemleri_BeyannameListesi;
    const QList<QAction*> top = menu->actions();
    QCOMPARE(top.size(), 5);
    QVERIFY(top.at(1)->isSeparator());
    QVERIFY(top.at(3)->isSeparator());

    struct Submenu
    {
        QString caption;
        QStringList items;
        // Compared as pointers, because the captions alone cannot tell the submenus apart:
        // "İndir." and "İndirme." appear in two of them. Swapping ndir1 and ndir2 would pass the
        // text checks and fail this one.
        QList<QAction*> actions;
        bool imagesOnItems;
    };
    const QList<Submenu> expected = {
        {QStringLiteral("Beyanname 'leri"),
         {QStringLiteral("İndir."), QStringLiteral("İndirme.")},
         {m_window->ndir1, m_window->ndirme1},
         true},
        {QStringLiteral("Tahakkuk 'ları"),
         {QStringLiteral("İndir."), QStringLiteral("İndirme.")},
         {m_window->ndir2, m_window->ndirme2},
         true},
        {QStringLiteral("Tüm Liste 'yi"),
         {QStringLiteral("Panoya Kopyala."), QStringLiteral("Excel Formatinda Kaydet.")},
         {m_window->PanoyaKopyala1, m_window->ExcelDosyasolarakKaydet1},
         false},
    };
    for (int index = 0; index < expected.size(); ++index) {
        const Submenu& want = expected.at(index);
        QAction* entry = top.at(index * 2);
        QCOMPARE(entry->text(), want.caption);
        QVERIFY(!entry->icon().isNull());
        QVERIFY(entry->menu());
        const QList<QAction*> items = entry->menu()->actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0), want.actions.at(0));
        QVERIFY(items.at(1)->isSeparator());
        QCOMPARE(items.at(2), want.actions.at(1));
        QCOMPARE(items.at(0)->text(), want.items.at(0));
        QCOMPARE(items.at(2)->text(), want.items.at(1));
        // Works in both directions: with imagesOnItems false an icon on the item is a failure, not
        // just ignored.
        QCOMPARE(!items.at(0)->icon().isNull(), want.imagesOnItems);
        QCOMPARE(!items.at(2)->icon().isNull(), want.imagesOnItems);
    }
}

void tst_MainWindow::imageListsAndTimer()
{
    QCOMPARE(m_window->ImageList_WebBrowser.size(), 8);
    QCOMPARE(m_window->ImageList_YuklemeIslemleri.size(), 3);
    // An icon made from a file name that cannot be loaded is still not null, so the loop asks each
    // of the 8 + 3 icons for a real pixmap.
    for (const QIcon& image : m_window->ImageList_WebBrowser + m_window->ImageList_YuklemeIslemleri)
        QVERIFY(!image.pixmap(16, 16).isNull());
    QVERIFY(!m_window->windowIcon().isNull());

    // Before the first show the timer is set up but not running.
    QVERIFY(!m_window->Timer_BeyannameController.isActive());
    QCOMPARE(m_window->Timer_BeyannameController.interval(), 1000);
}

void tst_MainWindow::memoNote()
{
    QPlainTextEdit* memo = m_window->Memo1;
    const QStringList lines = {QStringLiteral("Not: "), QString(),
                               QStringLiteral("- Bilgileriniz program klasöründe şifrelenerek kayıt edilmektedir. "),
                               QString(),
                               QStringLiteral("- Programımız, kullanıcılarımıza ait hiç bir bilgiyi almamaktadır.")};
    // Five lines, two of them empty. The blanks at the end of "Not: " and of the third line count,
    // since the split keeps them.
    QCOMPARE(memo->toPlainText().split(u'\n'), lines);
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Style settings are applied when a widget is polished, normally on its first show. This
    // window is not shown, so without this call the colour and font below could still be the
    // defaults.
    memo->ensurePolished();
    QCOMPARE(memo->palette().color(QPalette::Text), QColor(Qt::red));
    // pixelSize() gives -1 for a font set in points, so this also fixes the unit.
    QCOMPARE(memo->font().pixelSize(), 19);
    QCOMPARE(memo->font().family(), QStringLiteral("Tahoma"));
}

void tst_MainWindow::startState()
{
    // Before the window is shown: the layout as designed.
    QCOMPARE(m_window->PageControl->currentWidget(), m_window->Tab_OturumKurtar);
    // isHidden() tells whether the control itself was hidden. isVisible() would be false for all
    // controls here because the window around them is not shown, so it could not tell an open
    // panel from a closed one.
    QVERIFY(!m_window->Panel_YuklemeIslemleri->isHidden());
    QVERIFY(m_window->Image_YuklemeIslemleri_PaneliAc->isHidden());
    QVERIFY(m_window->Panel_WebBrowserPopup_AltKontroller->isHidden());
    QVERIFY(!m_window->Button_BeyannameTahakkukYukle->isEnabled());
    QVERIFY(m_window->ProgressBar_YuklemeDurumu->isHidden());
    QVERIFY(m_window->Chromium_TabOturumKurtar->isHidden());
    QVERIFY(!m_window->Button_WebBrowserSecureState->isEnabled());
    QVERIFY(!m_window->Button_WebBrowserPopupSecureState->isEnabled());
    QVERIFY(m_window->Edit_DepolamaKonumu->isReadOnly());
    QCOMPARE(m_window->Edit_eBeyannameParola->echoMode(), QLineEdit::Password);
    QCOMPARE(m_window->Edit_eBeyannameSifre->echoMode(), QLineEdit::Password);
    QCOMPARE(m_window->Edit_eBeyannameKullaniciKodu->echoMode(), QLineEdit::Normal);
    QVERIFY(!m_window->CheckBox_TopluSecme_Beyanname->isChecked());
    QVERIFY(!m_window->CheckBox_TopluSecme_Tahakkuk->isChecked());
    QListWidget* states = m_window->CheckListBox_BeyannameDurumListesi;
    // The list sorts itself, so the indexes below follow the alphabet and not the order in which
    // the entries were added.
    QVERIFY(states->isSortingEnabled());
    QCOMPARE(states->count(), 2);
    QCOMPARE(states->item(0)->text(), QStringLiteral("Iptal"));
    QCOMPARE(states->item(1)->text(), QStringLiteral("Onaylandı"));
    QCOMPARE(states->item(0)->checkState(), Qt::Unchecked);
    QCOMPARE(m_window->State().AppClosing, false);
    QCOMPARE(m_window->State().RemoteSettingsStarted, false);
}

void tst_MainWindow::windowCanBeResizedButNotMaximised()
{
    const Qt::WindowFlags flags = m_window->windowFlags();
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    // Equal limits would fix the size, so a difference is what leaves the window resizable.
    QVERIFY(m_window->minimumSize() != m_window->maximumSize());
    QCOMPARE(m_window->size(), QSize(1042, 772));
    QCOMPARE(m_window->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(m_window->font().pixelSize(), 11);
}

void tst_MainWindow::addressBoxesAndMemoStretch()
{
    const std::unique_ptr<TMain> window = makeWindow();
    struct Case
    {
        QWidget* page;
        QWidget* control;
    };
    const QList<Case> cases = {{window->TabSheet_WebBrowser, window->Edit_WebBrowserURL},
                               {window->TabSheet_WebBrowserPopup, window->Edit_WebBrowserPopupURL},
                               {window->TabSheet_Ayarlar, window->Memo1}};
    for (const Case& current : cases) {
        showOnPage(window.get(), current.page);
        // QRect::right() is x + width - 1, so the gap is one more than the free pixels, but
        // equally so before and after. With a page of 1000 and a control from 100 to 899 the gap
        // is 101; at 1200 the control must reach 1099 to keep it.
        const int rightGap = current.page->width() - current.control->geometry().right();
        const int width = current.control->width();
        window->resize(window->width() + 200, window->height());
        // The new size reaches the control through events, so the comparison is repeated until it
        // holds or times out.
        QTRY_COMPARE(current.control->width(), width + 200);
        QCOMPARE(current.page->width() - current.control->geometry().right(), rightGap);
        // Back to the old size, so the next page starts from the same width and shrinking is
        // checked as well.
        window->resize(window->width() - 200, window->height());
        QTRY_COMPARE(current.control->width(), width);
    }
}

void tst_MainWindow::showPreparesTheWindow()
{
    const std::unique_ptr<TMain> window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QCOMPARE(window->windowTitle(), QStringLiteral("Kandil v1.4"));
    QTabWidget* pages = window->PageControl;
    // The designed front page is Tab_OturumKurtar, as startState() checks; the first show moves to
    // the browser page.
    QCOMPARE(pages->currentWidget(), window->TabSheet_WebBrowser);
    QVERIFY(!pages->isTabVisible(pages->indexOf(window->TabSheet_WebBrowserDownload)));
    QVERIFY(!pages->isTabVisible(pages->indexOf(window->TabSheet_YuklemeIslemleri)));
    QVERIFY(!pages->isTabVisible(pages->indexOf(window->TabSheet_WebBrowserPopup)));
    QVERIFY(pages->isTabVisible(pages->indexOf(window->Tab_OturumKurtar)));
    QVERIFY(window->ActivityIndicator_TabOturumKurtar->isHidden());
    QVERIFY(!window->ActivityIndicator_TabOturumKurtar->isAnimating());
    // The box shows the $YIL part as it stands, without replacing it, and with the separators of
    // the platform.
    const QString storage =
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + u'/' + QStringLiteral("Veri/$YIL/"));
    QCOMPARE(window->Edit_DepolamaKonumu->text(), storage);
    // The host comes from portalHost as makeWindow() set it; scheme and page name are added by the
    // window.
    QCOMPARE(window->WebBrowser->url(), QUrl(QStringLiteral("https://127.0.0.1:1/index.html")));
    QVERIFY(window->State().RemoteSettingsStarted);
    QVERIFY(m_messages.isEmpty());
}

void tst_MainWindow::reopeningThePanelShowsTheSavePage_data()
{
    QTest::addColumn<int>("frontPage");
    QTest::newRow("save page in front") << 0;
    QTest::newRow("bulk marking page in front") << 1;
}

// Closes and reopens the side panel by clicking the two picture labels. Starting from page 1 shows
// that reopening really switches to the save page; starting from page 0 shows that it stays there.
void tst_MainWindow::reopeningThePanelShowsTheSavePage()
{
    const std::unique_ptr<TMain> window = makeWindow();
    QFETCH(int, frontPage);

    showOnPage(window.get(), window->TabSheet_YuklemeIslemleri);
    window->PageControl2->setCurrentIndex(frontPage);
    const int listWidth = window->ListView_BeyannameListesi->width();

    QTest::mouseClick(window->Image_YuklemeIslemleri_PaneliKapat, Qt::LeftButton);
    QVERIFY(window->Panel_YuklemeIslemleri->isHidden());
    QVERIFY(window->Image_YuklemeIslemleri_PaneliAc->isVisible());
    // Closing the panel must give its space to the list. The layout follows after the click, so
    // the check waits for it.
    QTRY_VERIFY(window->ListView_BeyannameListesi->width() > listWidth);

    QTest::mouseClick(window->Image_YuklemeIslemleri_PaneliAc, Qt::LeftButton);
    QVERIFY(window->Panel_YuklemeIslemleri->isVisible());
    QVERIFY(window->Image_YuklemeIslemleri_PaneliAc->isHidden());
    QCOMPARE(window->PageControl2->currentWidget(), window->TabSheet_YuklemeIslemleri_Kaydet);
    QCOMPARE(window->PageControl2->tabText(window->PageControl2->currentIndex()), QStringLiteral("Yükleme."));
    // The list returns to exactly its first width, so the panel takes the same space as before.
    QTRY_COMPARE(window->ListView_BeyannameListesi->width(), listWidth);
}

void tst_MainWindow::helpButtonsExplainTheUserCode_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("page");
    QTest::newRow("session rescue page") << QStringLiteral("Button2") << QStringLiteral("Tab_OturumKurtar");
    QTest::newRow("settings page") << QStringLiteral("Button6") << QStringLiteral("TabSheet_Ayarlar");
}

void tst_MainWindow::helpButtonsExplainTheUserCode()
{
    const std::unique_ptr<TMain> window = makeWindow();
    QFETCH(QString, button);
    QFETCH(QString, page);

    // The click needs a visible button, so the page holding it is brought to the front first.
    showOnPage(window.get(), window->findChild<QWidget*>(page));
    QTest::mouseClick(window->findChild<QPushButton*>(button), Qt::LeftButton);
    // Comparing the whole list demands exactly one message per click, with the same text for both
    // buttons. The two \r in a row are part of the text and set the second sentence apart.
    QCOMPARE(m_messages,
             QStringList{QStringLiteral("Açık kalan oturumların otomatik kapatılabilmesi için bu alanın girilmiş "
                                        "olması gerekmektedir.\r\rOturum kapatma işlevi, internet ip adresiniz "
                                        "değişmediyse başarılı olur.")});
}

void tst_MainWindow::hiddenPagesAreNeverReached_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QStringList>("pages"); // the page in front after each step, from "Oturum Kurtar"
    // At start only "E-Beyanname", "Oturum Kurtar", "Ayarlar" and "İletişim" are shown.
    QTest::newRow("Right on the tab bar, stopping at the end")
        << u"right"_s << QStringList{u"Ayarlar"_s, u"İletişim"_s, u"İletişim"_s};
    QTest::newRow("Left on the tab bar, past the three hidden pages")
        << u"left"_s << QStringList{u"E-Beyanname"_s, u"E-Beyanname"_s, u"E-Beyanname"_s};
    QTest::newRow("the wheel on the tab bar")
        << u"wheel"_s << QStringList{u"E-Beyanname"_s, u"E-Beyanname"_s, u"E-Beyanname"_s};
    QTest::newRow("Ctrl+Tab round the end")
        << u"ctrl+tab"_s << QStringList{u"Ayarlar"_s, u"İletişim"_s, u"E-Beyanname"_s, u"Oturum Kurtar"_s};
    QTest::newRow("Ctrl+Shift+Tab round the start")
        << u"ctrl+shift+tab"_s << QStringList{u"E-Beyanname"_s, u"İletişim"_s, u"Ayarlar"_s};
}

void tst_MainWindow::hiddenPagesAreNeverReached()
{
    QFETCH(QString, way);
    QFETCH(QStringList, pages);
    const std::unique_ptr<TMain> window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTabWidget* tabs = window->PageControl;
    tabs->setCurrentWidget(window->Tab_OturumKurtar);
    QTabBar* bar = tabs->tabBar();
    bar->setFocus();
    QStringList seen;
    for (int step = 0; step < pages.size(); ++step) {
        if (way == u"right"_s || way == u"left"_s) {
            QTest::keyClick(bar, way == u"right"_s ? Qt::Key_Right : Qt::Key_Left);
        } else if (way == u"wheel"_s) {
            QWheelEvent wheel(QPointF(5, 5), bar->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(bar, &wheel);
        } else {
            const bool back = way == u"ctrl+shift+tab"_s;
            QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                            back ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        }
        seen << tabs->tabText(tabs->currentIndex());
        QVERIFY(tabs->isTabVisible(tabs->currentIndex()));
    }
    QCOMPARE(seen, pages);
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
