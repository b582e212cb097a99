/*
 * Drives PortalPage objects and the OpenSessionCloser call against a DemoPortal held by the test
 * itself, and checks both what the pages contain and what the portal's server received. One portal
 * and one PortalProfile are made at the start and shared; recorded messages and requests are
 * emptied before each test, so counts start at zero. The page tests connect to the page signals
 * first, then start a load and wait for what those signals record. The session-close tests pass
 * true to have the outcome on return, or false and then wait for it.
 */
#include "BrowserDocument.h"
#include "DemoPortal.h"
#include "ExLib.h"
#include "OpenSessionCloser.h"
#include "Pacing.h"
#include "PortalDocumentPage.h"
#include "PortalLogin.h"
#include "PortalPage.h"
#include "PortalProfile.h"
#include "ProcessLifetime.h"
#include "RecordingMessages.h"
#include "WaitUntil.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The account the tests log in with. latencyMs delays the portal's answers: 0 for the shared
// portal, 800 where a test has to look in while a close is still under way.
DemoPortalOptions demoOptions(int latencyMs = 0)
{
    DemoPortalOptions options;
    options.userCode = u"12345678901"_s;
    options.password = u"parola"_s;
    options.pin = u"1234"_s;
    options.latencyMs = latencyMs;
    return options;
}

} // namespace

// The portal pages against the demo portal: login window routed into the pop-up page, the form
// filled, the token taken from the dispatch address, the page's logout closing its window, document
// windows routed into the download page, and the open-session close over HTTPS.
class tst_PortalSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void loginLogoutRoundTrip();
    void documentWindowGoesToTheDownloadPage();
    void sessionCloseSendsTheExactAddress_data();
    void sessionCloseSendsTheExactAddress();
    void popupTakesNoInputWhileClosing();
    void blankCodeSendsNothing();
    void unreachablePortalStillEnds();

private:
    // A failed evaluation becomes an invalid QVariant, whose toString() is empty, so the
    // comparison with the expected text fails and no empty optional is read.
    QVariant mainWorld(PortalPage* page, const QString& expression)
    {
        return BrowserDocument::evaluate(page, expression, false).value_or(QVariant());
    }
    // The server records a request's target without scheme and host, so the full address is cut
    // from "/eyeks" on. Without that text indexOf gives -1, mid returns the whole address and the
    // comparison fails.
    QString logoutTarget(const QString& code)
    {
        const QString address = PortalAddresses(m_portal->host()).LogoutAddress(code);
        return address.mid(address.indexOf(u"/eyeks"_s));
    }

    QTemporaryDir m_dir;
    QString m_caFile;
    std::unique_ptr<DemoPortal> m_portal;
    std::unique_ptr<PortalProfile> m_profile;
    RecordingMessages m_boxes;
    ProcessLifetime m_lifetime;
    // Refers into m_boxes and therefore stands after it: members are built in the order of their
    // declaration.
    QStringList& m_messages = m_boxes.messages;
    const Pacing m_pacing = briefPacing();
};

void tst_PortalSession::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_portal = std::make_unique<DemoPortal>(demoOptions());
    m_caFile = m_dir.filePath(u"ca.pem"_s);
    QVERIFY(m_portal->writeCaPem(m_caFile));
    QVERIFY(m_portal->start());
    // The profile is given the path of the CA file, which has to be written by now.
    m_profile = std::make_unique<PortalProfile>(m_caFile);
}

void tst_PortalSession::cleanupTestCase()
{
    // The pages are locals of the tests and already gone; the profile follows while the portal
    // still exists.
    m_profile.reset();
    m_portal.reset();
}

void tst_PortalSession::init()
{
    // Qt Test calls init before each data row too, so each of the four session-close rows can
    // expect exactly one request.
    m_boxes.clear();
    m_portal->server().clearReceivedRequests();
}

void tst_PortalSession::loginLogoutRoundTrip()
{
    const PortalLogin login{PortalAddresses(m_portal->host())};
    auto mainPage = std::make_unique<PortalPage>(*m_profile);
    auto popup = std::make_unique<PortalPage>(*m_profile);
    // Has to be set before the start page loads, because the completion of that page already opens
    // the login window.
    mainPage->setNewWindowTarget(popup.get());
    QString sessionToken;
    bool formFilled = false;
    connect(mainPage.get(), &PortalPage::documentComplete, this, [&](const QUrl& url) {
        if (login.IsStartPage(PortalAddresses::AddressText(url)))
            PortalLogin::OpenLoginWindow(mainPage.get(), m_boxes);
    });
    // The token is read from the address before its page loads. The cancel pointer is left
    // untouched, so the navigation goes on.
    connect(popup.get(), &PortalPage::beforeNavigate, this,
            [&](const QUrl& url, bool*) { login.CaptureToken(PortalAddresses::AddressText(url), sessionToken); });
    connect(popup.get(), &PortalPage::documentComplete, this, [&](const QUrl& url) {
        PortalDocumentPage page(popup.get(), m_boxes, m_pacing);
        // Once the form has been filled, the short circuit keeps later documents, such as the page
        // after the login, from being filled again. The blanks around the code and behind the PIN
        // must be gone in the fields: " 12345678901 " arrives as "12345678901".
        formFilled = formFilled || login.FillLoginForm(page, PortalAddresses::AddressText(url), u" 12345678901 "_s,
                                                       u"parola"_s, u"1234 "_s);
    });
    // The spies are made before the load; a signal sent earlier than its spy would not be counted.
    QSignalSpy newWindows(mainPage.get(), &PortalPage::newWindowRequested);
    QSignalSpy closeRequests(popup.get(), &QWebEnginePage::windowCloseRequested);

    mainPage->load(QUrl(PortalAddresses(m_portal->host()).StartPage()));
    QVERIFY(waitUntil([&] { return formFilled; }));
    QCOMPARE(newWindows.size(), 1);
    QCOMPARE(mainWorld(popup.get(), u"document.getElementById('username').value"_s).toString(), u"12345678901"_s);
    QCOMPARE(mainWorld(popup.get(), u"document.getElementById('password2').value"_s).toString(), u"parola"_s);
    QCOMPARE(mainWorld(popup.get(), u"document.getElementById('password1').value"_s).toString(), u"1234"_s);

    // The user submits the form.
    BrowserDocument::EBeyanname_ControlClick(popup.get(), u"Giriş"_s, m_pacing);
    QVERIFY(waitUntil([&] { return !sessionToken.isEmpty(); }));
    QVERIFY2(sessionToken.endsWith(u"&lang=tr"_s), qPrintable(sessionToken));
    // Keeps what stands before the first '&': "abc&lang=tr" gives "abc", the form under which the
    // portal is asked about the session.
    const QString portalToken = sessionToken.section(u'&', 0, 0);
    QVERIFY(m_portal->isSessionOpen(portalToken));
    // The token was taken before the navigation, so the page itself may not be there yet, and the
    // logout below calls a function that this page defines.
    QVERIFY(waitUntil([&] { return popup->url().path() == u"/dispatch"_s && !popup->isLoading(); }));

    // The logout on exit: the page's own function sends the logout and closes its window.
    QVERIFY(BrowserDocument::ExecuteScript(popup.get(), u"ajaxLogout(\"eyeks\")"_s, u"JavaScript"_s, m_boxes));
    QVERIFY(waitUntil([&] { return closeRequests.size() > 0; }));
    QCOMPARE(closeRequests.size(), 1);
    QCOMPARE(m_portal->server().receivedRequests(u"/eyeks?"_s).size(), 1);
    QVERIFY(!m_portal->isSessionOpen(portalToken));
    QVERIFY(m_messages.isEmpty());
}

void tst_PortalSession::documentWindowGoesToTheDownloadPage()
{
    auto popup = std::make_unique<PortalPage>(*m_profile);
    auto download = std::make_unique<PortalPage>(*m_profile);
    popup->setNewWindowTarget(download.get());
    QStringList intercepted;
    // Records the address and cancels the navigation, so the test sees where the window was headed
    // without a download taking place.
    connect(download.get(), &PortalPage::beforeNavigate, this, [&](const QUrl& url, bool* cancel) {
        intercepted << PortalAddresses::AddressText(url);
        *cancel = true;
    });
    QSignalSpy loaded(popup.get(), &QWebEnginePage::loadFinished);
    // The script below opens a relative address, which needs a loaded page of the portal to
    // resolve against.
    popup->load(QUrl(m_portal->origin() + u"/giris.html"_s));
    QVERIFY(loaded.wait(30000));

    const QString document = m_portal->origin() + u"/belge?id=7&tur=B"_s;
    QVERIFY(
        BrowserDocument::ExecuteScript(popup.get(), u"window.open(\"/belge?id=7&tur=B\")"_s, u"JavaScript"_s, m_boxes));
    QVERIFY(waitUntil([&] { return !intercepted.isEmpty(); }));
    QCOMPARE(intercepted, QStringList{document});
    QVERIFY(m_portal->server().receivedRequests(u"/belge"_s).isEmpty());
}

void tst_PortalSession::sessionCloseSendsTheExactAddress_data()
{
    QTest::addColumn<QString>("userCode");
    QTest::newRow("plain") << u"12345678901"_s;
    // The portal must see the code without its blanks, while the "Turkish letters" row checks that
    // characters outside ASCII survive the encoding in the address.
    QTest::newRow("blanks around") << u"  12345678901 "_s;
    QTest::newRow("Turkish letters") << u"ÇİĞ"_s;
    QTest::newRow("long code") << QString(60, u'x');
}

void tst_PortalSession::sessionCloseSendsTheExactAddress()
{
    QFETCH(QString, userCode);
    QWidget popup;
    OpenSessionCloser::EBeyanname_AcikOturumKapat(true, userCode, m_portal->host(), m_caFile, &popup, m_lifetime);
    // Read without waiting: called with true, the close returns only after the request has been
    // made.
    const QList<ReceivedRequest> received = m_portal->server().receivedRequests();
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().target, logoutTarget(userCode));
    // The header's value repeats the header's name: the value is "User-Agent: Mozilla/4.0", so the
    // line sent reads "User-Agent: User-Agent: Mozilla/4.0". The prefix added on the left makes
    // the comparison show that whole line.
    QCOMPARE(u"User-Agent: "_s + received.first().header(u"User-Agent"_s), u"User-Agent: User-Agent: Mozilla/4.0"_s);
    QVERIFY(received.first().header(u"Cookie"_s).isEmpty());
    // Checks the code as the portal understood it, independently of PortalAddresses, which built
    // the expected target above.
    QCOMPARE(m_portal->logoutUserCodes().last(), TrimBlanks(userCode));
    QVERIFY(popup.isEnabled());
}

void tst_PortalSession::popupTakesNoInputWhileClosing()
{
    // A portal of its own, because the shared one answers without delay and would leave no time to
    // find the popup disabled.
    DemoPortal slow(demoOptions(800));
    const QString caFile = m_dir.filePath(u"slow-ca.pem"_s);
    QVERIFY(slow.writeCaPem(caFile));
    QVERIFY(slow.start());
    QWidget popup;
    OpenSessionCloser::EBeyanname_AcikOturumKapat(false, u"12345678901"_s, slow.host(), caFile, &popup, m_lifetime);
    // Once the request is in, the answer is still up to 800 ms away; the popup has to be disabled
    // in that span and enabled again after it.
    QVERIFY(waitUntil([&] { return !slow.server().receivedRequests().isEmpty(); }));
    QVERIFY(!popup.isEnabled());
    QVERIFY(waitUntil([&] { return popup.isEnabled(); }));
}

void tst_PortalSession::blankCodeSendsNothing()
{
    QWidget popup;
    OpenSessionCloser::EBeyanname_AcikOturumKapat(true, u" \t "_s, m_portal->host(), m_caFile, &popup, m_lifetime);
    OpenSessionCloser::EBeyanname_AcikOturumKapat(false, QString(), m_portal->host(), m_caFile, &popup, m_lifetime);
    // The condition never holds, so this is a plain pause of 200 ms in which a request from the
    // call with false would still arrive.
    waitUntil([] { return false; }, 200);
    QVERIFY(m_portal->server().receivedRequests().isEmpty());
    QVERIFY(popup.isEnabled());
}

void tst_PortalSession::unreachablePortalStillEnds()
{
    DemoPortal gone(demoOptions());
    QVERIFY(gone.start());
    // Starting and stopping a portal yields an address on which nothing listens any more. The host
    // is read before the stop.
    const QString host = gone.host();
    gone.stop();
    QWidget popup;
    OpenSessionCloser::EBeyanname_AcikOturumKapat(true, u"12345678901"_s, host, m_caFile, &popup, m_lifetime);
    QVERIFY(popup.isEnabled());
}

// The class with Q_OBJECT is defined in a source file, so the moc result is included at the end.
// The QWidget popups need the application object this macro creates.
QTEST_MAIN(tst_PortalSession)
#include "tst_portalsession.moc"
