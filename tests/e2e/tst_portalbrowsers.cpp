#include "AppState.h"
#include "BrowserDocument.h"
#include "DemoPortal.h"
#include "InstallSettings.h"
#include "Pacing.h"
#include "PortalBrowsers.h"
#include "PortalBrowsersUi.h"
#include "PortalPage.h"
#include "ProcessLifetime.h"
#include "RecordingMessages.h"
#include "WaitUntil.h"

#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const DemoPortalOptions demoAccount = DemoPortalOptions::demoAccount();
const QString demoUser = demoAccount.userCode;

using Browser = PortalBrowsersUi::Browser;

// What the portal browsers asked of the main window, as plain values, with every call kept in
// order as well. The window starts as the program shows it: the main tab in front, the pop-up and
// list tabs hidden, the timer off, the address fields at " about:blank" with open padlocks.
class RecordingPortalUi : public PortalBrowsersUi
{
public:
    void showAddress(Browser browser, const QString& text) override { addresses[browser] = text; }
    void showSecureState(Browser browser, bool on) override { secure[browser] = on; }
    void showPortalNotice(const QString& text) override { notice = text; }
    void hidePortalNotice() override { notice.clear(); }
    void setMainTabVisible(bool on) override { record(mainTabVisible, on, u"mainTab %1"_s); }
    void setPopupTabVisible(bool on) override { record(popupTabVisible, on, u"popupTab %1"_s); }
    void setListTabVisible(bool on) override { record(listTabVisible, on, u"listTab %1"_s); }
    void bringMainTabToFront() override { bringToFront(u"main"_s); }
    void bringPopupTabToFront() override { bringToFront(u"popup"_s); }
    void clearList() override { events << u"clear"_s; }
    void setControllerTimerActive(bool on) override { record(timerActive, on, u"timer %1"_s); }
    Credentials credentials() const override { return typed; }
    bool credentialsComing() const override { return coming; }
    QString rescueUserCode() const override { return rescueCode; }
    void focusRescueUserCode() override { events << u"focus"_s; }
    void setRescueIndicatorRunning(bool on) override { record(indicatorRunning, on, u"indicator %1"_s); }
    void setRescueButtonEnabled(bool on) override { record(rescueButtonEnabled, on, u"button %1"_s); }

    Credentials typed;
    bool coming = false;
    QString rescueCode;
    QHash<Browser, QString> addresses{{Browser::Main, u" about:blank"_s}, {Browser::Popup, u" about:blank"_s}};
    QHash<Browser, bool> secure{{Browser::Main, false}, {Browser::Popup, false}};
    QString notice; // empty while hidden
    bool mainTabVisible = true;
    bool popupTabVisible = false;
    bool listTabVisible = false;
    QString frontTab = u"main"_s;
    bool timerActive = false;
    bool indicatorRunning = false;
    bool rescueButtonEnabled = true;
    QStringList events;

private:
    void record(bool& value, bool on, const QString& event)
    {
        value = on;
        events << event.arg(on);
    }
    void bringToFront(const QString& tab)
    {
        frontTab = tab;
        events << u"front "_s + tab;
    }
};

// The three views the pages go into, in a window of their own.
struct Views
{
    QWidget window;
    PortalBrowsers::Views views;

    Views()
    {
        auto* layout = new QVBoxLayout(&window);
        for (QWebEngineView** view : {&views.main, &views.popup, &views.download}) {
            *view = new QWebEngineView;
            layout->addWidget(*view);
        }
        window.show();
    }
};

} // namespace

// The portal pages of the main window against the demo portal, and what they ask of the window:
// the login window, the form, the token, the session close on the main page's new window, the
// portal closing its window, "Oturumu Kurtar" and the typed addresses.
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
    void filledLoginFormInFrontDuringTheSettlePause();
    void loginFormWaitsForTheKeyring();
    void oturumKurtar_data();
    void oturumKurtar();
    void typedAddressNavigates_data();
    void typedAddressNavigates();
    void engineHeldByHandlerGivesEmptyAnswers();

private:
    void logIn();
    PortalPage* page(Browser browser) const
    {
        return browser == Browser::Main ? m_browsers->MainPage() : m_browsers->PopupPage();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<DemoPortal> m_portal;
    InstallSettings m_settings;
    AppState m_state;
    ProcessLifetime m_lifetime;
    std::unique_ptr<Views> m_views;
    std::unique_ptr<RecordingPortalUi> m_ui;
    PortalBrowsers* m_browsers = nullptr;
    int m_restarts = 0;
    RecordingMessages m_boxes;
    QStringList& m_messages = m_boxes.messages;
    Pacing m_pacing = briefPacing();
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
    m_pacing = briefPacing();
    m_state.SessionToken.clear();
    m_state.AppClosing = false;
    m_restarts = 0;
    m_boxes.clear();
    m_views = std::make_unique<Views>();
    m_ui = std::make_unique<RecordingPortalUi>();
    // The settings page's texts as typed, with blanks around them.
    m_ui->typed = {u" "_s + demoUser + u" "_s, demoAccount.password + u" "_s, u" "_s + demoAccount.pin};
    m_browsers =
        new PortalBrowsers(m_views->views, *m_ui, m_state, m_settings, m_boxes, m_pacing, m_lifetime, &m_views->window);
    m_browsers->SetRestart([this] { ++m_restarts; });
    m_portal->server().clearReceivedRequests();
}

void tst_PortalBrowsers::cleanup()
{
    // The views take their pages along, then the profile goes with its owner.
    delete m_views->views.main;
    delete m_views->views.popup;
    delete m_views->views.download;
    m_views.reset();
    m_ui.reset();
}

void tst_PortalBrowsers::logIn()
{
    m_views->views.main->setUrl(QUrl(m_browsers->Addresses().StartPage()));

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

    // The start page: the pop-up tab to the front in place of the main one, the timer on. The main
    // page's new window: the list cleared, the session close sent.
    QVERIFY(waitUntil([&] { return m_ui->events.contains(u"clear"_s); }));
    QCOMPARE(m_ui->frontTab, u"popup"_s);
    QVERIFY(m_ui->popupTabVisible);
    QVERIFY(!m_ui->mainTabVisible);
    QVERIFY(m_ui->timerActive);
    QVERIFY(waitUntil([&] { return !m_portal->server().receivedRequests(u"/eyeks?"_s).isEmpty(); }));
    const ReceivedRequest close = m_portal->server().receivedRequests(u"/eyeks?"_s).first();
    const QString address = m_browsers->Addresses().LogoutAddress(demoUser);
    QCOMPARE(close.target, address.mid(address.indexOf(u"/eyeks"_s)));
    QCOMPARE(u"User-Agent: "_s + close.header(u"User-Agent"_s), u"User-Agent: User-Agent: Mozilla/4.0"_s);

    // The user submits the form.
    BrowserDocument::EBeyanname_ControlClick(m_browsers->PopupPage(), u"Giriş"_s, m_pacing);
    QVERIFY(waitUntil([&] { return !m_state.SessionToken.isEmpty(); }));
    QVERIFY2(m_state.SessionToken.endsWith(u"&lang=tr"_s), qPrintable(m_state.SessionToken));
    QVERIFY(m_ui->addresses.value(Browser::Popup).startsWith(u" https://"_s + m_portal->host() + u"/dispatch?"_s));
    QVERIFY(m_ui->secure.value(Browser::Popup));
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
    m_state.StoredListHtml = u"<HTML></HTML>"_s;
    m_state.AppClosing = closing;
    m_portal->server().clearReceivedRequests();
    m_ui->listTabVisible = true;
    m_ui->events.clear();

    m_browsers->EBeyanname_Logout();
    QVERIFY(waitUntil([&] { return m_state.SessionToken.isEmpty(); }));
    QCOMPARE(m_portal->server().receivedRequests(u"/eyeks?"_s).size(), 1);
    QCOMPARE(m_restarts, restarts);
    QVERIFY(m_state.StoredListHtml.isEmpty());
    // The work area given up: the main tab back in front, the pop-up and list tabs hidden, the timer off.
    QCOMPARE(m_ui->events,
             QStringList({u"popupTab 0"_s, u"mainTab 1"_s, u"front main"_s, u"listTab 0"_s, u"timer 0"_s}));
    QVERIFY(waitUntil([&] { return m_browsers->PopupPage()->url() == QUrl(u"about:blank"_s); }));
    QVERIFY(m_messages.isEmpty());
}

// The new window's settle pause does not hold up the start page's handler, which waits for the
// answer of the script that opened the window: the pop-up page with the filled form is in front while
// the pause still runs.
void tst_PortalBrowsers::filledLoginFormInFrontDuringTheSettlePause()
{
    m_pacing.newWindowSettle = 5000;
    QSignalSpy filled(m_browsers, &PortalBrowsers::loginFormFilled);
    m_views->views.main->setUrl(QUrl(m_browsers->Addresses().StartPage()));
    QVERIFY(waitUntil([&] { return !filled.isEmpty(); }));
    QCOMPARE(m_ui->frontTab, u"popup"_s);
    QVERIFY(m_ui->popupTabVisible);
    QVERIFY(!m_ui->mainTabVisible);
    QVERIFY(!m_ui->events.contains(u"clear"_s)); // the pause runs on
    QVERIFY(waitUntil([&] { return m_ui->events.contains(u"clear"_s); }, 20000));
    QVERIFY(m_messages.isEmpty());
}

// The password and PIN still on their way from the keyring when the login page completes: the form
// waits for them, and the service's windows wait for the form.
void tst_PortalBrowsers::loginFormWaitsForTheKeyring()
{
    m_ui->typed = {demoUser, QString(), QString()};
    m_ui->coming = true;
    QVERIFY(m_browsers->loginFormWillBeFilled());
    QSignalSpy filled(m_browsers, &PortalBrowsers::loginFormFilled);
    QSignalSpy loginPage(m_browsers, &PortalBrowsers::popupReachedLoginPage);
    m_views->views.main->setUrl(QUrl(m_browsers->Addresses().StartPage()));
    QVERIFY(waitUntil([&] { return !loginPage.isEmpty(); }));
    m_browsers->fillWaitingLoginForm(); // still coming: nothing yet
    QVERIFY(filled.isEmpty());

    m_ui->typed = {demoUser, demoAccount.password, demoAccount.pin};
    m_ui->coming = false;
    m_browsers->fillWaitingLoginForm();
    QCOMPARE(filled.size(), 1);
    const auto popupValue = [this](const char* id) {
        return BrowserDocument::evaluate(m_browsers->PopupPage(),
                                         u"document.getElementById('%1').value"_s.arg(QLatin1String(id)), false)
            .value_or(QVariant())
            .toString();
    };
    QCOMPARE(popupValue("username"), demoUser);
    QCOMPARE(popupValue("password2"), demoAccount.password);
    QCOMPARE(popupValue("password1"), demoAccount.pin);
    m_browsers->fillWaitingLoginForm(); // once a completed page
    QCOMPARE(filled.size(), 1);
    QVERIFY(m_messages.isEmpty());
}

void tst_PortalBrowsers::oturumKurtar_data()
{
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("no user code") << u"   "_s << u"Kullanıcı Kodu Girilmemiş."_s << 0 << QStringList();
    QTest::newRow("user code") << u" 22222222222 "_s << u"Oturum kapatma işlemi tamamlandı."_s << 1
                               << QStringList(
                                      {u"focus"_s, u"indicator 1"_s, u"button 0"_s, u"indicator 0"_s, u"button 1"_s});
}

void tst_PortalBrowsers::oturumKurtar()
{
    QFETCH(QString, userCode);
    QFETCH(QString, message);
    QFETCH(int, requests);
    QFETCH(QStringList, events);
    m_ui->rescueCode = userCode;
    // Counted for this user code alone: a login window of the tests before closes the session of
    // its own user code without waiting, and that request may come in during this test.
    const auto closesForThisCode = [&] { return m_portal->logoutUserCodes().count(userCode.trimmed()); };
    const qsizetype closedBefore = closesForThisCode();
    // Run from the event loop, as a user's click reaches it.
    QTimer::singleShot(0, m_browsers, &PortalBrowsers::rescueSession);
    QVERIFY(waitUntil([&] { return !m_messages.isEmpty(); }));
    QCOMPARE(m_messages, QStringList{message});
    QCOMPARE(closesForThisCode() - closedBefore, requests);
    // The button comes back after the message.
    QCOMPARE(m_ui->events, events);
    QVERIFY(m_ui->rescueButtonEnabled);
    QVERIFY(!m_ui->indicatorRunning);
    QVERIFY(m_views->views.popup->isEnabled());
}

void tst_PortalBrowsers::typedAddressNavigates_data()
{
    QTest::addColumn<bool>("popup");
    QTest::newRow("main page") << false;
    QTest::newRow("pop-up page") << true;
}

void tst_PortalBrowsers::typedAddressNavigates()
{
    QFETCH(bool, popup);
    const Browser browser = popup ? Browser::Popup : Browser::Main;
    QSignalSpy loaded(page(browser), &QWebEnginePage::loadFinished);
    m_browsers->openAddress(browser, u"  "_s + m_portal->origin() + u"/giris.html "_s);
    QVERIFY(waitUntil([&] { return loaded.size() > 0; }));
    QCOMPARE(page(browser)->url().path(), u"/giris.html"_s);
    QCOMPARE(m_ui->addresses.value(browser), u" "_s + m_portal->origin() + u"/giris.html"_s);
    QVERIFY(m_ui->secure.value(browser));

    const QString plain = u"http://"_s + m_portal->host() + u"/index.html"_s;
    m_browsers->openAddress(browser, plain);
    QVERIFY(waitUntil([&] { return loaded.size() > 1; }));
    QCOMPARE(m_ui->addresses.value(browser), u" "_s + plain);
    QVERIFY(!m_ui->secure.value(browser));

    m_browsers->openAddress(browser, u" about:blank"_s);
    QVERIFY(waitUntil([&] { return page(browser)->url() == QUrl(u"about:blank"_s); }));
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
