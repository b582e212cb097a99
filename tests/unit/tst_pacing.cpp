/*
 * Compares the values a default-constructed Pacing holds with a fixed table of numbers. Each row
 * pairs one field with its expected value, and QtTest runs the comparing function once per row,
 * after the function of the same name with the _data ending has filled the table. A changed
 * default therefore fails under the label of its own row.
 */
#include "Pacing.h"

#include <QTest>

// The program waits exactly the pauses the portal and the session closing were paced with; tests
// shorten them, the program never does.
class tst_Pacing : public QObject
{
    Q_OBJECT

private slots:
    void programPausesAreTheDescribedOnes_data()
    {
        // QtTest checks the type of each value streamed into a row, so a Pacing field that stops
        // being an int needs this column changed too.
        QTest::addColumn<int>("cycles");
        QTest::addColumn<int>("expected");

        // Nothing is set on the object, so the rows see the defaults that come with the class.
        const Pacing pacing;
        QTest::newRow("click pause, fixed part") << pacing.clickPause << 1000;
        QTest::newRow("click pause, random part below") << pacing.clickPauseSpread << 500;
        QTest::newRow("list load start") << pacing.listLoadStart << 1000;
        QTest::newRow("after each pager click") << pacing.listPageSettle << 500;
        QTest::newRow("looks at a busy page or fetch") << pacing.busyPoll << 100;
        QTest::newRow("bulk run row selected") << pacing.bulkRowSelect << 25;
        QTest::newRow("stored file looked for") << pacing.storedFileCheck << 100;
        QTest::newRow("single document opened") << pacing.openSingleDocument << 250;
        QTest::newRow("new portal window") << pacing.newWindowSettle << 500;
        QTest::newRow("session rescue") << pacing.sessionRescueStart << 2000;
        QTest::newRow("logout at close") << pacing.logoutAtClose << 2000;
        QTest::newRow("first pause after a passing failure") << pacing.retryFirstMs << 2000;
        QTest::newRow("longest pause after passing failures") << pacing.retryLongestMs << 30000;
        QTest::newRow("longest Retry-After honoured") << pacing.retryAfterLongestMs << 120000;
        QTest::newRow("least time between two requests for a document") << pacing.sameDocumentGapMs << 1000;
        QTest::newRow("first retry of the start page") << pacing.startPageRetryFirst << 5000;
        QTest::newRow("longest pause between start page tries") << pacing.startPageRetryMax << 30000;
        QTest::newRow("first look again at a result page without the list") << pacing.listPageRecheck << 2000;
    }

    void programPausesAreTheDescribedOnes()
    {
        QFETCH(int, cycles);
        QFETCH(int, expected);
        // The first argument is what Pacing holds, so a failure reports it as the actual value.
        QCOMPARE(cycles, expected);
    }
};

QTEST_APPLESS_MAIN(tst_Pacing)
#include "tst_pacing.moc"
