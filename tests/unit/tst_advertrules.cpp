/*
 * Checks two rules for adverts around a main window, each with its own data table: where an advert
 * of a given size goes, and what follows when its browser arrives at another address. QTest runs a
 * test once for each row of the _data function that shares its name, and the names fetched must
 * match the columns. A placement row fills one slot, reads the same slot back and compares the
 * shade too.
 */
#include "AdvertPlacement.h"
#include "TReklam.h"

#include <QTest>

using namespace Qt::StringLiterals;

// QTest keeps column values by metatype, so these optional types must be declared before addColumn
// and QFETCH can use them.
Q_DECLARE_METATYPE(std::optional<QSize>)
Q_DECLARE_METATYPE(std::optional<QPoint>)
Q_DECLARE_METATYPE(std::optional<QRect>)

class tst_AdvertRules : public QObject
{
    Q_OBJECT

private slots:
    void placement_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<bool>("shadeVisible");
        QTest::addColumn<std::optional<QSize>>("advert"); // visible advert of the slot named by the row
        QTest::addColumn<QString>("slot");
        QTest::addColumn<std::optional<QPoint>>("position");
        QTest::addColumn<std::optional<QRect>>("shade");

        // Most rows share this window: left 100, top 50, width 800, height 600. Centring a 400 x
        // 300 advert gives x = 100 + (800 - 400) / 2 = 300 and y = 50 + (600 - 300) / 2 = 200.
        const QRect main(100, 50, 800, 600);
        // An empty optional of the column's exact type, since QTest checks the type of each value
        // streamed into a row.
        const std::optional<QRect> noShade;
        QTest::newRow("middle centred") << main << false << std::optional(QSize(400, 300)) << u"middle"_s
                                        << std::optional(QPoint(300, 200)) << noShade;
        QTest::newRow("middle with the shade stretched over the main window")
            << main << true << std::optional(QSize(400, 300)) << u"middle"_s << std::optional(QPoint(300, 200))
            << std::optional(main);
        // The exact centre is 200.5, 150.5; both go down to the even neighbour, 200 and 150.
        QTest::newRow("half pixels round to even, down")
            << QRect(0, 0, 801, 601) << false << std::optional(QSize(400, 300)) << u"middle"_s
            << std::optional(QPoint(200, 150)) << noShade;
        // Here x is 203.5 and goes up to 204, while y is 152.5 and goes down to 152. Plain
        // rounding up would give 153.
        QTest::newRow("half pixels round to even, up")
            << QRect(0, 0, 807, 605) << false << std::optional(QSize(400, 300)) << u"middle"_s
            << std::optional(QPoint(204, 152)) << noShade;
        // Rounding applies to the finished coordinate: -101 + 199.5 = 98.5 gives 98, and -1 +
        // 149.5 = 148.5 gives 148. Rounding the offsets first would give 99 and 149.
        QTest::newRow("half pixels left of the screen")
            << QRect(-101, -1, 800, 600) << false << std::optional(QSize(401, 301)) << u"middle"_s
            << std::optional(QPoint(98, 148)) << noShade;
        // The advert sticks out equally on both sides: (300 - 400) / 2 = -50 and (200 - 300) / 2 =
        // -50.
        QTest::newRow("advert larger than the main window")
            << QRect(0, 0, 300, 200) << false << std::optional(QSize(400, 300)) << u"middle"_s
            << std::optional(QPoint(-50, -50)) << noShade;
        // The shade is requested here, yet without a middle advert none is expected.
        QTest::newRow("closed middle: nothing placed, no shade")
            << main << true << std::optional<QSize>() << u"middle"_s << std::optional<QPoint>() << noShade;
        // Side adverts stand 2 pixels off the window and 5 below its top: x = 100 - 120 - 2 = -22,
        // y = 50 + 5 = 55.
        QTest::newRow("left") << main << false << std::optional(QSize(120, 400)) << u"left"_s
                              << std::optional(QPoint(-22, 55)) << noShade;
        // The window's right edge is 100 + 800 = 900, and the gap of 2 makes 902.
        QTest::newRow("right") << main << false << std::optional(QSize(120, 400)) << u"right"_s
                               << std::optional(QPoint(902, 55)) << noShade;
        // Top and bottom adverts start at the window's left edge, again with a gap of 2: y = 50 -
        // 60 - 2 = -12 above, 50 + 600 + 2 = 652 below.
        QTest::newRow("top") << main << false << std::optional(QSize(600, 60)) << u"top"_s
                             << std::optional(QPoint(100, -12)) << noShade;
        QTest::newRow("bottom") << main << false << std::optional(QSize(600, 60)) << u"bottom"_s
                                << std::optional(QPoint(100, 652)) << noShade;
        QTest::newRow("hidden side advert stays")
            << main << false << std::optional<QSize>() << u"left"_s << std::optional<QPoint>() << noShade;
    }

    void placement()
    {
        QFETCH(QRect, main);
        QFETCH(bool, shadeVisible);
        QFETCH(std::optional<QSize>, advert);
        QFETCH(QString, slot);
        QFETCH(std::optional<QPoint>, position);
        QFETCH(std::optional<QRect>, shade);

        AdvertPlacement::Input input;
        input.main = main;
        input.shadeVisible = shadeVisible;
        // The row's slot name picks the member to fill, and the same chain picks the one to read
        // below. A name other than the first four ends up at bottom, so a misspelt slot would not
        // be reported.
        std::optional<QSize>* inputSlot = slot == u"middle"_s  ? &input.middle
                                          : slot == u"left"_s  ? &input.left
                                          : slot == u"right"_s ? &input.right
                                          : slot == u"top"_s   ? &input.top
                                                               : &input.bottom;
        *inputSlot = advert;
        const AdvertPlacement placement = AdvertPlacement::compute(input);
        const std::optional<QPoint>& placed = slot == u"middle"_s  ? placement.middle
                                              : slot == u"left"_s  ? placement.left
                                              : slot == u"right"_s ? placement.right
                                              : slot == u"top"_s   ? placement.top
                                                                   : placement.bottom;
        QCOMPARE(placed, position);
        QCOMPARE(placement.shade, shade);
    }

    void addressAction_data()
    {
        QTest::addColumn<QString>("newAddress");
        QTest::addColumn<QString>("advertAddress");
        QTest::addColumn<int>("action");

        // The actions travel as int, which QTest can store without a metatype for the enum.
        const int keep = int(TReklam::AddressAction::Keep);
        const int reload = int(TReklam::AddressAction::Reload);
        const int open = int(TReklam::AddressAction::ReloadAndOpen);
        const QString advert = u"http://reklam.example/orta.html"_s;
        QTest::newRow("blank page") << u"about:blank"_s << advert << keep;
        QTest::newRow("own address") << advert << advert << keep;
        // Letter case is ignored in the path as well as in the scheme and host.
        QTest::newRow("own address in other letter case") << u"HTTP://Reklam.Example/ORTA.html"_s << advert << keep;
        // A missing slash after the bare host must not count as leaving the advert, or its own
        // page would be taken for a followed link.
        QTest::newRow("own address as the browser writes it")
            << u"http://reklam.example/"_s << u"http://reklam.example"_s << keep;
        // A foreign http or https address is opened as well as the advert reloaded; the other
        // schemes below expect the reload alone.
        QTest::newRow("followed http link") << u"http://satici.example/kampanya"_s << advert << open;
        QTest::newRow("followed https link in capitals") << u"HTTPS://satici.example/"_s << advert << open;
        QTest::newRow("local file is not handed to the shell")
            << u"file:///C:/Windows/notepad.exe"_s << advert << reload;
        QTest::newRow("script address is not handed to the shell") << u"javascript:alert(1)"_s << advert << reload;
        QTest::newRow("other scheme") << u"ms-settings:privacy"_s << advert << reload;
    }

    void addressAction()
    {
        QFETCH(QString, newAddress);
        QFETCH(QString, advertAddress);
        QFETCH(int, action);
        QCOMPARE(int(TReklam::addressAction(newAddress, advertAddress)), action);
    }
};

// Runs with a QCoreApplication only, so the code these tests call has to work without a GUI
// application.
QTEST_GUILESS_MAIN(tst_AdvertRules)
#include "tst_advertrules.moc"
