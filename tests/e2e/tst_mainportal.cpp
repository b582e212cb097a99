#include "DemoMainWindow.h"
#include "PortalPage.h"
#include "WaitUntil.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

// The main window's own portal controls on the real form against the demo portal: Enter in an
// address field, the secure-state pictures and the "Oturumu Kurtar" button. The window is never
// shown, so the portal's start page does not open and nothing else moves the pages.
class tst_MainPortal : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void enterInAddressField_data();
    void enterInAddressField();
    void oturumuKurtarButton_data();
    void oturumuKurtarButton();

private:
    // The picture of ImageList_WebBrowser a button shows.
    bool showsPicture(QToolButton* button, int picture) const
    {
        const QSize size = button->iconSize();
        return button->icon().pixmap(size).toImage() ==
               m_demo->window->ImageList_WebBrowser.at(picture).pixmap(size).toImage();
    }

    std::unique_ptr<DemoMainWindow> m_demo;
};

void tst_MainPortal::init()
{
    m_demo = std::make_unique<DemoMainWindow>(DemoPortalOptions::demoAccount());
    QVERIFY(m_demo->start());
}

void tst_MainPortal::cleanup()
{
    m_demo.reset();
}

void tst_MainPortal::enterInAddressField_data()
{
    QTest::addColumn<bool>("popup");
    QTest::newRow("main page") << false;
    QTest::newRow("pop-up page") << true;
}

void tst_MainPortal::enterInAddressField()
{
    QFETCH(bool, popup);
    TMain& window = *m_demo->window;
    QLineEdit* field = popup ? window.Edit_WebBrowserPopupURL : window.Edit_WebBrowserURL;
    QToolButton* secureState = popup ? window.Button_WebBrowserPopupSecureState : window.Button_WebBrowserSecureState;
    QWebEnginePage* page = (popup ? window.WebBrowserPopup : window.WebBrowser)->page();
    QVERIFY(showsPicture(secureState, 6));

    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    const QString secure = m_demo->portal.origin() + u"/giris.html"_s;
    field->setText(u"  "_s + secure + u" "_s);
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return loaded.size() > 0; }));
    QCOMPARE(page->url().path(), u"/giris.html"_s);
    QCOMPARE(field->text(), u" "_s + secure);
    QVERIFY(showsPicture(secureState, 7));

    const QString plain = u"http://"_s + m_demo->portal.host() + u"/index.html"_s;
    field->setText(plain);
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return loaded.size() > 1; }));
    QCOMPARE(field->text(), u" "_s + plain);
    QVERIFY(showsPicture(secureState, 6));
}

void tst_MainPortal::oturumuKurtarButton_data()
{
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("requests");
    QTest::newRow("no user code") << u"   "_s << u"Kullanıcı Kodu Girilmemiş."_s << 0;
    QTest::newRow("user code") << u" 22222222222 "_s << u"Oturum kapatma işlemi tamamlandı."_s << 1;
}

void tst_MainPortal::oturumuKurtarButton()
{
    QFETCH(QString, userCode);
    QFETCH(QString, message);
    QFETCH(int, requests);
    TMain& window = *m_demo->window;
    window.Edit_TabOturumKurtar_KullaniciKodu->setText(userCode);
    // From the event loop, as a user's click reaches the handler.
    QTimer::singleShot(0, window.Button_TabOturumKutar_OturumuKurtar, &QPushButton::click);
    QVERIFY(waitUntil([&] { return !m_demo->messages.messages.isEmpty(); }));
    QCOMPARE(m_demo->messages.messages, QStringList{message});
    QCOMPARE(m_demo->portal.server().receivedRequests(u"/eyeks?"_s).size(), requests);
    if (requests > 0)
        QCOMPARE(m_demo->portal.logoutUserCodes().last(), u"22222222222"_s);
    QVERIFY(window.Button_TabOturumKutar_OturumuKurtar->isEnabled());
    QVERIFY(!window.ActivityIndicator_TabOturumKurtar->isAnimating());
    // The window was never shown, so only a run has hidden the indicator.
    QCOMPARE(window.ActivityIndicator_TabOturumKurtar->isHidden(), requests > 0);
    QVERIFY(window.WebBrowserPopup->isEnabled());
}

QTEST_MAIN(tst_MainPortal)
#include "tst_mainportal.moc"
