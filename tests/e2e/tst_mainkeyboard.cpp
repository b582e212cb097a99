#include "AyarlarTable.h"
#include "BrowserDocument.h"
#include "DemoMainWindow.h"
#include "ExDB.h"
#include "ListViewRows.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

// Presses the key on the control that has the focus, from inside an event loop's exec(), where a
// user's keys arrive: under the test function's own loop the browser engine holds the portal's new
// windows back.
bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    bool returned = false;
    QTimer::singleShot(0, qApp, [&] {
        QWidget* target = QApplication::activePopupWidget();
        if (!target)
            target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        returned = true;
    });
    return waitUntil([&] { return returned; }, 120000);
}

// Waits until the condition holds once; the page's answers may change right after, while the test
// goes on with what it saw.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 60000)
{
    bool held = condition();
    if (held)
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!held && condition()) {
            held = true;
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(10);
    loop.exec();
    return held;
}

bool type(const QString& text)
{
    for (const QChar c : text) {
        bool returned = false;
        QTimer::singleShot(0, qApp, [&] {
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
            returned = true;
        });
        if (!waitUntil([&] { return returned; }))
            return false;
    }
    return true;
}

} // namespace

// The main task with the keyboard alone, on the real main window against the demo portal: the login
// typed into the portal's page, the list opened from the portal's links and loaded with the button
// the keyboard reaches with F6, marks changed with Space and with the list's menu on Shift+F10, the
// run started with Space, the settings saved; no hidden page ever comes to the front.
class tst_MainKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void theMainTaskWithKeysAlone();

private:
    // The value of an expression in the pop-up page; empty when it cannot be had.
    QString popupValue(const QString& expression) const
    {
        return BrowserDocument::evaluate(
                   m_rig->window->WebBrowserPopup->page(),
                   u"(function () { try { return String(%1); } catch (e) { return ''; } })()"_s.arg(expression), false)
            .value_or(QVariant())
            .toString();
    }
    QString activeElement(const QString& property) const { return popupValue(u"document.activeElement."_s + property); }
    // Where the keyboard is: the control with the focus, the page in front, the list's cell and the
    // element of the pop-up page; each key press of the walk below changes it.
    QString where() const
    {
        const TMain& window = *m_rig->window;
        const QWidget* focus = QApplication::focusWidget();
        return (focus ? focus->objectName() + QString::number(quintptr(focus)) : QString()) + u'|' +
               QString::number(window.PageControl->currentIndex()) + u'|' +
               QString::number(window.ListView_BeyannameListesi->currentColumn()) + u'|' +
               activeElement(u"outerHTML"_s).left(200);
    }
    // Presses the key (Tab unless told) until the predicate holds, each time waiting for the press to
    // take effect; false when it did not hold within the presses.
    bool pressUntil(const std::function<bool()>& reached, int key = Qt::Key_Tab, int presses = 20,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        for (int i = 0; i < presses && !reached(); ++i) {
            const QString before = where();
            if (!press(key, modifiers) || !waitFor([&] { return where() != before; }))
                return false;
        }
        return reached();
    }
    // Tabs to the login form's field, types the text and waits until the field holds all of it: the
    // page takes keys in its own time, and the form is sent with what the fields hold.
    bool typeInto(const QString& field, const QString& text)
    {
        return pressUntil([&] { return activeElement(u"id"_s) == field; }) && type(text) &&
               waitFor([&] { return activeElement(u"value"_s) == text; });
    }
    bool focusIn(const QWidget* widget) const
    {
        const QWidget* focus = QApplication::focusWidget();
        return focus && (focus == widget || widget->isAncestorOf(focus));
    }

    std::unique_ptr<DemoMainWindow> m_rig;
};

void tst_MainKeyboard::theMainTaskWithKeysAlone()
{
    DemoPortalOptions options = DemoPortalOptions::demoAccount();
    options.rows = 7;
    options.pageSize = 4;
    m_rig = std::make_unique<DemoMainWindow>(options);
    m_rig->secretsInFile = true;
    QVERIFY(m_rig->start());
    TMain& window = *m_rig->window;
    bool restarted = false;
    window.SetRestartRoutine([&restarted] { restarted = true; });
    window.Edit_DepolamaKonumu->setText(m_rig->dir.filePath(u"Belgeler/"_s));
    QTabWidget* pages = window.PageControl;
    QStringList hiddenInFront;
    connect(pages, &QTabWidget::currentChanged, this, [&](int index) {
        if (!pages->isTabVisible(index))
            hiddenInFront << pages->tabText(index);
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // The portal's login window comes in the pop-up page; F6 leads into it, Tab through its form.
    const auto popupPath = [&window] { return window.WebBrowserPopup->page()->url().path(); };
    QVERIFY(waitFor(
        [&] {
            return popupPath() == u"/giris.html"_s && !popupValue(u"document.getElementById('girisForm')"_s).isEmpty();
        },
        60000));
    QCOMPARE(pages->currentWidget(), window.TabSheet_WebBrowserPopup);
    QVERIFY(pressUntil([&] { return focusIn(window.WebBrowserPopup); }, Qt::Key_F6, 4));
    QVERIFY(typeInto(u"username"_s, options.userCode));
    QVERIFY(typeInto(u"password2"_s, options.password));
    QVERIFY(typeInto(u"password1"_s, options.pin));
    QVERIFY(pressUntil([&] { return activeElement(u"id"_s) == u"girisButton"_s; }));
    QVERIFY(press(Qt::Key_Space));
    QVERIFY2(waitFor([&] { return !window.State().SessionToken.isEmpty(); }),
             qPrintable(u"the portal said: "_s + popupValue(u"document.getElementById('mesaj').textContent"_s)));

    // The portal's declaration list, by its link in the work area.
    const QString listLink = u"/liste?tur=beyanname&"_s;
    QVERIFY(waitFor([&] { return popupPath() == u"/dispatch"_s && !window.WebBrowserPopup->page()->isLoading(); }));
    QVERIFY(pressUntil([&] { return activeElement(u"href"_s).contains(listLink); }));
    QVERIFY(press(Qt::Key_Return));
    QVERIFY(waitFor([&] { return window.Button_BeyannameTahakkukYukle->isEnabled(); }));

    // F6 out of the page to the load button, Space to load.
    QVERIFY(pressUntil([&] { return window.Button_BeyannameTahakkukYukle->hasFocus(); }, Qt::Key_F6, 4));
    QVERIFY(press(Qt::Key_Space));
    QTreeWidget* list = window.ListView_BeyannameListesi;
    QVERIFY(waitFor([&] { return list->topLevelItemCount() > 0 && !window.State().ListLoadInProgress; }));
    QCOMPARE(pages->currentWidget(), window.TabSheet_YuklemeIslemleri);
    QVERIFY(list->hasFocus());
    const int rows = list->topLevelItemCount();
    QCOMPARE(window.Label_YuklemeIslemleriListeBilgisi->text(),
             u"Portal 7 satır gösterdi; %1 onaylı beyanname listelendi."_s.arg(rows));

    // Space on the first row takes both its marks back; on the second row's "T. İndir" only that one.
    QVERIFY(press(Qt::Key_Space));
    QCOMPARE(list->topLevelItem(0)->text(ColBIndir), u"Hayır"_s);
    QCOMPARE(list->topLevelItem(0)->text(ColTIndir), u"Hayır"_s);
    QVERIFY(press(Qt::Key_Down));
    QVERIFY(pressUntil([&] { return list->currentColumn() == ColTIndir; }, Qt::Key_Right, 4));
    QVERIFY(press(Qt::Key_Space));
    QCOMPARE(list->topLevelItem(1)->text(ColBIndir), u"Evet"_s);
    QCOMPARE(list->topLevelItem(1)->text(ColTIndir), u"Hayır"_s);
    // Shift+F10 on the first row: "Beyanname 'leri" / "İndir." gives its declaration back.
    QVERIFY(press(Qt::Key_Up));
    QVERIFY(press(Qt::Key_F10, Qt::ShiftModifier));
    QVERIFY(waitFor(
        [&] { return QApplication::activePopupWidget() == window.PopupMenu_YuklemeIslemleri_BeyannameListesi; }));
    QVERIFY(press(Qt::Key_Down));
    QVERIFY(press(Qt::Key_Right));
    QVERIFY(waitFor(
        [&] { return QApplication::activePopupWidget() != window.PopupMenu_YuklemeIslemleri_BeyannameListesi; }));
    QVERIFY(press(Qt::Key_Return));
    QVERIFY(waitFor([&] { return !QApplication::activePopupWidget(); }));
    QCOMPARE(list->topLevelItem(0)->text(ColBIndir), u"Evet"_s);
    QCOMPARE(list->topLevelItem(0)->text(ColTIndir), u"Hayır"_s);
    QVERIFY(list->hasFocus());

    // Tab to "Dosyaları Indir.", Space: the run, its summary, and the focus back on the button.
    QVERIFY(pressUntil([&] { return window.Button_YuklemeIslemleriDosyalariIndir->hasFocus(); }));
    QVERIFY(press(Qt::Key_Space));
    QVERIFY(waitFor([&] { return !m_rig->messages.messages.isEmpty(); }));
    const int documents = 2 * rows - 2;
    QCOMPARE(m_rig->messages.messages,
             QStringList{u"İndirme bitti. İndirilen: %1, atlanan: 0, başarısız: 0."_s.arg(documents)});
    QVERIFY(window.Button_YuklemeIslemleriDosyalariIndir->hasFocus());

    // The tab bar's arrows and Ctrl+Tab pass the hidden download page; the settings saved with Space.
    QVERIFY(pressUntil([&] { return pages->tabBar()->hasFocus(); }, Qt::Key_F6, 4));
    QStringList visited;
    for (const int key : {Qt::Key_Left, Qt::Key_Left, Qt::Key_Right, Qt::Key_Right}) {
        QVERIFY(press(key));
        visited << pages->tabText(pages->currentIndex());
    }
    // The main portal page is hidden while the pop-up page holds the portal: the arrows stop there.
    QCOMPARE(visited, (QStringList{u"E-Beyanname [Popup]"_s, u"E-Beyanname [Popup]"_s, u"Yükleme İşlemleri"_s,
                                   u"Oturum Kurtar"_s}));
    QVERIFY(pressUntil([&] { return pages->currentWidget() == window.TabSheet_Ayarlar; }, Qt::Key_Tab, 7,
                       Qt::ControlModifier));
    QVERIFY(pressUntil([&] { return window.Edit_eBeyannameKullaniciKodu->hasFocus(); }));
    QVERIFY(type(options.userCode));
    QVERIFY(pressUntil([&] { return window.Edit_eBeyannameParola->hasFocus(); }));
    QVERIFY(type(options.password));
    QVERIFY(pressUntil([&] { return window.Edit_eBeyannameSifre->hasFocus(); }));
    QVERIFY(type(options.pin));
    QVERIFY(pressUntil([&] { return window.Button_AyarlarKaydet->hasFocus(); }));
    QVERIFY(press(Qt::Key_Space));
    QVERIFY(waitFor([&] { return restarted; }));
    QCOMPARE(AyarlarTable(*window.State().SettingsDb).Read(AyarlarTable::KullaniciKodu), options.userCode);

    QCOMPARE(hiddenInFront, QStringList{});
    QVERIFY(!pages->isTabVisible(pages->indexOf(window.TabSheet_WebBrowserDownload)));
}

QTEST_MAIN(tst_MainKeyboard)
#include "tst_mainkeyboard.moc"
