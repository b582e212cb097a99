/*
 * Starts kandil-cli with fixed arguments and compares its exit code, its standard output and the
 * beginning of its error output with a table of expected results. A second test feeds it the same
 * list in another encoding and expects the same output as for the fixture itself.
 */
#include "AnsiCodePage.h"
#include "KandilCli.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The list-rows and parse-row commands of the built kandil-cli, run as a child process on the list
// fixtures.
class tst_ListCli : public QObject
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void ansiDumpIsReadLikeUtf8();
};

namespace {

const QString kList = QStringLiteral(KANDIL_TEST_DATA_DIR "/list/list_rows.html");
const QString kArchive = QStringLiteral(KANDIL_TEST_DATA_DIR "/list/archive_rows.html");
// The expected heading line: columns separated by tabs, one more tab after the last column, then
// CR LF.
const QString kHeader = u"Sıra No\tB. İndir\tT. İndir\tAd Soyad / Unvan (*)\tDurumu\tTürü\tDönemi\tV. No / TC No\t"
                        u"V. Dairesi / M. Müd.\t\r\n"_s;

} // namespace

void tst_ListCli::commands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("errStart");

    QTest::newRow("list-rows, list layout")
        << QStringList{u"list-rows"_s, u"--kind"_s, u"declaration-list"_s, kList} << 0
        << kHeader + u"1\tEvet\tEvet\tACME Ltd. Şti.\tOnaylandı\tKDV1\t01/2026-01/2026\t1234567890\tKADIKÖY\t\r\n"_s
        << QString();
    QTest::newRow("list-rows, archive layout")
        << QStringList{u"list-rows"_s, u"--kind"_s, u"package-archive"_s, kArchive} << 0
        << kHeader + u"1\tEvet\tEvet\tACME Ltd. Şti.\tOnaylandı\tKDV1\t01/2026\t1234567890\tKADIKÖY\t\r\n"_s
        << QString();
    // The list fixture is read here as an archive list and yields no rows. That is no failure:
    // exit code 0, empty output, and the notice on standard error.
    QTest::newRow("list-rows, no rows") << QStringList{u"list-rows"_s, u"--kind"_s, u"archive-list"_s, kList} << 0
                                        << QString() << u"Beyanname Listesi Boş Görünüyor."_s;
    // "12" is the beginning of an identifier. The answer is true followed by six fields, one per
    // line; the status keeps its leading blank.
    QTest::newRow("parse-row, prefix match")
        << QStringList{u"parse-row"_s, u"--kind"_s, u"package-contents"_s, kList, u"12"_s} << 0
        << u"true\nBEKAR AHMET\n Onaylandı\nMUHSGK\n02/2026-02/2026\n11111111111\nBEŞİKTAŞ\n"_s << QString();
    // A row that is not found still ends with exit code 0: false, then a question mark for each of
    // the six fields.
    QTest::newRow("parse-row, not found")
        << QStringList{u"parse-row"_s, u"--kind"_s, u"archive-list"_s, kArchive, u"50"_s} << 0
        << u"false\n?\n?\n?\n?\n?\n?\n"_s << QString();
    // From here on the rows are wrong calls or an unreadable file: exit code 2 and an empty
    // standard output.
    QTest::newRow("unknown kind") << QStringList{u"list-rows"_s, u"--kind"_s, u"arsiv"_s, kList} << 2 << QString()
                                  << u"kandil-cli list-rows: unknown kind \"arsiv\""_s;
    QTest::newRow("no kind") << QStringList{u"list-rows"_s, kList} << 2 << QString()
                             << u"kandil-cli list-rows: give --kind once"_s;
    QTest::newRow("missing identifier") << QStringList{u"parse-row"_s, u"--kind"_s, u"archive-list"_s, kArchive} << 2
                                        << QString() << u"kandil-cli parse-row: expected 2 argument(s)"_s;
    QTest::newRow("unreadable file") << QStringList{u"list-rows"_s, u"--kind"_s, u"archive-list"_s,
                                                    u"/yok/boyle/bir/dosya.html"_s}
                                     << 2 << QString()
                                     << u"kandil-cli list-rows: cannot read \"/yok/boyle/bir/dosya.html\""_s;
}

void tst_ListCli::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, errStart);

    const KandilCliRun run = runKandilCli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    // Compares the beginning alone, so more text may follow. For rows without an expected error
    // text this holds for whatever was written.
    QVERIFY2(run.err.startsWith(errStart), qPrintable(run.err));
}

// The load's debug dumps are written in the ANSI code page; the tool reads them as well.
void tst_ListCli::ansiDumpIsReadLikeUtf8()
{
    QFile fixture(kList);
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    QTemporaryDir folder;
    QFile dump(folder.filePath(u"eGIB_ReportHTML.html"_s));
    QVERIFY(dump.open(QIODevice::WriteOnly));
    // Decodes the UTF-8 fixture and writes the same text in the ANSI code page.
    dump.write(AnsiCodePage::fromUnicode(QString::fromUtf8(fixture.readAll())));
    // Closed before the run, because the child process reads the file itself.
    dump.close();
    QCOMPARE(runKandilCli({u"list-rows"_s, u"--kind"_s, u"declaration-list"_s, dump.fileName()}).out,
             runKandilCli({u"list-rows"_s, u"--kind"_s, u"declaration-list"_s, kList}).out);
}

QTEST_GUILESS_MAIN(tst_ListCli)
#include "tst_listcli.moc"
