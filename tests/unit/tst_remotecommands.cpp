#include "DemoService.h"
#include "ExLib.h"
#include "HttpClient.h"
#include "RecordingMessages.h"
#include "RemoteCommandRunner.h"
#include "RemoteCommandSchedule.h"
#include "RemoteCommandTarget.h"
#include "RemoteCommands.h"
#include "RemoteSettingsRequest.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// The names go into the log and must match the expected rows. Without a default label the compiler
// can warn about a new slot that is not handled, and the return after the switch gives every path
// a value.
const char* slotName(AdvertSlot slot)
{
    switch (slot) {
    case AdvertSlot::Middle:
        return "middle";
    case AdvertSlot::Top:
        return "top";
    case AdvertSlot::Left:
        return "left";
    case AdvertSlot::Right:
        return "right";
    case AdvertSlot::Bottom:
        break;
    }
    return "bottom";
}

// Records every operation of the command step as one line of text.
class RecordingTarget : public RemoteCommandTarget
{
public:
    // One list for all operations keeps their relative order, which separate lists per kind would
    // lose.
    QStringList log;
    // Expected positions are worked out from this start: left and top 10, 800 wide, 600 high.
    // Sizing and moving change it, so a later command sees the result of an earlier one.
    QRect bounds{10, 10, 800, 600};
    QString startedProgram;
    QString startedParameters;

    QRect mainBounds() const override { return bounds; }
    void setMainSize(int width, int height) override
    {
        // setSize keeps the top left corner, so only moveMain changes the position.
        bounds.setSize({width, height});
        log << u"size %1x%2"_s.arg(width).arg(height);
    }
    void moveMain(int left, int top) override
    {
        bounds.moveTo(left, top);
        log << u"move %1,%2"_s.arg(left).arg(top);
    }
    // A fixed size makes the centring rows independent of the machine the test runs on.
    QSize primaryScreenSize() const override { return {1920, 1080}; }
    void showShadeOverMain() override { log << u"shade"_s; }
    void createAdvert(AdvertSlot slot) override { log << u"create "_s + QLatin1String(slotName(slot)); }
    void makeAdvertCloseAble(AdvertSlot slot, int seconds) override
    {
        log << u"closable %1 %2"_s.arg(QLatin1String(slotName(slot))).arg(seconds);
    }
    void setAdvertUrl(AdvertSlot slot, const QString& url) override
    {
        log << u"url %1 %2"_s.arg(QLatin1String(slotName(slot)), url);
    }
    void showAdvert(AdvertSlot slot, int width, int height) override
    {
        log << u"show %1 %2x%3"_s.arg(QLatin1String(slotName(slot))).arg(width).arg(height);
    }
    void AdvertPosUpdate() override { log << u"place"_s; }
    void showOturumKurtarAdvert(const QString& url, int width, int height) override
    {
        log << u"oturumkurtar %1 %2x%3"_s.arg(url).arg(width).arg(height);
    }
    void placeOturumKurtarAdvert() override { log << u"tabshow"_s; }
    // Returns at once, so the rows with "wait 25" take no real time.
    void waitWithMessages(int cycles) override { log << u"wait %1"_s.arg(cycles); }
    void startProgram(const QString& program, const QString& parameters) override
    {
        // Both values contain paths made at run time, so they are kept apart and the log gets only
        // a fixed word.
        startedProgram = program;
        startedParameters = parameters;
        log << u"start"_s;
    }
    // Control returns to the runner here, unlike in a real quit. A row that ends in "quit"
    // therefore shows that the runner itself stopped carrying out commands.
    void quitApplication() override { log << u"quit"_s; }
};

} // namespace

class tst_RemoteCommands : public QObject
{
    Q_OBJECT

private:
    RecordingMessages m_boxes;

private slots:
    void init()
    {
        m_boxes.clear();
        m_boxes.answer = false;
        m_boxes.whileShown = nullptr;
    }

    void parse_data()
    {
        QTest::addColumn<QString>("response");
        QTest::addColumn<QStringList>("expected"); // "KEY=value" in the order carried out

        QTest::newRow("value ends at the carriage return")
            << u"TERMINATE:1\r\nBANNER.TOP:x|1x1\r\nend"_s << QStringList{u"TERMINATE:=1"_s, u"BANNER.TOP:=x|1x1"_s};
        // A value needs a carriage return and line feed after it, which is why the other rows
        // close with a line such as "end".
        QTest::newRow("the last line never takes effect") << u"TERMINATE:1"_s << QStringList{};
        QTest::newRow("line feeds alone end nothing") << u"TERMINATE:1\nBANNER.TOP:x|1x1\nend"_s << QStringList{};
        QTest::newRow("lower-case key is not a key") << u"terminate:1\r\nend"_s << QStringList{};
        // The result follows a fixed order of keys: UPDATE was sent last here but comes out first,
        // and POSFIX was sent first but comes out last.
        QTest::newRow("service order, not text order")
            << u"POSFIX:1x1\r\nRESIZE:2x2\r\nBANNER.LEFT:l|3x3\r\nUPDATE:u|d\r\nend"_s
            << QStringList{u"UPDATE:=u|d"_s, u"BANNER.LEFT:=l|3x3"_s, u"RESIZE:=2x2"_s, u"POSFIX:=1x1"_s};
        QTest::newRow("first occurrence only")
            << u"BANNER.TOP:a|1x1\r\nBANNER.TOP:b|2x2\r\nend"_s << QStringList{u"BANNER.TOP:=a|1x1"_s};
        // The key is found wherever it stands in the text, so the xx before it does no harm.
        QTest::newRow("key anywhere on a line")
            << u"xxBANNER.RIGHT:r|5x5\r\nend"_s << QStringList{u"BANNER.RIGHT:=r|5x5"_s};
        // A line break directly after the colon does not end the value. The next break does, so
        // the value begins with that first break and takes in the following line.
        QTest::newRow("key right before its line break takes the next line")
            << u"BANNER.TOP:\r\na|1x1\r\nend"_s << QStringList{u"BANNER.TOP:=\r\na|1x1"_s};
        // Only BANNER.BUTTOM is a key. The line with the usual spelling is passed over without
        // disturbing the one after it.
        QTest::newRow("bottom is spelled as the service sends it")
            << u"BANNER.BOTTOM:a|1x1\r\nBANNER.BUTTOM:b|2x2\r\nend"_s << QStringList{u"BANNER.BUTTOM:=b|2x2"_s};
        QTest::newRow("value kept untrimmed") << u"TERMINATE: 1 \r\nend"_s << QStringList{u"TERMINATE:= 1 "_s};
        // Sent in a mixed order; the expected list is the complete order in which commands are
        // carried out.
        QTest::newRow("all ten keys")
            << u"BANNER.OTURUMKURTAR:o|1x1\r\nBANNER.MIDDLE:m|3|1x1\r\nBANNER.BUTTOM:b|1x1\r\n"
               u"BANNER.RIGHT:r|1x1\r\nBANNER.LEFT:l|1x1\r\nBANNER.TOP:t|1x1\r\nPOSFIX:1x1\r\nRESIZE:1x1\r\n"
               u"UPDATE:u\r\nTERMINATE:t\r\nend"_s
            << QStringList{u"TERMINATE:=t"_s,
                           u"UPDATE:=u"_s,
                           u"BANNER.MIDDLE:=m|3|1x1"_s,
                           u"BANNER.TOP:=t|1x1"_s,
                           u"BANNER.LEFT:=l|1x1"_s,
                           u"BANNER.RIGHT:=r|1x1"_s,
                           u"BANNER.BUTTOM:=b|1x1"_s,
                           u"BANNER.OTURUMKURTAR:=o|1x1"_s,
                           u"RESIZE:=1x1"_s,
                           u"POSFIX:=1x1"_s};
    }

    void parse()
    {
        QFETCH(QString, response);
        QFETCH(QStringList, expected);
        QStringList actual;
        // key() gives the name with its colon, so adding the equals sign makes entries such as
        // "TERMINATE:=1".
        for (const RemoteCommand& command : RemoteCommands::parse(response))
            actual << RemoteCommands::key(command.kind) + u'=' + command.value;
        QCOMPARE(actual, expected);
    }

    void numberPair_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("first"); // -1000: no number
        QTest::addColumn<int>("second");

        QTest::newRow("pair") << u"300x250"_s << 300 << 250;
        QTest::newRow("blanks around") << u" 300 x 250 "_s << 300 << 250;
        // Without an x the same text serves both halves, which is how a banner of size 300 becomes
        // 300x300.
        QTest::newRow("single number stands for both") << u"300"_s << 300 << 300;
        QTest::newRow("signed") << u"-20x+10"_s << -20 << 10;
        QTest::newRow("capital X is no separator") << u"300X250"_s << -1000 << -1000;
        QTest::newRow("not a number") << u"abc"_s << -1000 << -1000;
        // The halves are converted separately, so one may have a value while the other has none;
        // callers must check both.
        QTest::newRow("half a pair") << u"300xabc"_s << 300 << -1000;
        QTest::newRow("third part ignored for the second") << u"1x2x3"_s << 1 << 2;
        QTest::newRow("empty") << QString() << -1000 << -1000;
        // 99999999999 does not fit a 32-bit int, so the first half has no value, while the second
        // still gives 1.
        QTest::newRow("too large") << u"99999999999x1"_s << -1000 << 1;
    }

    void numberPair()
    {
        QFETCH(QString, text);
        QFETCH(int, first);
        QFETCH(int, second);
        const RemoteCommands::NumberPair pair = RemoteCommands::numberPair(text);
        QCOMPARE(pair.first.value_or(-1000), first);
        QCOMPARE(pair.second.value_or(-1000), second);
    }

    void run_data()
    {
        QTest::addColumn<QString>("response");
        // Every row here answers no. Accepting an update creates files on disk and has a test of
        // its own.
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("operations");

        // A value of exactly 1 quits without a box, and nothing after it is carried out.
        QTest::newRow("terminate 1 is silent")
            << u"TERMINATE:1\r\nBANNER.TOP:t|1x1\r\nend"_s << false << QStringList{} << QStringList{u"quit"_s};
        // The value is " 1" with its blank, which is not the silent 1, so it is shown as text. The
        // two blanks in the expected box are the log's own and the value's.
        QTest::newRow("terminate with text shows it untrimmed first")
            << u"TERMINATE: 1\r\nend"_s << false << QStringList{u"message:  1"_s} << QStringList{u"quit"_s};
        QTest::newRow("terminate as the only line does nothing")
            << u"TERMINATE:1"_s << false << QStringList{} << QStringList{};
        QTest::newRow("terminate comes before the banners")
            << u"BANNER.TOP:http://a/|300x250\r\nTERMINATE:Hizmet dışı\r\nend"_s << false
            << QStringList{u"message: Hizmet dışı"_s} << QStringList{u"quit"_s};
        // The value is an address and a size split at the bar, and blanks around both are removed.
        // The address is set before the window is shown, placing follows showing, and the wait
        // closes each banner.
        QTest::newRow("top banner") << u"BANNER.TOP: http://a/top.html | 300x90 \r\nend"_s << false << QStringList{}
                                    << QStringList{u"create top"_s, u"url top http://a/top.html"_s,
                                                   u"show top 300x90"_s, u"place"_s, u"wait 25"_s};
        QTest::newRow("single-number size is square")
            << u"BANNER.LEFT:http://a/|300\r\nend"_s << false << QStringList{}
            << QStringList{u"create left"_s, u"url left http://a/"_s, u"show left 300x300"_s, u"place"_s, u"wait 25"_s};
        // A size that does not convert is noticed before the window is created, yet the wait still
        // happens and the next banner is carried out as usual.
        QTest::newRow("banner with a bad size stops before its window")
            << u"BANNER.RIGHT:http://a/|wide\r\nBANNER.BUTTOM:http://b/|10x20\r\nend"_s << false << QStringList{}
            << QStringList{u"wait 25"_s,           u"create bottom"_s, u"url bottom http://b/"_s,
                           u"show bottom 10x20"_s, u"place"_s,         u"wait 25"_s};
        // The middle banner has a third part between address and size: the seconds passed to
        // makeAdvertCloseAble. The shade is put over the main window before the advert is created.
        QTest::newRow("middle banner") << u"BANNER.MIDDLE:http://a/m.html| 5 |400x300\r\nend"_s << false
                                       << QStringList{} << QStringList{u"shade"_s,
                                                                       u"create middle"_s,
                                                                       u"closable middle 5"_s,
                                                                       u"url middle http://a/m.html"_s,
                                                                       u"show middle 400x300"_s,
                                                                       u"place"_s,
                                                                       u"wait 25"_s};
        // The seconds are converted only after the shade and the window exist, so those two
        // operations remain in the log and the rest is left out.
        QTest::newRow("middle banner with bad seconds leaves the shade alone")
            << u"BANNER.MIDDLE:http://a/|soon|400x300\r\nend"_s << false << QStringList{}
            << QStringList{u"shade"_s, u"create middle"_s, u"wait 25"_s};
        // The size is checked ahead of the shade, unlike the seconds, so here nothing but the wait
        // is left.
        QTest::newRow("middle banner with bad size shows nothing")
            << u"BANNER.MIDDLE:http://a/|5|big\r\nend"_s << false << QStringList{} << QStringList{u"wait 25"_s};
        // This advert goes through its own pair of operations, without create, url or the common
        // placing step.
        QTest::newRow("oturum kurtar advert")
            << u"BANNER.OTURUMKURTAR:http://a/o.html|353x343\r\nend"_s << false << QStringList{}
            << QStringList{u"oturumkurtar http://a/o.html 353x343"_s, u"tabshow"_s, u"wait 25"_s};
        // Left is (1920 - 1000) / 2 = 460. Top is (1080 - 701) / 2 = 189.5, cut to 189 by
        // whole-number division.
        QTest::newRow("resize centres on the screen") << u"RESIZE:1000x701\r\nend"_s << false << QStringList{}
                                                      << QStringList{u"size 1000x701"_s, u"move 460,189"_s};
        // The size stays 800x600, so centring gives (1920 - 800) / 2 = 560 and (1080 - 600) / 2 =
        // 240.
        QTest::newRow("resize that does not convert still centres")
            << u"RESIZE:large\r\nend"_s << false << QStringList{} << QStringList{u"move 560,240"_s};
        // The numbers are added to the current position: 10 - 20 = -10 and 10 + 10 = 20. A
        // negative result is passed on as it is.
        QTest::newRow("posfix moves left and down")
            << u"POSFIX:-20x10\r\nend"_s << false << QStringList{} << QStringList{u"move -10,20"_s};
        QTest::newRow("posfix that does not convert does nothing")
            << u"POSFIX:left\r\nend"_s << false << QStringList{} << QStringList{};
        QTest::newRow("update declined lets the banners come")
            << u"UPDATE:http://u/K|%AppDir%\\K\r\nBANNER.TOP:http://a/|1x2\r\nend"_s << false
            << QStringList{u"question: Uygulamanın yeni sürümü mevcut, güncellemek istermisiniz?"_s}
            << QStringList{u"create top"_s, u"url top http://a/"_s, u"show top 1x2"_s, u"place"_s, u"wait 25"_s};
    }

    void run()
    {
        QFETCH(QString, response);
        QFETCH(bool, answerYes);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, operations);
        m_boxes.answer = answerYes;
        RecordingTarget target;
        // run() has carried out everything when it returns, so the logs can be compared without
        // waiting for events.
        RemoteCommandRunner(target, m_boxes).run(response);
        QCOMPARE(m_boxes.log, boxes);
        QCOMPARE(target.log, operations);
    }

    void schedule_data()
    {
        QTest::addColumn<QString>("response");
        QTest::addColumn<bool>("allowedBefore"); // windows allowed before the answer arrives
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("atOnce");      // run when the answer arrives
        QTest::addColumn<QStringList>("whenAllowed"); // run, in order, once windows are allowed

        const QStringList top{u"create top"_s, u"url top http://a/"_s, u"show top 1x2"_s, u"place"_s, u"wait 25"_s};
        // Quitting does not wait for windows to be allowed, and the banner after it is dropped for
        // good, so the last column is empty.
        QTest::newRow("terminate ends the program before any window")
            << u"TERMINATE:1\r\nBANNER.TOP:http://a/|1x2\r\nend"_s << false << QStringList{} << QStringList{u"quit"_s}
            << QStringList{};
        QTest::newRow("the update question comes at once, the banners wait")
            << u"UPDATE:http://u/K|%AppDir%\\K\r\nBANNER.TOP:http://a/|1x2\r\nend"_s << false
            << QStringList{u"question: Uygulamanın yeni sürümü mevcut, güncellemek istermisiniz?"_s} << QStringList{}
            << top;
        // The move could run without any advert window, but it is held back with the banner so
        // that the order stays the same: 10 + 5 = 15 both ways.
        QTest::newRow("what follows a banner keeps its place after it")
            << u"BANNER.TOP:http://a/|1x2\r\nPOSFIX:5x5\r\nend"_s << false << QStringList{} << QStringList{}
            << top + QStringList{u"move 15,15"_s};
        QTest::newRow("without banners nothing waits")
            << u"POSFIX:5x5\r\nend"_s << false << QStringList{} << QStringList{u"move 15,15"_s} << QStringList{};
        // Even with permission already given, nothing is logged inside answerArrived; the banner
        // comes from a later event.
        QTest::newRow("windows already allowed: still after the answer's step")
            << u"BANNER.TOP:http://a/|1x2\r\nend"_s << true << QStringList{} << QStringList{} << top;
    }

    void schedule()
    {
        QFETCH(QString, response);
        QFETCH(bool, allowedBefore);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, atOnce);
        QFETCH(QStringList, whenAllowed);
        m_boxes.answer = false;
        RecordingTarget target;
        RemoteCommandSchedule schedule(target, m_boxes, true, 60000);
        if (allowedBefore)
            schedule.allowWindows();
        schedule.answerArrived(response);
        QCOMPARE(m_boxes.log, boxes);
        QCOMPARE(target.log, atOnce);
        if (allowedBefore) {
            QTRY_COMPARE(target.log, atOnce + whenAllowed);
        } else {
            QTest::qWait(20); // the event loop runs, and still nothing is made before windows are allowed
            QCOMPARE(target.log, atOnce);
        }

        // The windows are made from the event loop, not inside the handler that allows them.
        schedule.allowWindows();
        if (!allowedBefore)
            QCOMPARE(target.log, atOnce);
        QTRY_COMPARE(target.log, atOnce + whenAllowed);
    }

    void boxHoldsTheQueue_data()
    {
        QTest::addColumn<QString>("response");
        QTest::addColumn<QStringList>("afterBox"); // what runs once the box is answered

        const QStringList top{u"create top"_s, u"url top http://a/"_s, u"show top 1x2"_s, u"place"_s, u"wait 25"_s};
        QTest::newRow("terminate with a message: nothing after it")
            << u"TERMINATE:Bu sürüm artık kullanılamaz.\r\nBANNER.TOP:http://a/|1x2\r\nend"_s << QStringList{u"quit"_s};
        QTest::newRow("update declined: the banner after the question")
            << u"UPDATE:http://u/K|%AppDir%\\K\r\nBANNER.TOP:http://a/|1x2\r\nend"_s << top;
    }

    // Windows allowed while a box is open (the login form filled meanwhile): no command runs from
    // inside the box's event loop.
    void boxHoldsTheQueue()
    {
        QFETCH(QString, response);
        QFETCH(QStringList, afterBox);
        RecordingTarget target;
        RemoteCommandSchedule schedule(target, m_boxes, true, 60000);
        QStringList whileOpen;
        const auto insideTheBox = [&] {
            schedule.allowWindows();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            whileOpen = target.log;
        };
        m_boxes.whileShown = [&](const QString&) { insideTheBox(); };
        schedule.answerArrived(response);
        QCOMPARE(m_boxes.log.size(), 1);
        QCOMPARE(whileOpen, QStringList{});
        QTRY_COMPARE(target.log, afterBox);
    }

    void scheduledWindowsComeAtTheLatestAfterAWhile()
    {
        RecordingTarget target;
        // The limit of 50 runs out during the test, which never calls allowWindows() itself.
        RemoteCommandSchedule schedule(target, m_boxes, true, 50);
        schedule.answerArrived(u"BANNER.TOP:http://a/|1x2\r\nend"_s);
        QCOMPARE(target.log, QStringList{});
        QTRY_COMPARE(target.log, (QStringList{u"create top"_s, u"url top http://a/"_s, u"show top 1x2"_s, u"place"_s,
                                              u"wait 25"_s}));
        // The time limit changes the same state that allowWindows() would, so the schedule reports
        // windows as allowed from then on.
        QVERIFY(schedule.windowsAllowed());
    }

    void updateAcceptedStartsTheUpdaterCopy()
    {
        m_boxes.answer = true;
        RecordingTarget target;
        // Entries are separated by semicolons, each with a source address and a target path around
        // a bar. The runner passes the text on without replacing %AppDir%.
        const QString list = u"https://h/Kandil|%AppDir%\\Kandil;https://h/b.dll|%AppDir%\\b.dll"_s;
        RemoteCommandRunner(target, m_boxes).run(u"UPDATE:"_s + list + u"\r\nBANNER.TOP:http://a/|1x2\r\nend"_s);

        // The updater is started before the program quits, and the banner in the same response is
        // never reached.
        QCOMPARE(target.log, (QStringList{u"start"_s, u"quit"_s}));
        // The program to start is a copy of the running executable, here the test itself. It is
        // expected to end in .exe on every platform, to be executable and to have the same size as
        // the original.
        QVERIFY(target.startedProgram.endsWith(u".exe"_s));
        QVERIFY(QFileInfo(target.startedProgram).isExecutable());
        QCOMPARE(QFileInfo(target.startedProgram).size(), QFileInfo(QCoreApplication::applicationFilePath()).size());

        // The parameters are one string separated by blanks. The three after -update are Base64,
        // whose alphabet has no blank, so paths with blanks still split into exactly four parts.
        const QStringList arguments = target.startedParameters.split(u' ');
        QCOMPARE(arguments.size(), 4);
        QCOMPARE(arguments.at(0), u"-update"_s);
        QVERIFY(!target.startedParameters.contains(u'\r') && !target.startedParameters.contains(u'\n'));
        const QString listFile = Base64DecodeText(arguments.at(1));
        QVERIFY(listFile.endsWith(u".update"_s));
        // The list reaches the file unchanged, closed by one line break.
        QCOMPARE(LoadTextFile(listFile), list + u"\r\n"_s);
        QCOMPARE(Base64DecodeText(arguments.at(2)), GetAppFolder());
        QCOMPARE(Base64DecodeText(arguments.at(3)), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        // The recording target starts nothing, so the list file and the program copy are still
        // there and are removed here.
        QFile::remove(listFile);
        QFile::remove(target.startedProgram);
    }

    // Passing false as the runner's third argument stands for a program folder that cannot be
    // written. The answer is set to yes to show that no question is asked: the user gets a plain
    // message, nothing is started, and the banners go on as after a declined update.
    void updateIsRefusedWhenTheProgramFolderIsNotWritable()
    {
        m_boxes.answer = true;
        RecordingTarget target;
        RemoteCommandRunner(target, m_boxes, false)
            .run(u"UPDATE:https://h/Kandil|%AppDir%\\Kandil\r\nBANNER.TOP:http://a/|1x2\r\nend"_s);

        QCOMPARE(
            m_boxes.log,
            QStringList{
                u"message: Uygulamanın yeni sürümü mevcut. Bu kurulum, sistemin paket yöneticisi ile güncellenir."_s});
        QCOMPARE(target.startedProgram, QString());
        QCOMPARE(target.log,
                 (QStringList{u"create top"_s, u"url top http://a/"_s, u"show top 1x2"_s, u"place"_s, u"wait 25"_s}));
    }

    void updateParametersSurviveLongAndNonAsciiPaths()
    {
        // The folder has 141 characters, whose Base64 form is well over the 76 at which MIME
        // encoders break lines. It also holds a blank and letters outside ASCII, which must come
        // back unchanged.
        const QString folder = u"/tmp/Şirket Çalışma/"_s + QString(120, u'k') + u'/';
        const QString parameters = RemoteCommandRunner::updateParameters(u"/tmp/123.update"_s, folder, u"Kandil"_s);
        QVERIFY(!parameters.contains(u'\r') && !parameters.contains(u'\n'));
        const QStringList arguments = parameters.split(u' ');
        QCOMPARE(arguments.size(), 4);
        QCOMPARE(Base64DecodeText(arguments.at(2)), folder);
    }

    void requestAddress()
    {
        const QString address = RemoteCommands::requestAddress(u"service.example:8080"_s, u"1.4"_s, 1920, 1080);
        // Anchored at both ends, so an additional, missing or reordered parameter fails the match.
        // Only the digits of rnd are left open, as they differ from call to call.
        static const QRegularExpression form(
            u"^http://service\\.example:8080/kandil/kandil\\.php\\?v=1\\.4&swidth=1920&sheight=1080&rnd=(\\d+)$"_s);
        const QRegularExpressionMatch match = form.match(address);
        QVERIFY2(match.hasMatch(), qPrintable(address));
        // The limit is one below the largest signed 32-bit value. Converting to 64 bits keeps a
        // larger number readable, so it fails the comparison as itself.
        QVERIFY(match.captured(1).toLongLong() <= 2147483646);
    }

    void responseText_data()
    {
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        // Blanks and line breaks are removed at both ends of the whole text only; the break
        // between the two lines stays, since the parser depends on it.
        QTest::newRow("utf-8 declared") << u"Content-Type: text/plain; charset=utf-8"_s
                                        << QByteArray("  TERMINATE:Güle güle\r\nx \r\n")
                                        << u"TERMINATE:Güle güle\r\nx"_s;
        // In windows-1254 the byte DE is Ş and FD is ı, so the declared character set has to be
        // used here.
        QTest::newRow("windows-1254 declared") << u"Content-Type: text/plain; charset=windows-1254"_s
                                               << QByteArray("TERMINATE:\xDE\xFD\r\nx") << u"TERMINATE:Şı\r\nx"_s;
        // C5 9E is Ş in UTF-8. With nothing declared, bytes that form valid UTF-8 are read as
        // such.
        QTest::newRow("none declared, utf-8 bytes")
            << QString() << QByteArray("TERMINATE:\xC5\x9E\r\nx") << u"TERMINATE:Ş\r\nx"_s;
        // DE followed by a carriage return is not valid UTF-8, so the text is read by the code
        // page instead and again gives Ş.
        QTest::newRow("none declared, code-page bytes")
            << QString() << QByteArray("TERMINATE:\xDE\r\nx") << u"TERMINATE:Ş\r\nx"_s;
        QTest::newRow("blank body") << QString() << QByteArray(" \r\n\t") << QString();
    }

    void responseText()
    {
        QFETCH(QString, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        HttpResponse response;
        response.status = 200;
        // An empty content type means no header line at all, which is how the rows without a
        // declared character set are made.
        if (!contentType.isEmpty())
            response.headerLines << contentType;
        response.body = body;
        QCOMPARE(RemoteSettingsRequest::responseText(response), expected);
    }

    void serviceAnswerLength_data()
    {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<bool>("handed");
        // 1024 * 1024 is the 1048576 named in the warning. The limit itself is still accepted, and
        // one more byte is refused.
        QTest::newRow("a megabyte") << qsizetype(1024 * 1024) << true;
        QTest::newRow("one byte more") << qsizetype(1024 * 1024 + 1) << false;
    }

    // An answer longer than any command list is not read into memory: no commands, and the reason
    // in the log.
    void serviceAnswerLength()
    {
        QFETCH(qsizetype, length);
        QFETCH(bool, handed);
        DemoService service;
        QVERIFY(service.start());
        QString answer = u"TERMINATE:x\r\n"_s;
        // The first line has 13 characters, so the first row adds 1048563 letters. All are ASCII,
        // which makes characters equal bytes, and none is a blank that trimming would take away,
        // so the received size can be compared with length.
        answer += QString(length - answer.size(), u'a');
        service.setAnswer(answer);
        // Has to be registered before the request starts. Qt Test also fails the row if the
        // warning never comes, so this checks the logged reason as well.
        if (!handed)
            QTest::ignoreMessage(QtWarningMsg,
                                 "Hizmetin cevabı alınamadı: Sunucunun yanıtı çok uzun: en çok 1048576 bayt kabul "
                                 "edilir.");
        QObject windowThread;
        std::atomic_int steps = 0;
        qsizetype received = 0;
        RemoteSettingsRequest::start(service.origin() + u"/kandil/kandil.php"_s, {}, &windowThread,
                                     [&](const QString& response) {
                                         received = response.size();
                                         ++steps;
                                     });
        QTRY_COMPARE(service.receivedTargets(u"/kandil/kandil.php"_s).size(), 1);
        // A count of 0 would be met at once, so the refused row needs this pause to give a wrongly
        // delivered answer time to arrive.
        QTest::qWait(300);
        QTRY_COMPARE(steps.load(), handed ? 1 : 0);
        if (handed)
            QCOMPARE(received, length);
    }
};

// Creates only a core application without a GUI, which is enough because the windows and boxes
// here are recorded as text.
QTEST_GUILESS_MAIN(tst_RemoteCommands)
#include "tst_remotecommands.moc"
