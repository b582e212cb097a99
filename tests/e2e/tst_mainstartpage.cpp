#include "BrowserDocument.h"
#include "DemoMainWindow.h"
#include "WaitUntil.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

// A loopback port with nothing listening on it: connections to it are refused.
int freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

// The real main window on a portal that is down or busy when the program starts: it stays on its
// main page with a line that says why and when it tries again, shows no message box, keeps trying,
// and opens the login window with the form filled once the portal answers.
class tst_MainStartPage : public QObject
{
    Q_OBJECT

private slots:
    void portalBackAfterATime_data();
    void portalBackAfterATime();
    void pausesBetweenTriesGrow();
};

void tst_MainStartPage::portalBackAfterATime_data()
{
    QTest::addColumn<int>("busyAnswers");
    QTest::addColumn<int>("pagesWithoutScript");
    QTest::addColumn<bool>("down");         // nothing listens until the test starts the portal
    QTest::addColumn<bool>("reloadButton"); // the user presses reload instead of waiting
    QTest::addColumn<QString>("reason");

    QTest::newRow("busy (503) twice") << 2 << 0 << false << false << u"(HTTP 503)"_s;
    QTest::newRow("a page without the login script twice")
        << 0 << 2 << false << false << u"portalın giriş sayfası değil"_s;
    QTest::newRow("no connection until the portal starts") << 0 << 0 << true << false << u"bağlantı kurulamadı"_s;
    QTest::newRow("no connection, then the reload button") << 0 << 0 << true << true << u"bağlantı kurulamadı"_s;
}

void tst_MainStartPage::portalBackAfterATime()
{
    QFETCH(int, busyAnswers);
    QFETCH(int, pagesWithoutScript);
    QFETCH(bool, down);
    QFETCH(bool, reloadButton);
    QFETCH(QString, reason);

    DemoPortalOptions options = DemoPortalOptions::demoAccount();
    options.startPageBusyAnswers = busyAnswers;
    options.startPageWithoutScriptAnswers = pagesWithoutScript;
    Pacing pacing = briefPacing();
    // Waiting for the reload button: no try of its own comes while the test runs.
    if (reloadButton)
        pacing.startPageRetryFirst = pacing.startPageRetryMax = 600000;
    DemoMainWindow rig(options, pacing);
    const int port = down ? freePort() : 0;
    QVERIFY(down ? rig.startWithPortalDown(port) : rig.start());
    TMain& window = *rig.window;
    window.show();
    window.Edit_eBeyannameKullaniciKodu->setText(options.userCode);
    window.Edit_eBeyannameParola->setText(options.password);
    window.Edit_eBeyannameSifre->setText(options.pin);

    // Down or busy: the main page stays in front with the line, the pop-up page and the timer untouched.
    QLabel* notice = window.Label_WebBrowserUyari;
    QVERIFY(waitUntil([&] { return !notice->isHidden(); }));
    QVERIFY2(notice->text().startsWith(u"E-Beyanname portalına şu anda ulaşılamıyor: "_s), qPrintable(notice->text()));
    QVERIFY2(notice->text().contains(reason), qPrintable(notice->text()));
    QVERIFY(notice->text().contains(u"saniye sonra (saat "_s));
    QCOMPARE(window.PageControl->currentWidget(), window.TabSheet_WebBrowser);
    QVERIFY(window.PageControl->isTabVisible(window.PageControl->indexOf(window.TabSheet_WebBrowser)));
    QVERIFY(!window.PageControl->isTabVisible(window.PageControl->indexOf(window.TabSheet_WebBrowserPopup)));
    QVERIFY(!window.Timer_BeyannameController.isActive());
    QCOMPARE(window.WebBrowserPopup->url(), QUrl());
    const QSize iconSize = window.Button_WebBrowserSecureState->iconSize();
    QCOMPARE(window.Button_WebBrowserSecureState->icon().pixmap(iconSize).toImage(),
             window.ImageList_WebBrowser.at(6).pixmap(iconSize).toImage());

    if (down) {
        QVERIFY(rig.portal.start(port));
        if (reloadButton)
            QTimer::singleShot(0, window.Button_WebBrowserReload, &QToolButton::click);
    }

    // Back: the login window opens in the pop-up page with the form filled, with no action of the user.
    const auto popupValue = [&](const char* id) {
        return BrowserDocument::evaluate(
                   window.WebBrowserPopup->page(),
                   u"document.getElementById('%1') ? document.getElementById('%1').value : ''"_s.arg(QLatin1String(id)),
                   false)
            .value_or(QVariant())
            .toString();
    };
    QVERIFY(waitUntil([&] { return popupValue("password1") == options.pin; }, 60000));
    QCOMPARE(popupValue("username"), options.userCode);
    QCOMPARE(popupValue("password2"), options.password);
    QVERIFY(notice->isHidden());
    QCOMPARE(window.PageControl->currentWidget(), window.TabSheet_WebBrowserPopup);
    QVERIFY(window.Timer_BeyannameController.isActive());
    QCOMPARE(rig.portal.server().receivedRequests(u"/index.html"_s).size(), busyAnswers + pagesWithoutScript + 1);
    QCOMPARE(rig.messages.log, QStringList{});
}

QTEST_MAIN(tst_MainStartPage)
// A portal that stays down is asked less and less often: each pause twice the one before, up to the
// longest.
void tst_MainStartPage::pausesBetweenTriesGrow()
{
    Pacing pacing = briefPacing();
    pacing.startPageRetryFirst = 1000;
    pacing.startPageRetryMax = 4000;
    DemoMainWindow rig(DemoPortalOptions::demoAccount(), pacing);
    QVERIFY(rig.startWithPortalDown(freePort()));
    rig.window->show();

    const QRegularExpression seconds(u": bağlantı kurulamadı\\. (\\d+) saniye sonra"_s);
    // Each notice names its own clock time, so a new try shows a new text.
    QList<int> announced;
    QString last;
    QVERIFY(waitUntil(
        [&] {
            const QString text = rig.window->Label_WebBrowserUyari->text();
            const QRegularExpressionMatch match = seconds.match(text);
            if (match.hasMatch() && text != last)
                announced << match.captured(1).toInt();
            last = text;
            return announced.size() >= 4;
        },
        30000));
    QCOMPARE(announced, (QList<int>{1, 2, 4, 4}));
}

#include "tst_mainstartpage.moc"
