#include "DesktopOpen.h"
#include "ProcessHelpers.h"
#include "RecordingMessages.h"
#include "SpreadsheetProgram.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <thread>

class tst_ProcessHelpers : public QObject
{
    Q_OBJECT

private slots:
    void waitHandlesQueuedWork_data();
    void waitHandlesQueuedWork();
    void waitLastsItsMilliseconds_data();
    void waitLastsItsMilliseconds();
    void showMessageExFromWorkerBlocksUntilOk();
    void showMessageExOnWindowThreadShowsDirectly();
    void terminationDuringWaitEndsTheProcess_data();
    void terminationDuringWaitEndsTheProcess();
    void quitWithBrowsersEndsCleanly();
    void restartStartsANewCopy();
    void openInExcelWithoutAProgramSaysSo_data();
    void openInExcelWithoutAProgramSaysSo();

private:
    struct ChildRun
    {
        // The starting values describe a failed run, so a child that never finishes cannot pass
        // the checks for NormalExit and 0.
        int exitCode = -1;
        QProcess::ExitStatus exitStatus = QProcess::CrashExit;
        // Empty lines are dropped, so constLast() is the last line with text in it.
        QStringList output;
        QString errors;
    };
    static ChildRun runChild(const QString& mode, const QString& folder);
};

tst_ProcessHelpers::ChildRun tst_ProcessHelpers::runChild(const QString& mode, const QString& folder)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PROCESS_END_MODE"), mode);
    environment.insert(QStringLiteral("PROCESS_END_DIR"), folder);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), folder);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(folder);
    // Files, not pipes: a copy the child starts inherits them and may write after we stopped reading.
    const QString outputPath = folder + QStringLiteral("/stdout.txt");
    const QString errorPath = folder + QStringLiteral("/stderr.txt");
    child.setStandardOutputFile(outputPath);
    child.setStandardErrorFile(errorPath);
    child.start(QStringLiteral(PROCESS_END_CHILD), {});
    ChildRun run;
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return run;
    }
    run.exitCode = child.exitCode();
    run.exitStatus = child.exitStatus();
    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // Lines as the child printed them: Windows' C library ends each with CR LF.
    run.output = read(outputPath).remove(u'\r').split(u'\n', Qt::SkipEmptyParts);
    run.errors = read(errorPath);
    return run;
}

void tst_ProcessHelpers::waitHandlesQueuedWork_data()
{
    QTest::addColumn<int>("cycles");
    QTest::addColumn<bool>("handled");

    // Zero still makes one pass over the events, while a negative count returns without any.
    QTest::newRow("zero handles once") << 0 << true;
    QTest::newRow("negative returns at once") << -1 << false;
    QTest::newRow("large negative returns at once") << -1000 << false;
    QTest::newRow("positive handles") << 3 << true;
}

void tst_ProcessHelpers::waitHandlesQueuedWork()
{
    QFETCH(int, cycles);
    QFETCH(bool, handled);

    bool ran = false;
    // A queued call runs only when events are dispatched, so ran tells whether the wait did so. In
    // the negative rows the call is still pending after the comparison and refers to this local
    // variable, hence the extra event pass at the end.
    QMetaObject::invokeMethod(
        this, [&ran] { ran = true; }, Qt::QueuedConnection);
    WaitWithMessages(cycles);
    QCOMPARE(ran, handled);
    QCoreApplication::processEvents(); // leave nothing queued for the next row
}

void tst_ProcessHelpers::waitLastsItsMilliseconds_data()
{
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<int>("timerInterval");

    QTest::newRow("idle") << 60 << 0;
    QTest::newRow("events keep coming") << 60 << 1;
}

// Events that wake the wait must not end it early; only the lower bound is checked, so a loaded
// machine cannot fail it.
void tst_ProcessHelpers::waitLastsItsMilliseconds()
{
    QFETCH(int, milliseconds);
    QFETCH(int, timerInterval);

    // Left unstarted in the idle row, where handled stays 0; at an interval of 1 it keeps waking
    // the wait.
    QTimer events;
    int handled = 0;
    connect(&events, &QTimer::timeout, this, [&handled] { ++handled; });
    if (timerInterval > 0)
        events.start(timerInterval);
    QElapsedTimer elapsed;
    elapsed.start();
    WaitWithMessages(milliseconds);
    QVERIFY2(elapsed.elapsed() >= milliseconds, qPrintable(QString::number(elapsed.elapsed())));
    // More than one tick is asked for, so a wait that handled events once and then slept would
    // fail the second row.
    QCOMPARE(handled > 1, timerInterval > 0);
}

void tst_ProcessHelpers::showMessageExFromWorkerBlocksUntilOk()
{
    // Atomic because the worker writes it while the window thread reads it.
    std::atomic_bool workerWentOn = false;
    bool workerWasWaitingDuringBox = false;
    bool boxOnWindowThread = false;
    RecordingMessages boxes;
    boxes.whileShown = [&](const QString&) {
        boxOnWindowThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        // While the box is open the worker must stay blocked, however long the user takes.
        QTest::qSleep(100);
        // The worker sets its flag only after ShowMessageEx returns, so a flag still false after
        // the sleep means the call has not come back.
        workerWasWaitingDuringBox = !workerWentOn;
    };

    std::thread worker([&workerWentOn, &boxes] {
        ShowMessageEx(boxes, QStringLiteral("Güncelleme tamamlandı."));
        workerWentOn = true;
    });
    // The polling macro handles events between its checks, which lets the box appear on this
    // thread. Joining first would block the very thread the worker is waiting for.
    QTRY_VERIFY_WITH_TIMEOUT(workerWentOn, 10000);
    worker.join();

    QCOMPARE(boxes.log, QStringList{QStringLiteral("message: Güncelleme tamamlandı.")});
    QVERIFY(boxOnWindowThread);
    QVERIFY(workerWasWaitingDuringBox);
}

void tst_ProcessHelpers::showMessageExOnWindowThreadShowsDirectly()
{
    RecordingMessages boxes;
    // No events are handled between this call and the comparison, so the box must have been shown
    // by the time the call returns, not queued for later.
    ShowMessageEx(boxes, QStringLiteral("Bilgi"));
    QCOMPARE(boxes.messages, QStringList{QStringLiteral("Bilgi")});
}

void tst_ProcessHelpers::terminationDuringWaitEndsTheProcess_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("asked on the window thread") << QStringLiteral("terminate-during-wait");
    QTest::newRow("asked on a worker") << QStringLiteral("terminate-from-worker-during-wait");
}

void tst_ProcessHelpers::terminationDuringWaitEndsTheProcess()
{
    QFETCH(QString, mode);

    QTemporaryDir folder;
    const ChildRun run = runChild(mode, folder.path());

    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    // The trace must contain waiting but neither after-wait nor loop-ended, so the child has to
    // end before it can print either of them.
    QVERIFY2(run.output.contains(QStringLiteral("waiting")), qPrintable(run.output.join(u'|')));
    QVERIFY2(!run.output.contains(QStringLiteral("after-wait")), qPrintable(run.output.join(u'|')));
    QVERIFY2(!run.output.contains(QStringLiteral("loop-ended")), qPrintable(run.output.join(u'|')));
    // The teardown ran, and no more than the one event pass in which the request came was handled.
    const QString teardown = run.output.isEmpty() ? QString() : run.output.constLast();
    QVERIFY2(teardown.startsWith(QStringLiteral("teardown passes-after-request=")), qPrintable(teardown));
    // The number follows the equals sign: "passes-after-request=1" gives 1 and passes, 2 would
    // fail.
    QVERIFY2(teardown.section(u'=', 1).toInt() <= 1, qPrintable(teardown));
}

void tst_ProcessHelpers::quitWithBrowsersEndsCleanly()
{
#ifndef KANDIL_WEB_ENGINE
    QSKIP("built without the web engine");
#endif
    QTemporaryDir folder;
    const ChildRun run = runChild(QStringLiteral("quit-with-browsers"), folder.path());

    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.output.contains(QStringLiteral("loaded")), qPrintable(run.errors));
    // The check for loaded has already shown that the list is not empty, which constLast()
    // requires.
    QVERIFY(run.output.constLast().startsWith(QStringLiteral("teardown")));
    // Nothing is printed once the quit began: no engine warnings, no crash reports.
    const QString afterQuit = run.errors.section(QStringLiteral("quitting\n"), 1);
    QVERIFY2(afterQuit.trimmed().isEmpty(), qPrintable(afterQuit));
}

void tst_ProcessHelpers::restartStartsANewCopy()
{
    QTemporaryDir folder;
    const ChildRun run = runChild(QStringLiteral("restart"), folder.path());

    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("first"))));
    // The copy runs on its own after the first process has ended, so its file is polled for. The
    // folder object has to live until then, as its destructor deletes the directory.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder.filePath(QStringLiteral("second"))), 30000);
}

void tst_ProcessHelpers::openInExcelWithoutAProgramSaysSo_data()
{
#ifdef Q_OS_WIN
    QSKIP("Windows hands the file to Excel.exe through the shell");
#endif
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("xdgOpenExit"); // -1: no xdg-open on the PATH at all
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("message");

    const QString file = QStringLiteral("/tmp/Beyanname Listesi Şubat.xls");
    const QString nothingOpens = NothingOpensMessage(file, DesktopItem::File);
    QVERIFY(nothingOpens.endsWith(QStringLiteral("\r\r/tmp/Beyanname Listesi Şubat.xls")));
    QTest::newRow("a program opens it") << file << 0 << false << QString();
    QTest::newRow("xdg-open knows no program for it") << file << 3 << false << nothingOpens;
    QTest::newRow("the desktop's opener found none") << file << 4 << false << nothingOpens;
    QTest::newRow("no xdg-open, nothing else opens it") << file << -1 << false << nothingOpens;
    QTest::newRow("a folder without a file manager")
        << QStringLiteral("/tmp/Veri") << 3 << true
        << QStringLiteral(
               "Bu klasörü açacak bir dosya yöneticisi bulunamadı. Klasörü kendiniz açabilirsiniz:\r\r/tmp/Veri");
    QTest::newRow("the clipboard's list, no file to open")
        << QString() << 0 << false
        << QStringLiteral("Excel bu bilgisayarda başlatılamadı. Liste panoda; bir elektronik tablo programına "
                          "yapıştırabilirsiniz.");
}

// The desktop as xdg-open answers it: a stand-in on an otherwise empty PATH records what it was given
// and ends as xdg-open does.
void tst_ProcessHelpers::openInExcelWithoutAProgramSaysSo()
{
    QFETCH(QString, path);
    QFETCH(int, xdgOpenExit);
    QFETCH(bool, folder);
    QFETCH(QString, message);

    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString record = bin.filePath(QStringLiteral("opened"));
    if (xdgOpenExit >= 0) {
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + record.toUtf8() + "'\nexit " +
                     QByteArray::number(xdgOpenExit) + "\n");
        script.close();
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const QByteArray path0 = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit());
    RecordingMessages messages;
    if (folder)
        OpenWithDesktop(path, DesktopItem::Folder, messages);
    else
        OpenInExcel(path, messages);
    qputenv("PATH", path0);

    // xdg-open's end is awaited by its process, which goes once it has ended.
    QTRY_VERIFY_WITH_TIMEOUT(qApp->findChildren<QProcess*>().isEmpty(), 30000);
    QCOMPARE(messages.messages, message.isEmpty() ? QStringList{} : QStringList{message});
    QFile opened(record);
    if (xdgOpenExit >= 0 && !path.isEmpty()) {
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(opened.readAll()), path);
    } else {
        QVERIFY(!opened.exists());
    }
}

QTEST_MAIN(tst_ProcessHelpers)
#include "tst_processhelpers.moc"
