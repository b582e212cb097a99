/*
 * Runs the command-line program once per table row and compares how it ended, its exit code, its
 * whole standard output and a part of its error output. The rows for the file-name command start
 * from one complete argument list and change the header, drop an option or add an argument. The
 * expected exit codes tell three outcomes apart: 0 for a printed path, 1 for a header that yields
 * no file name, 2 for a wrong command line.
 */
#include <QProcess>
#include <QTest>

// The file-name command of the built kandil-cli, run as a child process.
class tst_CliFileName : public QObject
{
    Q_OBJECT

private:
    // The order matters: rows edit this list by position, with the period option and its value at
    // indexes 3 and 4 and the folder last.
    static QStringList fullArguments(const QString& header)
    {
        return {QStringLiteral("file-name"),
                QStringLiteral("--header"),
                header,
                QStringLiteral("--period"),
                QStringLiteral("01/2017-01/2017"),
                QStringLiteral("--name"),
                QStringLiteral("ÖRNEK GIDA LTD. ŞTİ."),
                QStringLiteral("--tax-no"),
                QStringLiteral("1234567890"),
                QStringLiteral("--folder"),
                QStringLiteral("/arsiv/Veri/$YIL/")};
    }

private slots:
    void run_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("error"); // a part of the error output

        const QString header = QStringLiteral("content-disposition: attachment; filename=AA_BB_CC_DD_EE_BYN.pdf");
        // The name's third part, CC, leads and its first, AA, comes near the end; BYN becomes
        // Beyanname, the period's slashes and hyphen become underscores, and $YIL becomes 2017.
        QTest::newRow("worked example")
            << fullArguments(header) << 0
            << QStringLiteral("/arsiv/Veri/2017/CC_01_2017_01_2017_ÖRNEK_GIDA_LTD_1234567890_AA_Beyanname.pdf\n")
            << QString();
        // Both kinds of separator and the dots before x_y_z_THK.pdf must vanish, leaving z and x
        // as the parts used.
        QTest::newRow("hostile name stays in the folder")
            << fullArguments(QStringLiteral("Content-Disposition: attachment; filename=..\\../x_y_z_THK.pdf")) << 0
            << QStringLiteral("/arsiv/Veri/2017/z_01_2017_01_2017_ÖRNEK_GIDA_LTD_1234567890_x_Tahakkuk.pdf\n")
            << QString();
        QTest::newRow("quoted name, as RFC 6266 writes it")
            << fullArguments(QStringLiteral("Content-Disposition: attachment; filename=\"AA_BB_CC_DD_EE_THK.pdf\""))
            << 0 << QStringLiteral("/arsiv/Veri/2017/CC_01_2017_01_2017_ÖRNEK_GIDA_LTD_1234567890_AA_Tahakkuk.pdf\n")
            << QString();
        QTest::newRow("no file name") << fullArguments(QStringLiteral("Content-Disposition: inline")) << 1 << QString()
                                      << QStringLiteral("names no file");
        QTest::newRow("not the header") << fullArguments(QStringLiteral("Content-Type: application/pdf")) << 1
                                        << QString() << QStringLiteral("not a Content-Disposition");

        QStringList missing = fullArguments(header);
        // Takes out the option together with its value, since a value left alone would be a stray
        // argument.
        missing.remove(3, 2);
        QTest::newRow("missing option") << missing << 2 << QString() << QStringLiteral("--period is missing");
        QTest::newRow("unknown option") << fullArguments(header) + QStringList{QStringLiteral("--x")} << 2 << QString()
                                        << QStringLiteral("usage: kandil-cli file-name");
        QTest::newRow("stray argument") << fullArguments(header) + QStringList{QStringLiteral("extra")} << 2
                                        << QString() << QStringLiteral("unexpected argument");
        QStringList emptyFolder = fullArguments(header);
        // Keeps --folder but empties its value, which must be reported differently from a missing
        // option.
        emptyFolder.last().clear();
        QTest::newRow("empty folder") << emptyFolder << 2 << QString() << QStringLiteral("--folder is empty");
        QTest::newRow("no command") << QStringList{} << 2 << QString() << QStringLiteral("usage: kandil-cli");
        QTest::newRow("unknown command") << QStringList{QStringLiteral("nope")} << 2 << QString()
                                         << QStringLiteral("unknown command");
    }

    void run()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, error);

        QProcess process;
        process.start(QStringLiteral(KANDIL_BINARY_DIR "/tools/kandil-cli/kandil-cli"), arguments);
        // Also false when the program could not be started, hence the process's own error text.
        QVERIFY2(process.waitForFinished(30000), qPrintable(process.errorString()));
        const QString standardError = QString::fromUtf8(process.readAllStandardError());
        // Checked first because the exit code means nothing after a crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), output);
        // An empty expected text matches anything, so successful rows don't restrict the error
        // output.
        QVERIFY2(standardError.contains(error), qPrintable(standardError));
        if (exitCode != 0)
            QVERIFY(!standardError.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_CliFileName)
#include "tst_clifilename.moc"
