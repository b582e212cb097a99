/*
 * Feeds command texts, as the service would send them, through RemoteCommandRunner into a
 * MakerService and checks the adverts, the shade, the main window and the browsers that result.
 * init() builds the window, its browsers, the shade, the state and the maker afresh for each test
 * or data row, while the demo service and the address recorder last for the whole run. Links that
 * leave an advert travel through QDesktopServices to the recorder, so no real browser starts. Page
 * loads are asynchronous and are waited for with QTRY macros, whereas the countdown is ticked by
 * hand.
 */
#include "AppState.h"
#include "DemoService.h"
#include "InstallSettings.h"
#include "MakerService.h"
#include "ProcessLifetime.h"
#include "RecordingMessages.h"
#include "RemoteCommandRunner.h"
#include "TGolgelendirme.h"
#include "TReklam.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

// Catches the addresses handed to the default browser.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Kept in order of arrival with repeats, so its size tells how often something was opened.
    // init() empties it because the recorder outlives the single test.
    QList<QUrl> opened;

public slots:
    // Has to stay a slot with one QUrl argument: QDesktopServices finds it by the name "open"
    // given in initTestCase().
    void open(const QUrl& url) { opened.append(url); }
};

// A stand-in main window with the pages and browsers the adverts work with, the process's shade,
// and the maker's service over them; the advert pages come from the demo service on loopback.
class tst_Adverts : public QObject
{
    Q_OBJECT

private:
    DemoService m_service;
    UrlRecorder m_recorder;
    ProcessLifetime m_lifetime;
    // Owns the tab, the contact sheet and both browsers through Qt's parent chain. The raw
    // pointers to them below are valid only from init() until cleanup() resets this window.
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<TGolgelendirme> m_shade;
    QWidget* m_tab = nullptr;
    QWebEngineView* m_tabBrowser = nullptr;
    QWidget* m_contactSheet = nullptr;
    QWebEngineView* m_contactBrowser = nullptr;
    // The maker works on this very object: bannersAroundTheMainWindow() reads the advert address
    // back from it. It is replaced only in init(), when the previous maker is already gone.
    std::unique_ptr<AppState> m_state;
    InstallSettings m_settings;
    MakerService* m_maker = nullptr;
    RecordingMessages m_boxes;

    // For example "ust" gives the service's origin followed by /kandil/reklam/ust.html. The
    // service must be started first, as initTestCase() does.
    QString page(const QString& name) const { return m_service.origin() + u"/kandil/reklam/"_s + name + u".html"_s; }

private slots:
    void cleanupTestCase()
    {
        // URL handlers are registered for the whole process and point at m_recorder, so they are
        // taken out before that member is destroyed.
        QDesktopServices::unsetUrlHandler(u"http"_s);
        QDesktopServices::unsetUrlHandler(u"https"_s);
    }

    void initTestCase()
    {
        QVERIFY(m_service.start());
        // Each scheme needs its own registration; an address of an unregistered scheme would go to
        // the desktop's default program.
        QDesktopServices::setUrlHandler(u"http"_s, &m_recorder, "open");
        QDesktopServices::setUrlHandler(u"https"_s, &m_recorder, "open");
    }

    void init()
    {
        m_main = std::make_unique<QWidget>();
        m_main->setGeometry(200, 150, 800, 600);
        m_tab = new QWidget(m_main.get());
        // Wider than the 800 pixel main window. The expected place of the browser in this tab is
        // counted from the 1030, not from the window's width.
        m_tab->setGeometry(0, 0, 1030, 400);
        m_tabBrowser = new QWebEngineView(m_tab);
        m_tabBrowser->setGeometry(662, 14, 353, 343);
        m_contactSheet = new QWidget(m_main.get());
        // Hidden from the start, because showing this sheet is what brings the contact page into
        // being in contactPageLoadsTheBundledPage().
        m_contactSheet->hide();
        m_contactBrowser = new QWebEngineView(m_contactSheet);
        m_shade = std::make_unique<TGolgelendirme>();
        m_state = std::make_unique<AppState>();
        m_maker = new MakerService({m_main.get(), m_tab, m_tabBrowser, m_contactSheet, m_contactBrowser}, *m_state,
                                   m_settings, m_boxes, m_lifetime, true);
        m_maker->setShade(m_shade.get());
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        m_recorder.opened.clear();
    }

    void cleanup()
    {
        // The maker goes first, since it was given bare pointers to the main window, its children
        // and the shade.
        delete m_maker;
        m_main.reset();
        m_shade.reset();
    }

    void countdownCaptions_data()
    {
        QTest::addColumn<int>("AdvertTime");
        QTest::addColumn<QStringList>("captions"); // after each tick

        // A delay of n takes n ticks: with 5 the first tick still shows "5", the fourth shows "2"
        // and the fifth "KAPAT". A delay of 1 goes straight to "KAPAT".
        QTest::newRow("five seconds") << 5 << QStringList{u"5"_s, u"4"_s, u"3"_s, u"2"_s, u"KAPAT"_s};
        QTest::newRow("one second") << 1 << QStringList{u"KAPAT"_s};
        QTest::newRow("no delay still waits one tick") << 0 << QStringList{u"KAPAT"_s};
    }

    void countdownCaptions()
    {
        QFETCH(int, AdvertTime);
        QFETCH(QStringList, captions);

        RemoteCommandRunner(*m_maker, m_boxes)
            .run(u"BANNER.MIDDLE:%1|%2|400x300\r\nEND"_s.arg(page(u"orta"_s)).arg(AdvertTime));
        TReklam* advert = m_maker->advert(AdvertSlot::Middle);
        QVERIFY(advert && advert->isVisible());
        QPushButton* button = advert->Button_CloseWindow;
        QVERIFY(button->isVisible());
        // The button reads "KAPAT" before the first tick as well, so the caption alone does not
        // tell whether it can be pressed; the enabled state does.
        QCOMPARE(button->text(), u"KAPAT"_s);
        QVERIFY(!button->isEnabled());
        QVERIFY(!m_main->isEnabled());
        QVERIFY(advert->isEnabled());
        QVERIFY(advert->Timer_CloseController.isActive());
        // In an advert 400 wide this puts the button's left edge at 400 - 73 - 10 = 317.
        QCOMPARE(button->geometry().topLeft(), QPoint(400 - 73 - 10, 10));

        QStringList seen;
        // The button is checked before every tick, so it may become usable only with the last one.
        // Calling the timer's handler directly spares the test from waiting out real seconds.
        for (int tick = 0; tick < captions.size(); ++tick) {
            QVERIFY(!button->isEnabled());
            advert->Timer_CloseControllerTimer();
            seen << button->text();
        }
        QCOMPARE(seen, captions);
        QVERIFY(button->isEnabled());
        QVERIFY(!advert->Timer_CloseController.isActive());

        // Closing has to undo everything the command did: the advert and the shade go and the main
        // window is usable again.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!advert->isVisible());
        QVERIFY(!m_shade->isVisible());
        QVERIFY(m_main->isEnabled());
        QCOMPARE(m_maker->advert(AdvertSlot::Middle), advert); // hidden, not destroyed
    }

    // Offscreen, as where no compositing manager runs, a window cannot be translucent: the shade
    // would be drawn opaque black over the program. The main window is kept from use without it,
    // also when the service sends the shade without an advert, and comes back with "KAPAT".
    void withoutTranslucencyTheProgramStaysInSight()
    {
        if (QGuiApplication::platformName() != u"offscreen"_s)
            QSKIP("the offscreen platform is the one known to have no translucent windows");
        QVERIFY(!TGolgelendirme::canBeTranslucent());

        // The delay is "x", not a number. The main window has to be disabled all the same.
        RemoteCommandRunner(*m_maker, m_boxes).run(u"BANNER.MIDDLE:%1|x|400x300\r\nEND"_s.arg(page(u"orta"_s)));
        QVERIFY(!m_shade->isVisible());
        QVERIFY(!m_main->isEnabled());

        RemoteCommandRunner(*m_maker, m_boxes).run(u"BANNER.MIDDLE:%1|1|400x300\r\nEND"_s.arg(page(u"orta"_s)));
        TReklam* advert = m_maker->advert(AdvertSlot::Middle);
        QVERIFY(advert && advert->isVisible());
        QVERIFY(!m_shade->isVisible());
        QVERIFY(!m_main->isEnabled());
        // With a delay of 1 a single tick enables the button; before it the click would have no
        // effect.
        advert->Timer_CloseControllerTimer();
        QTest::mouseClick(advert->Button_CloseWindow, Qt::LeftButton);
        QVERIFY(!advert->isVisible());
        QVERIFY(m_main->isEnabled());
    }

    void bannersAroundTheMainWindow()
    {
        // "BUTTOM" is the spelling the command uses for the Bottom slot. The right banner gives a
        // single number, 120, and is expected as 120x120.
        const QString response =
            u"BANNER.MIDDLE:%1|3|400x300\r\nBANNER.TOP:%2|600x60\r\nBANNER.LEFT:%3|120x400\r\n"
            u"BANNER.RIGHT:%4|120\r\nBANNER.BUTTOM:%5|600x60\r\n"
            u"BANNER.OTURUMKURTAR:%6|300x200\r\nEND"_s.arg(page(u"orta"_s), page(u"ust"_s), page(u"sol"_s),
                                                           page(u"sag"_s), page(u"alt"_s), page(u"ok"_s));
        RemoteCommandRunner(*m_maker, m_boxes).run(response);
        const QRect main = m_main->frameGeometry();

        // Where windows can be translucent the shade dims the main window; elsewhere it stays hidden.
        QVERIFY(!m_main->isEnabled());
        QCOMPARE(m_shade->isVisible(), TGolgelendirme::canBeTranslucent());
        if (m_shade->isVisible()) {
            QCOMPARE(m_shade->frameGeometry(), main);
            // Qt keeps the opacity as a fraction, so it is scaled to 0..255 and rounded; 175 is
            // about 0.69.
            QCOMPARE(qRound(m_shade->windowOpacity() * 255), 175);
            QVERIFY(!m_shade->isEnabled());
        }

        // A failed check leaves only this lambda; the test is marked as failed and goes on with
        // the next advert.
        const auto check = [](TReklam* advert, const QSize& size, const QPoint& position, bool closeable) {
            QVERIFY(advert);
            QVERIFY(advert->isVisible());
            QCOMPARE(advert->size(), size);
            QCOMPARE(advert->pos(), position);
            QCOMPARE(advert->AdvertCloseAble, closeable);
            QCOMPARE(advert->Button_CloseWindow->isVisible(), closeable);
        };
        check(m_maker->advert(AdvertSlot::Middle), {400, 300},
              main.topLeft() + QPoint((main.width() - 400) / 2, (main.height() - 300) / 2), true);
        // The banner is 60 high and sits 62 above the frame's top, which leaves a gap of 2 pixels.
        // The left one does the same with 120 and 122.
        check(m_maker->advert(AdvertSlot::Top), {600, 60}, main.topLeft() + QPoint(0, -62), false);
        check(m_maker->advert(AdvertSlot::Left), {120, 400}, main.topLeft() + QPoint(-122, 5), false);
        // QRect::right() is the last pixel inside, so + 3 gives the same gap of 2: with left 200
        // and width 800 it is 999, and the advert starts at 1002. bottom() works alike.
        check(m_maker->advert(AdvertSlot::Right), {120, 120}, QPoint(main.right() + 3, main.top() + 5), false);
        check(m_maker->advert(AdvertSlot::Bottom), {600, 60}, QPoint(main.left(), main.bottom() + 3), false);

        QCOMPARE(m_state->OturumKurtarAdvertURL, page(u"ok"_s));
        QVERIFY(!m_tabBrowser->isHidden());
        // One pixel from the tab's right and top edges: x is 1030 - 300 - 1 = 729. The geometry
        // set in init() is replaced.
        QCOMPARE(m_tabBrowser->geometry(), QRect(1030 - 300 - 1, 1, 300, 200));
        QTRY_COMPARE(m_tabBrowser->url().toString(), page(u"ok"_s));

        // Resizing moves the visible adverts and stretches the shade; the closed middle one stays put.
        m_maker->advert(AdvertSlot::Middle)->Button_CloseWindowClick();
        const QPoint middleBefore = m_maker->advert(AdvertSlot::Middle)->pos();
        m_main->resize(900, 700);
        m_maker->AdvertPosUpdate();
        QCOMPARE(m_maker->advert(AdvertSlot::Bottom)->pos(),
                 QPoint(m_main->frameGeometry().left(), m_main->frameGeometry().bottom() + 3));
        QCOMPARE(m_maker->advert(AdvertSlot::Middle)->pos(), middleBefore);
    }

    void followedLinkOpensOutsideAndTheAdvertComesBack()
    {
        RemoteCommandRunner(*m_maker, m_boxes).run(u"BANNER.TOP:%1|600x60\r\nEND"_s.arg(page(u"ust"_s)));
        TReklam* advert = m_maker->advert(AdvertSlot::Top);
        QVERIFY(advert);
        QTRY_COMPARE(advert->Chromium->url().toString(), page(u"ust"_s));
        QTRY_COMPARE(advert->Chromium->page()->title(), u"Reklam"_s);
        // A script navigation before the load has finished is the page's own redirect, not a user's.
        QTRY_VERIFY(!advert->Chromium->page()->isLoading());

        const QString elsewhere = page(u"kampanya"_s);
        // Stands in for a click on a link: the advert's page tries to go to another address.
        advert->Chromium->page()->runJavaScript(u"location.href = '%1';"_s.arg(elsewhere));
        QTRY_COMPARE(m_recorder.opened, QList<QUrl>{QUrl(elsewhere)});
        QTRY_COMPARE(advert->Chromium->url().toString(), page(u"ust"_s));
        // QTRY_COMPARE stops at the first match, so a second opening that came late would be
        // missed without this pause.
        QTest::qWait(300);
        QCOMPARE(m_recorder.opened.size(), 1); // coming back opens nothing
    }

    void advertAddressThatRedirectsSettles()
    {
        const QString address = m_service.origin() + u"/kandil/reklam/yonlendir/sag"_s;
        RemoteCommandRunner(*m_maker, m_boxes).run(u"BANNER.RIGHT:%1|120x400\r\nEND"_s.arg(address));
        TReklam* advert = m_maker->advert(AdvertSlot::Right);
        QVERIFY(advert);
        QTRY_COMPARE(advert->Chromium->url().toString(), page(u"sag"_s));
        QTRY_COMPARE(advert->Chromium->page()->title(), u"Reklam"_s);
        QTRY_VERIFY(!advert->Chromium->page()->isLoading());
        // The redirect on the way to the page is part of loading the advert and must not reach the
        // default browser.
        QCOMPARE(m_recorder.opened, QList<QUrl>{});

        // A link followed from the redirected page still goes outside, and the advert comes back.
        const QString elsewhere = page(u"kampanya"_s);
        advert->Chromium->page()->runJavaScript(u"location.href = '%1';"_s.arg(elsewhere));
        QTRY_COMPARE(m_recorder.opened, QList<QUrl>{QUrl(elsewhere)});
        QTRY_COMPARE(advert->Chromium->url().toString(), page(u"sag"_s));
        // One request is the first load, the other the return after the link. The advert therefore
        // goes back to the address from the command and is redirected again, not straight to the
        // page it had ended on.
        QCOMPARE(m_service.receivedTargets(u"/kandil/reklam/yonlendir/"_s).size(), 2);
    }

    // Here the advert is shown in the tab's own browser instead of a TReklam window, yet links
    // must go outside in the same way.
    void oturumKurtarAdvertFollowsTheSameRule()
    {
        RemoteCommandRunner(*m_maker, m_boxes).run(u"BANNER.OTURUMKURTAR:%1|300x200\r\nEND"_s.arg(page(u"ok"_s)));
        QTRY_COMPARE(m_tabBrowser->url().toString(), page(u"ok"_s));
        QTRY_COMPARE(m_tabBrowser->page()->title(), u"Reklam"_s);
        QTRY_VERIFY(!m_tabBrowser->page()->isLoading());
        const QString elsewhere = page(u"baska"_s);
        m_tabBrowser->page()->runJavaScript(u"location.href = '%1';"_s.arg(elsewhere));
        QTRY_COMPARE(m_recorder.opened, QList<QUrl>{QUrl(elsewhere)});
        QTRY_COMPARE(m_tabBrowser->url().toString(), page(u"ok"_s));
    }

    void contactPageLoadsTheBundledPage()
    {
        // No page, and so no renderer, until the page is first shown.
        QVERIFY(m_contactBrowser->findChildren<QWebEnginePage*>().isEmpty());
        m_contactSheet->show();
        QCOMPARE(m_contactBrowser->page()->profile(), m_maker->profile());
        // The spy is attached before events are processed again, so the end of the load is not
        // missed. The signal's argument tells whether the load succeeded.
        QSignalSpy loaded(m_contactBrowser->page(), &QWebEnginePage::loadFinished);
        QTRY_VERIFY(!loaded.isEmpty());
        QVERIFY(loaded.last().at(0).toBool());
        QCOMPARE(m_contactBrowser->url(), QUrl(u"qrc:/kandil/iletisim.html"_s));
        QTRY_COMPARE(m_contactBrowser->title(), u"Kandil – İletişim"_s);
    }

    void oturumKurtarAdvertPageComesWithItsCommand()
    {
        // Looked up among the children because QWebEngineView::page() creates a page when there is
        // none, which would defeat the check.
        QVERIFY(m_tabBrowser->findChildren<QWebEnginePage*>().isEmpty());
        QVERIFY(m_tabBrowser->isHidden());
        RemoteCommandRunner(*m_maker, m_boxes).run(u"BANNER.OTURUMKURTAR:%1|300x200\r\nEND"_s.arg(page(u"ok"_s)));
        // A page the view had made for itself would use the default profile, so equal profiles
        // show that the maker put its own page in.
        QCOMPARE(m_tabBrowser->page()->profile(), m_maker->profile());
        QVERIFY(m_tabBrowser->isVisible());
        QTRY_COMPARE(m_tabBrowser->url().toString(), page(u"ok"_s));
    }
};

// The Q_OBJECT classes are defined in this source file, so moc's output is included after them.
QTEST_MAIN(tst_Adverts)
#include "tst_adverts.moc"
