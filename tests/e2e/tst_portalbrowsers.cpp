#include "ActivityIndicator.h"
#include "AppState.h"
#include "BrowserDocument.h"
#include "DemoPortal.h"
#include "InstallSettings.h"
#include "Pacing.h"
#include "PortalBrowsers.h"
#include "PortalPage.h"
#include "RecordingMessages.h"
#include "WaitUntil.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const DemoPortalOptions demoAccount = DemoPortalOptions::demoAccount();
const QString demoUser = demoAccount.userCode;

// The main window's portal controls, laid out as plainly as the test needs.
struct Window
{
    QWidget window;
    PortalWidgets widgets;
    QTimer timer;
    QHash<QToolButton*, int> images;

    Window()
    {
        auto* layout = new QVBoxLayout(&window);
        auto* pages = new QTabWidget;
        layout->addWidget(pages);
        widgets.PageControl = pages;
        const auto tab = [pages](const QString& caption, QWebEngineView** view) {
            auto* page = new QWidget;
            auto* pageLayout = new QVBoxLayout(page);
            if (view) {
                *view = new QWebEngineView;
                pageLayout->addWidget(*view);
            }
            pages->addTab(page, caption);
            return page;
        };
        widgets.TabSheet_WebBrowser = tab(u"E-Beyanname"_s, &widgets.WebBrowser);
        widgets.TabSheet_WebBrowserPopup = tab(u"E-Beyanname [Popup]"_s, &widgets.WebBrowserPopup);
        tab(u"E-Beyanname [Download]"_s, &widgets.WebBrowser2);
        widgets.TabSheet_YuklemeIslemleri = tab(u"Yükleme İşlemleri"_s, nullptr);
        const auto button = [layout] {
            auto* b = new QToolButton;
            layout->addWidget(b);
            return b;
        };
        const auto edit = [layout](const QString& text = {}) {
            auto* e = new QLineEdit(text);
            layout->addWidget(e);
            return e;
        };
        widgets.Button_WebBrowserBack = button();
        widgets.Button_WebBrowserNext = button();
        widgets.Button_WebBrowserReload = button();
        widgets.Button_WebBrowserSecureState = button();
        widgets.Edit_WebBrowserURL = edit(u" about:blank"_s);
        widgets.Button_WebbrowserPopupBack = button();
        widgets.Button_WebbrowserPopupNext = button();
        widgets.Button_WebbrowserPopupReload = button();
        widgets.Button_WebBrowserPopupSecureState = button();
        widgets.Edit_WebBrowserPopupURL = edit(u" about:blank"_s);
        widgets.ListView_BeyannameListesi = new QTreeWidget;
        layout->addWidget(widgets.ListView_BeyannameListesi);
        widgets.Timer_BeyannameController = &timer;
        widgets.Edit_eBeyannameKullaniciKodu = edit(u" "_s + demoUser + u" "_s);
        widgets.Edit_eBeyannameParola = edit(demoAccount.password + u" "_s);
        widgets.Edit_eBeyannameSifre = edit(u" "_s + demoAccount.pin);
        widgets.Edit_TabOturumKurtar_KullaniciKodu = edit();
        widgets.Button_TabOturumKutar_OturumuKurtar = new QPushButton(u"Oturumu Kurtar"_s);
        layout->addWidget(widgets.Button_TabOturumKutar_OturumuKurtar);
        widgets.ActivityIndicator_TabOturumKurtar = new ActivityIndicator;
        layout->addWidget(widgets.ActivityIndicator_TabOturumKurtar);
        widgets.SetButtonImage = [this](QToolButton* b, int image) { images[b] = image; };
        pages->setTabVisible(pages->indexOf(widgets.TabSheet_WebBrowserPopup), false);
        pages->setTabVisible(pages->indexOf(widgets.TabSheet_YuklemeIslemleri), false);
        widgets.ActivityIndicator_TabOturumKurtar->hide();
        window.show();
    }

    bool tabVisible(QWidget* page) const
    {
        return widgets.PageControl->isTabVisible(widgets.PageControl->indexOf(page));
    }
};

} // namespace

// The portal pages of the main window against the demo portal: the login window, the form, the
// token, the session close on the main page's new window, the portal closing its window, the
// "Oturum Kurtar" button and the address fields.
class tst_PortalBrowsers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void loginAndPortalClosedWindow_data();
    void loginAndPortalClosedWindow();
    void oturumKurtarButton_data();
    void oturumKurtarButton();
    void enterInAddressFieldNavigates();
    void engineHeldByHandlerGivesEmptyAnswers();

private:
    void logIn();

    QTemporaryDir m_dir;
    std::unique_ptr<DemoPortal> m_portal;
    InstallSettings m_settings;
    AppState m_state;
    std::unique_ptr<Window> m_window;
    PortalBrowsers* m_browsers = nullptr;
    int m_restarts = 0;
    RecordingMessages m_boxes;
    QStringList& m_messages = m_boxes.messages;
    const Pacing m_pacing = briefPacing();
};

void tst_PortalBrowsers::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_portal = std::make_unique<DemoPortal>(demoAccount);
    m_settings.extraCaFile = m_dir.filePath(u"ca.pem"_s);
    QVERIFY(m_portal->writeCaPem(m_settings.extraCaFile));
    QVERIFY(m_portal->start());
    m_settings.portalHost = m_portal->host();
}

void tst_PortalBrowsers::cleanupTestCase()
{
    m_portal.reset();
}

void tst_PortalBrowsers::init()
{
    m_state.SessionToken.clear();
    m_state.AppClosing = false;
    m_restarts = 0;
    m_boxes.clear();
    m_window = std::make_unique<Window>();
    m_browsers = new PortalBrowsers(m_window->widgets, m_state, m_settings, m_boxes, m_pacing, &m_window->window);
    m_browsers->SetRestart([this] { ++m_restarts; });
    m_portal->server().clearReceivedRequests();
}

void tst_PortalBrowsers::cleanup()
{
    // The views take their pages along, then the profile goes with its owner.
    delete m_window->widgets.WebBrowser;
    delete m_window->widgets.WebBrowserPopup;
    delete m_window->widgets.WebBrowser2;
    m_window.reset();
}

void tst_PortalBrowsers::logIn()
{
    const PortalWidgets& w = m_window->widgets;
    new QTreeWidgetItem(w.ListView_BeyannameListesi, {u"1"_s});
    w.WebBrowser->setUrl(QUrl(m_browsers->Addresses().StartPage()));

    const auto popupValue = [this](const char* id) {
        return BrowserDocument::evaluate(
                   m_browsers->PopupPage(),
                   u"document.getElementById('%1') ? document.getElementById('%1').value : ''"_s.arg(QLatin1String(id)),
                   false)
            .value_or(QVariant())
            .toString();
    };
    QVERIFY(waitUntil([&] { return popupValue("password1") == demoAccount.pin; }));
    QCOMPARE(popupValue("username"), demoUser);
    QCOMPARE(popupValue("password2"), demoAccount.password);

    // The main page's new window: pages switched, timer on, list cleared, the session close sent.
    QVERIFY(waitUntil([&] { return w.ListView_BeyannameListesi->topLevelItemCount() == 0; }));
    QCOMPARE(w.PageControl->currentWidget(), w.TabSheet_WebBrowserPopup);
    QVERIFY(!m_window->tabVisible(w.TabSheet_WebBrowser));
    QVERIFY(w.Timer_BeyannameController->isActive());
    QVERIFY(waitUntil([&] { return !m_portal->server().receivedRequests(u"/eyeks?"_s).isEmpty(); }));
    const ReceivedRequest close = m_portal->server().receivedRequests(u"/eyeks?"_s).first();
    const QString address = m_browsers->Addresses().LogoutAddress(demoUser);
    QCOMPARE(close.target, address.mid(address.indexOf(u"/eyeks"_s)));
    QCOMPARE(u"User-Agent: "_s + close.header(u"User-Agent"_s), u"User-Agent: User-Agent: Mozilla/4.0"_s);

    // The user submits the form.
    BrowserDocument::EBeyanname_ControlClick(m_browsers->PopupPage(), u"Giriş"_s, m_pacing);
    QVERIFY(waitUntil([&] { return !m_state.SessionToken.isEmpty(); }));
    QVERIFY2(m_state.SessionToken.endsWith(u"&lang=tr"_s), qPrintable(m_state.SessionToken));
    QVERIFY(w.Edit_WebBrowserPopupURL->text().startsWith(u" https://"_s + m_portal->host() + u"/dispatch?"_s));
    QCOMPARE(m_window->images.value(w.Button_WebBrowserPopupSecureState), 7);
    QVERIFY(waitUntil([&] {
        return m_browsers->PopupPage()->url().path() == u"/dispatch"_s && !m_browsers->PopupPage()->isLoading();
    }));
}

void tst_PortalBrowsers::loginAndPortalClosedWindow_data()
{
    QTest::addColumn<bool>("closing");
    QTest::addColumn<int>("restarts");
    QTest::newRow("portal closes its window: restart") << false << 1;
    QTest::newRow("closing the main window: no restart") << true << 0;
}

void tst_PortalBrowsers::loginAndPortalClosedWindow()
{
    QFETCH(bool, closing);
    QFETCH(int, restarts);
    logIn();
    if (QTest::currentTestFailed())
        return;
    const PortalWidgets& w = m_window->widgets;
    m_state.StoredListHtml = u"<HTML></HTML>"_s;
    m_state.AppClosing = closing;
    m_portal->server().clearReceivedRequests();

    m_browsers->EBeyanname_Logout();
    QVERIFY(waitUntil([&] { return m_state.SessionToken.isEmpty(); }));
    QCOMPARE(m_portal->server().receivedRequests(u"/eyeks?"_s).size(), 1);
    QCOMPARE(m_restarts, restarts);
    QVERIFY(m_state.StoredListHtml.isEmpty());
    QCOMPARE(w.PageControl->currentWidget(), w.TabSheet_WebBrowser);
    QVERIFY(!m_window->tabVisible(w.TabSheet_WebBrowserPopup));
    QVERIFY(!m_window->tabVisible(w.TabSheet_YuklemeIslemleri));
    QVERIFY(!w.Timer_BeyannameController->isActive());
    QVERIFY(waitUntil([&] { return m_browsers->PopupPage()->url() == QUrl(u"about:blank"_s); }));
    QVERIFY(m_messages.isEmpty());
}

void tst_PortalBrowsers::oturumKurtarButton_data()
{
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("requests");
    QTest::newRow("no user code") << u"   "_s << u"Kullanıcı Kodu Girilmemiş."_s << 0;
    QTest::newRow("user code") << u" 22222222222 "_s << u"Oturum kapatma işlemi tamamlandı."_s << 1;
}

void tst_PortalBrowsers::oturumKurtarButton()
{
    QFETCH(QString, userCode);
    QFETCH(QString, message);
    QFETCH(int, requests);
    const PortalWidgets& w = m_window->widgets;
    w.Edit_TabOturumKurtar_KullaniciKodu->setText(userCode);
    // Handlers run from the event loop, as a user's click would reach them.
    QTimer::singleShot(0, w.Button_TabOturumKutar_OturumuKurtar, &QPushButton::click);
    QVERIFY(waitUntil([&] { return !m_messages.isEmpty(); }));
    QCOMPARE(m_messages, QStringList{message});
    QCOMPARE(m_portal->server().receivedRequests(u"/eyeks?"_s).size(), requests);
    if (requests > 0)
        QCOMPARE(m_portal->logoutUserCodes().last(), u"22222222222"_s);
    QVERIFY(w.Button_TabOturumKutar_OturumuKurtar->isEnabled());
    QVERIFY(w.ActivityIndicator_TabOturumKurtar->isHidden());
    QVERIFY(w.WebBrowserPopup->isEnabled());
}

void tst_PortalBrowsers::enterInAddressFieldNavigates()
{
    const PortalWidgets& w = m_window->widgets;
    QSignalSpy loaded(m_browsers->MainPage(), &QWebEnginePage::loadFinished);
    w.Edit_WebBrowserURL->setText(u"  "_s + m_portal->origin() + u"/giris.html "_s);
    QTest::keyClick(w.Edit_WebBrowserURL, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return loaded.size() > 0; }));
    QCOMPARE(m_browsers->MainPage()->url().path(), u"/giris.html"_s);
    QCOMPARE(w.Edit_WebBrowserURL->text(), u" "_s + m_portal->origin() + u"/giris.html"_s);
    QCOMPARE(m_window->images.value(w.Button_WebBrowserSecureState), 7);

    const QString plain = u"http://"_s + m_portal->host() + u"/index.html"_s;
    w.Edit_WebBrowserURL->setText(plain);
    QTest::keyClick(w.Edit_WebBrowserURL, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return loaded.size() > 1; }));
    QCOMPARE(w.Edit_WebBrowserURL->text(), u" "_s + plain);
    QCOMPARE(m_window->images.value(w.Button_WebBrowserSecureState), 6);

    w.Edit_WebBrowserURL->setText(u" about:blank"_s);
    QTest::keyClick(w.Edit_WebBrowserURL, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return m_browsers->MainPage()->url() == QUrl(u"about:blank"_s); }));
}

void tst_PortalBrowsers::engineHeldByHandlerGivesEmptyAnswers()
{
    PortalPage* mainPage = m_browsers->MainPage();
    QSignalSpy loaded(mainPage, &QWebEnginePage::loadFinished);
    mainPage->load(QUrl(m_portal->origin() + u"/giris.html"_s));
    QVERIFY(loaded.wait(30000));
    // A before-navigate handler that asks the held engine for a page must not wait forever.
    QStringList answers;
    connect(mainPage, &PortalPage::beforeNavigate, this, [&](const QUrl&, bool* cancel) {
        answers << BrowserDocument::GetDocumentHtml(mainPage);
        *cancel = true;
    });
    mainPage->load(QUrl(m_portal->origin() + u"/index.html"_s));
    QVERIFY(waitUntil([&] { return !answers.isEmpty(); }));
    QCOMPARE(answers, QStringList{QString()});
    QVERIFY(!BrowserDocument::GetDocumentHtml(mainPage).isEmpty());
}

QTEST_MAIN(tst_PortalBrowsers)
#include "tst_portalbrowsers.moc"
