#include "AnsiCodePage.h"
#include "AyarlarTable.h"
#include "DemoPortal.h"
#include "DemoService.h"
#include "ExDB.h"
#include "MakerService.h"
#include "Pacing.h"
#include "ProcessLifetime.h"
#include "RecordingMessages.h"
#include "TGolgelendirme.h"
#include "TMain.h"
#include "TReklam.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

// The real main window asks the demo's maker's service once when it is shown and carries out the
// answer's commands on the window thread.
class tst_ServiceCommands : public QObject
{
    Q_OBJECT

private slots:
    void answerArrangesTheMainWindowAndItsAdverts()
    {
        DemoService service;
        QVERIFY(service.start());
        const QString pages = service.origin() + u"/kandil/reklam/"_s;
        // The window stays inside the offscreen screen (800x800): a platform keeps a window that
        // lies off the screen's left edge within reach and moves it by its frame.
        service.setAnswer(
            u"BANNER.TOP:%1ust.html|600x60\r\nBANNER.MIDDLE:%1orta.html|2|300x200\r\n"
            u"RESIZE:700x500\r\nPOSFIX:-20x10\r\nBANNER.OTURUMKURTAR:%1ok.html|200x100\r\nEND"_s.arg(pages));

        InstallSettings settings;
        settings.portalHost = u"127.0.0.1:1"_s; // refused at once
        settings.serviceHost = service.host();
        TGolgelendirme shade;
        RecordingMessages boxes;
        ProcessLifetime lifetime;
        auto main = std::make_unique<TMain>(settings, DataFolder::decide(), boxes, lifetime, briefPacing());
        main->SetShadeWindow(&shade);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));

        MakerService* maker = main->Service();
        QTRY_VERIFY_WITH_TIMEOUT(maker->advert(AdvertSlot::Middle) && maker->advert(AdvertSlot::Middle)->isVisible(),
                                 20000);
        QTRY_COMPARE(main->State().OturumKurtarAdvertURL, pages + u"ok.html"_s);
        QTRY_COMPARE(main->frameGeometry().size(), QSize(700, 500));

        const QStringList requests = service.receivedTargets(u"/kandil/kandil.php"_s);
        QCOMPARE(requests.size(), 1);
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        QVERIFY2(requests.first().startsWith(
                     u"/kandil/kandil.php?v=1.4&swidth=%1&sheight=%2&rnd="_s.arg(screen.width()).arg(screen.height())),
                 qPrintable(requests.first()));

        const QPoint centred((screen.width() - 700) / 2, (screen.height() - 500) / 2);
        QCOMPARE(main->frameGeometry().topLeft(), centred + QPoint(-20, 10));
        QVERIFY(!main->isEnabled());
        QCOMPARE(shade.isVisible(), TGolgelendirme::canBeTranslucent());
        TReklam* top = maker->advert(AdvertSlot::Top);
        QVERIFY(top && top->isVisible());
        QCOMPARE(top->size(), QSize(600, 60));

        // The main window was moved after the banners: the next resize brings the adverts along.
        main->resize(main->width() - 10, main->height());
        QTRY_COMPARE(top->pos(), main->frameGeometry().topLeft() - QPoint(0, 62));
        if (shade.isVisible())
            QCOMPARE(shade.geometry(), main->frameGeometry());

        // Shown again, the window asks nothing more.
        main->WebAyalariUygula();
        QTest::qWait(200);
        QCOMPARE(service.receivedTargets(u"/kandil/kandil.php"_s).size(), 1);
    }

    // The adverts are made once the user has the login form in front of them: made earlier, their
    // windows and renderers hold up the portal's start page. The portal answers slowly here, so the
    // service's answer is in long before the login page.
    void advertsComeAfterTheLoginFormIsFilled()
    {
        DemoPortalOptions options = DemoPortalOptions::demoAccount();
        options.latencyMs = 300;
        DemoPortal portal(options);
        QTemporaryDir dir;
        InstallSettings settings;
        settings.extraCaFile = dir.filePath(u"ca.pem"_s);
        // The CA file is written before the main window is made, since the settings hand over just
        // its path.
        QVERIFY(portal.writeCaPem(settings.extraCaFile));
        QVERIFY(portal.start());
        QVERIFY(portal.service().start());
        portal.service().setAnswer(
            u"BANNER.TOP:%1/kandil/reklam/ust.html|600x60\r\nEND"_s.arg(portal.service().origin()));
        settings.portalHost = portal.host();
        settings.serviceHost = portal.service().host();

        QVERIFY(QDir().mkpath(dir.filePath(u"program"_s)));
        // The same DataFolder goes to the store below and to the main window, so both use one
        // database.
        const DataFolder data = DataFolder::decide(dir.filePath(u"program/"_s), dir.filePath(u"user/"_s));
        {
            // The file is named after the running executable, here the test itself. The block
            // closes the store before the main window is made, so the account is written and the
            // database released by then.
            TExDB db(data.path() + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + u".exdb"_s,
                     AnsiCodePage::fromUnicode(settings.storeKey), true, false);
            const AyarlarTable stored(db);
            stored.Write(AyarlarTable::KullaniciKodu, options.userCode);
            stored.Write(AyarlarTable::Parola, options.password);
            stored.Write(AyarlarTable::Sifre, options.pin);
        }
        TGolgelendirme shade;
        RecordingMessages boxes;
        ProcessLifetime lifetime;
        auto main = std::make_unique<TMain>(settings, data, boxes, lifetime, briefPacing());
        main->SetShadeWindow(&shade);
        MakerService* maker = main->Service();
        bool loginPageLoaded = false;
        bool serviceAskedByThen = false;
        bool advertByThen = false;
        // Takes its snapshot at the first finished load of the popup and ignores later ones, such
        // as the page after the login, by which time an advert may rightly exist.
        connect(main->WebBrowserPopup->page(), &QWebEnginePage::loadFinished, main.get(), [&] {
            if (loginPageLoaded)
                return;
            loginPageLoaded = true;
            serviceAskedByThen = !portal.service().receivedTargets(u"/kandil/kandil.php"_s).isEmpty();
            advertByThen = maker->advert(AdvertSlot::Top) != nullptr;
        });
        main->show();

        QTRY_VERIFY_WITH_TIMEOUT(
            loginPageLoaded && maker->advert(AdvertSlot::Top) && maker->advert(AdvertSlot::Top)->isVisible(), 20000);
        // Gives the next check its meaning: the service had been asked when the login page loaded,
        // so a missing advert was held back and not merely late.
        QVERIFY(serviceAskedByThen);
        QVERIFY(!advertByThen);
        // Neither the stored login nor the service's answer may raise a message box.
        QCOMPARE(boxes.log, QStringList{});
    }
};

// TMain and the adverts are widgets, so a full application object is needed here.
QTEST_MAIN(tst_ServiceCommands)
#include "tst_servicecommands.moc"
