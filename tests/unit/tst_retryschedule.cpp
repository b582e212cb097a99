/*
 * Checks two things: how long to wait before the next attempt, and how a Retry-After value is
 * turned into milliseconds. The schedule is built in two ways, from a default Pacing, where a
 * Retry-After may lengthen the pause up to a bound, and from a bare first and longest pause, where
 * it has no effect. Qt Test runs each _data function before the test of the same name, which is
 * then run once per row. The parser is given a fixed clock, so a date has an exact distance from
 * it.
 */
#include "Pacing.h"
#include "RetrySchedule.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

// The pauses between attempts at a document whose failure passes by itself, and the Retry-After
// values a busy portal sends.
class tst_RetrySchedule : public QObject
{
    Q_OBJECT

private slots:
    void pausesGrowToTheLongest_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<qint64>("retryAfterMs"); // -1: none
        QTest::addColumn<int>("pauseMs");

        QTest::newRow("first failure") << 1 << qint64(-1) << 2000;
        QTest::newRow("second") << 2 << qint64(-1) << 4000;
        QTest::newRow("third") << 3 << qint64(-1) << 8000;
        QTest::newRow("fourth") << 4 << qint64(-1) << 16000;
        // Doubling from 2000 gives 32000 for the fifth failure, which is cut to 30000.
        QTest::newRow("fifth reaches the longest") << 5 << qint64(-1) << 30000;
        QTest::newRow("sixth stays at the longest") << 6 << qint64(-1) << 30000;
        // 2000 doubled 99 times fits no built-in integer, so the limit has to take hold before the
        // doubling can overflow.
        QTest::newRow("hundredth, no overflow") << 100 << qint64(-1) << 30000;
        // The longer wait is expected: 60000 beats the 2000 of a first failure, although it lies
        // above the schedule's own 30000.
        QTest::newRow("Retry-After longer than the schedule") << 1 << qint64(60000) << 60000;
        QTest::newRow("Retry-After shorter: the schedule wins") << 4 << qint64(1000) << 16000;
        // One hour is cut to 120000 ms, a bound for Retry-After that is separate from the 30000 of
        // the doubling.
        QTest::newRow("Retry-After bounded") << 1 << qint64(3600000) << 120000;
        QTest::newRow("Retry-After of nothing") << 2 << qint64(0) << 4000;
    }

    void pausesGrowToTheLongest()
    {
        QFETCH(int, failures);
        QFETCH(qint64, retryAfterMs);
        QFETCH(int, pauseMs);

        const RetrySchedule schedule = RetrySchedule::forDocuments(Pacing{});
        // The table's -1 becomes an empty optional, so the schedule sees an absent header and not
        // a negative wait; 0 is passed on as a real value.
        QCOMPARE(schedule.pauseMs(failures, retryAfterMs < 0 ? std::nullopt : std::optional<qint64>(retryAfterMs)),
                 pauseMs);
    }

    // The start page's tries: a plain doubling, no Retry-After.
    void doublingUpToTheLongest_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("longest");
        QTest::addColumn<QList<int>>("pauses");
        const Pacing pacing;
        // The inputs come from Pacing but the pauses are written out, so changing those defaults
        // fails this row.
        QTest::newRow("the start page's: 5 s doubled up to 30 s")
            << pacing.startPageRetryFirst << pacing.startPageRetryMax
            << QList<int>{5000, 10000, 20000, 30000, 30000, 30000};
        QTest::newRow("a longest pause that is a doubling") << 100 << 400 << QList<int>{100, 200, 400, 400};
        QTest::newRow("first pause above the longest") << 50000 << 30000 << QList<int>{30000, 30000};
        // The doubling reaches 1073741824, and one more step would be 2147483648, one past the
        // largest 32-bit int. The large failure counts in the test lead there.
        QTest::newRow("near the integer limit") << 1 << 2000000000 << QList<int>{1, 2, 4, 8};
    }

    void doublingUpToTheLongest()
    {
        QFETCH(int, first);
        QFETCH(int, longest);
        QFETCH(QList<int>, pauses);
        const RetrySchedule schedule(first, longest);
        QList<int> taken;
        for (int failures = 1; failures <= pauses.size(); ++failures)
            taken << schedule.pauseMs(failures);
        QCOMPARE(taken, pauses);
        // A long outage never grows the pause past the longest, nor overflows it; a Retry-After is
        // not honoured where no bound for it was given.
        for (int failures : {40, 1000, std::numeric_limits<int>::max()})
            QCOMPARE(schedule.pauseMs(failures), longest);
        // The minimum serves the row whose first pause is above the longest: 50000 and 30000 give
        // 30000.
        QCOMPARE(schedule.pauseMs(1, 60000), qMin(first, longest));
    }

    void retryAfterIsRead_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("ms"); // -1: not readable

        QTest::newRow("seconds") << u"120"_s << qint64(120000);
        QTest::newRow("seconds with blanks") << u" 5 "_s << qint64(5000);
        QTest::newRow("zero") << u"0"_s << qint64(0);
        QTest::newRow("negative") << u"-3"_s << qint64(-1);
        QTest::newRow("fraction") << u"1.5"_s << qint64(-1);
        QTest::newRow("HTTP date, 90 s ahead") << u"Tue, 14 Mar 2023 10:01:30 GMT"_s << qint64(90000);
        QTest::newRow("HTTP date in the past") << u"Tue, 14 Mar 2023 09:00:00 GMT"_s << qint64(0);
        // 13:02:00 at +0300 is 10:02:00 UTC, 120 s after the test's clock of 10:00.
        QTest::newRow("RFC 2822 date with offset") << u"Tue, 14 Mar 2023 13:02:00 +0300"_s << qint64(120000);
        QTest::newRow("garbage") << u"soon"_s << qint64(-1);
        QTest::newRow("empty") << u""_s << qint64(-1);
    }

    void retryAfterIsRead()
    {
        QFETCH(QString, value);
        QFETCH(qint64, ms);

        const QDateTime now(QDate(2023, 3, 14), QTime(10, 0), QTimeZone::utc());
        const std::optional<qint64> read = RetrySchedule::retryAfterMs(value, now);
        QCOMPARE(read.value_or(-1), ms);
        // From an answer's header lines, the name in any letter case.
        const std::optional<qint64> fromLines =
            RetrySchedule::retryAfterMs(QStringList{u"Content-Type: text/html"_s, u"retry-after: "_s + value}, now);
        QCOMPARE(fromLines.value_or(-1), ms);
    }

    void noRetryAfterLine()
    {
        QVERIFY(
            !RetrySchedule::retryAfterMs(QStringList{u"Content-Type: text/html"_s}, QDateTime::currentDateTimeUtc()));
    }
};

QTEST_APPLESS_MAIN(tst_RetrySchedule)
#include "tst_retryschedule.moc"
