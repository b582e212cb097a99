/*
 * Builds each window directly, with no service around it, and checks its state first as
 * constructed and then once shown. The notice must start its spinner and centre itself when shown,
 * and the shade is tried at several opacities. Checks that depend on a window being on the screen
 * come after the wait for its exposure.
 */
#include "ActivityIndicator.h"
#include "TBilgilendirme.h"
#include "TGolgelendirme.h"

#include <QLabel>
#include <QtTest>

// The small windows that live for the whole process: the notice shown during the logout at exit,
// and the shade behind the middle advert.
class tst_AuxWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Kandil")); }

    void noticeWindowLayout();
    void noticeWindowOnShow();
    void spinnerTurnsOnlyWhileAnimating();
    void shadeWindow_data();
    void shadeWindow();
};

void tst_AuxWindows::noticeWindowLayout()
{
    TBilgilendirme notice;
    const Qt::WindowFlags flags = notice.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    // With CustomizeWindowHint Qt adds no default title bar buttons, so the three below stay
    // absent unless asked for.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(notice.size(), QSize(190, 40));
    QCOMPARE(notice.Label1->text(), QStringLiteral("Güvenli Çıkış Yapılıyor ..."));
    QCOMPARE(notice.Label1->pos(), QPoint(43, 14));
    QCOMPARE(notice.ActivityIndicator->pos(), QPoint(8, 8));
    QCOMPARE(notice.ActivityIndicator->frameDelay(), 100);
    QVERIFY(!notice.ActivityIndicator->isAnimating());
    QVERIFY(notice.isHidden());
}

void tst_AuxWindows::noticeWindowOnShow()
{
    TBilgilendirme notice;
    notice.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notice));
    QCOMPARE(notice.windowTitle(), QStringLiteral("Kandil"));
    QVERIFY(notice.ActivityIndicator->isAnimating());
    if (const QScreen* screen = notice.screen()) {
        // Two pixels of slack cover the rounding of centres for odd and even sizes.
        const QPoint offset = notice.frameGeometry().center() - screen->availableGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2, "centred on the screen");
    }
}

void tst_AuxWindows::spinnerTurnsOnlyWhileAnimating()
{
    ActivityIndicator spinner;
    spinner.setFrameDelay(10);
    const int still = spinner.frame();
    // Five times the frame delay, so a running spinner would have moved on.
    QTest::qWait(50);
    QCOMPARE(spinner.frame(), still);

    spinner.startAnimation();
    QTRY_VERIFY(spinner.frame() != still);
    spinner.stopAnimation();
    // Read after stopAnimation(), so a frame that turned before the stop does not count.
    const int stopped = spinner.frame();
    QTest::qWait(50);
    QCOMPARE(spinner.frame(), stopped);
}

void tst_AuxWindows::shadeWindow_data()
{
    QTest::addColumn<int>("value");
    QTest::newRow("transparent") << 0;
    QTest::newRow("the advert's shade") << 175;
    QTest::newRow("opaque") << 255;
}

void tst_AuxWindows::shadeWindow()
{
    QFETCH(int, value);

    TGolgelendirme shade;
    QVERIFY(shade.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!shade.isEnabled());
    QVERIFY(shade.testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(shade.size(), QSize(223, 191));
    QVERIFY(shade.isHidden());
    shade.SetWindowOpacity(static_cast<quint8>(value));
    QCOMPARE(qRound(shade.windowOpacity() * 255), value);
    shade.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shade));
    // grab() paints the widget itself without the window's opacity, so the pixel is black even in
    // the row with opacity 0.
    QCOMPARE(shade.grab().toImage().pixelColor(100, 100), QColor(Qt::black));
}

QTEST_MAIN(tst_AuxWindows)
#include "tst_auxwindows.moc"
