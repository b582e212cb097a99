#include "KandilCli.h"
#include "KandilVersion.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

// The help of the built kandil-cli, run as a child process: the manual page is made from it, so every
// command listed must answer its own --help on the standard output with its usage line first.
class tst_CliHelp : public QObject
{
    Q_OBJECT

private slots:
    void answers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out"); // the beginning of the standard output
        QTest::addColumn<QString>("err"); // the beginning of the error output

        QTest::newRow("--help") << QStringList{u"--help"_s} << 0 << u"usage: kandil-cli COMMAND"_s << QString();
        QTest::newRow("-h") << QStringList{u"-h"_s} << 0 << u"usage: kandil-cli COMMAND"_s << QString();
        QTest::newRow("--version") << QStringList{u"--version"_s} << 0
                                   << u"kandil-cli "_s + QLatin1String(KANDIL_VERSION_TEXT) + u'\n' << QString();
        QTest::newRow("no command: usage as an error")
            << QStringList{} << 2 << QString() << u"usage: kandil-cli COMMAND"_s;
        QTest::newRow("command help") << QStringList{u"exdb"_s, u"--help"_s} << 0 << u"usage: kandil-cli exdb "_s
                                      << QString();
        QTest::newRow("--help after other arguments is an argument")
            << QStringList{u"list-rows"_s, u"--kind"_s, u"--help"_s} << 2 << QString() << u"kandil-cli list-rows: "_s;
    }

    void answers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);

        const KandilCliRun run = runKandilCli(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.out.startsWith(out) && (!out.isEmpty() || run.out.isEmpty()), qPrintable(run.out));
        QVERIFY2(run.err.startsWith(err) && (!err.isEmpty() || run.err.isEmpty()), qPrintable(run.err));
    }

    void everyListedCommandHasItsHelp()
    {
        const KandilCliRun overview = runKandilCli({u"--help"_s});
        static const QRegularExpression listed(u"^  kandil-cli (\\S+) (.*)$"_s, QRegularExpression::MultilineOption);
        QStringList commands;
        for (const QRegularExpressionMatch& match : listed.globalMatch(overview.out)) {
            commands << match.captured(1);
            const KandilCliRun help = runKandilCli({match.captured(1), u"--help"_s});
            QCOMPARE(help.exitCode, 0);
            QCOMPARE(help.err, QString());
            // The usage line repeats the synopsis of the list; a blank line and the description follow.
            const QString usage = u"usage: kandil-cli "_s + match.captured(1) + u' ' + match.captured(2) + u"\n\n"_s;
            QVERIFY2(help.out.startsWith(usage), qPrintable(help.out));
            QVERIFY2(help.out.size() > usage.size() && help.out.endsWith(u'\n'), qPrintable(help.out));
        }
        QCOMPARE(commands, (QStringList{u"file-name"_s, u"exdb"_s, u"update"_s, u"list-rows"_s, u"parse-row"_s}));
    }
};

QTEST_GUILESS_MAIN(tst_CliHelp)
#include "tst_clihelp.moc"
