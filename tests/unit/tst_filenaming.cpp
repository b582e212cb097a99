/*
 * Checks how a downloaded document gets its name and place on disk. A Content-Disposition line is
 * looked up, the server's file name is read from it and split into pieces, and these pieces are
 * joined with a row's taxpayer, period and tax number into a new name below a chosen folder. The
 * first slots test the steps separately, the later ones the finished path, up to creating the file
 * in a temporary folder. The worked constants serve many tables, so a change to one of them shifts
 * many expected values.
 */
#include "ContentDisposition.h"
#include "DocumentFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Six pieces between underscores, each different, so an expected value shows which piece it came
// from.
const QString kWorkedFile = QStringLiteral("AA_BB_CC_DD_EE_BYN.pdf");
// The values are given in the order taxpayer, period, tax number, which the brace initialisers
// further down follow too.
const DocumentRowFields kWorkedRow{QStringLiteral("ÖRNEK GIDA LTD. ŞTİ."), QStringLiteral("01/2017-01/2017"),
                                   QStringLiteral("1234567890")};
// The name inside a finished path, where runs of underscores are already shortened.
// BuildDocumentFileName alone still has two underscores before the tax number, as
// workedExampleFileName shows.
const QString kWorkedName = QStringLiteral("CC_01_2017_01_2017_ÖRNEK_GIDA_LTD_1234567890_AA_Beyanname.pdf");

// Treats both kinds of slash as separators on every system, so a backslash left in a name is
// noticed on Linux too. Without a separator it gives -1, and adding 1 then makes the folder part
// empty and the name the whole path.
qsizetype lastSeparator(const QString& path)
{
    return qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
}

} // namespace

class tst_FileNaming : public QObject
{
    Q_OBJECT

private slots:
    // The line is recognised by the header name at its very start, in any case and with or without
    // a space after the colon. It comes back unchanged, or empty if there is none.
    void contentDispositionLookup_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("found");
        const QString header = QStringLiteral("Content-Disposition: attachment; filename=X.pdf");
        const QString type = QStringLiteral("Content-Type: application/pdf");
        const QString length = QStringLiteral("Content-Length: 10");
        QTest::newRow("first line") << QStringList{header, type, length} << header;
        QTest::newRow("middle line") << QStringList{type, header, length} << header;
        QTest::newRow("last line") << QStringList{type, length, header} << header;
        const QString lower = QStringLiteral("content-disposition: attachment; filename=y.pdf");
        QTest::newRow("lower case") << QStringList{type, lower} << lower;
        const QString upper = QStringLiteral("CONTENT-DISPOSITION:attachment;filename=Z.pdf");
        QTest::newRow("upper case, no space") << QStringList{upper} << upper;
        QTest::newRow("absent") << QStringList{type, length} << QString();
        QTest::newRow("no headers") << QStringList{} << QString();
        // The searched words do occur in this line and the next, but not at its start, so a plain
        // search for them would wrongly find both.
        QTest::newRow("only as part of another name")
            << QStringList{QStringLiteral("X-Content-Disposition: attachment; filename=a.pdf")} << QString();
        QTest::newRow("only in a value") << QStringList{QStringLiteral("X-Note: Content-Disposition: filename=b")}
                                         << QString();
    }

    void contentDispositionLookup()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, found);
        QCOMPARE(FindContentDispositionLine(lines), found);
    }

    // The name is what follows "filename=". In quotes it ends at the closing quote; without quotes
    // it runs to the end of the line. In both cases the folder parts are then cut off.
    void serverFileName_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        const QString prefix = QStringLiteral("Content-Disposition: attachment; ");
        QTest::newRow("plain") << prefix + QStringLiteral("filename=X.pdf") << QStringLiteral("X.pdf");
        QTest::newRow("quoted") << prefix + QStringLiteral("filename=\"AA_BB_CC_DD_EE_THK.pdf\"")
                                << QStringLiteral("AA_BB_CC_DD_EE_THK.pdf");
        QTest::newRow("quoted, later parameters dropped")
            << prefix + QStringLiteral("filename=\"X.pdf\"; size=3") << QStringLiteral("X.pdf");
        // Without the C++ escapes the value is "a\"b\\c.pdf" in its quotes. Undoing the
        // backslashes gives a"b\c.pdf, and only then is the part up to the last backslash dropped,
        // which leaves c.pdf.
        QTest::newRow("quoted, backslash escapes undone")
            << prefix + QStringLiteral("filename=\"a\\\"b\\\\c.pdf\"") << QStringLiteral("c.pdf");
        // Here the quote after the backslash belongs to the name and doesn't end it, otherwise the
        // result would be cut short after "ab".
        QTest::newRow("quoted, escaped quote kept in the name")
            << prefix + QStringLiteral("filename=\"ab\\\"c.pdf\"") << QStringLiteral("ab\"c.pdf");
        QTest::newRow("quoted, folder parts dropped")
            << prefix + QStringLiteral("filename=\"../x/evil.pdf\"") << QStringLiteral("evil.pdf");
        // A missing closing quote is tolerated: the rest of the line is the name.
        QTest::newRow("quote never closed") << prefix + QStringLiteral("filename=\"X.pdf") << QStringLiteral("X.pdf");
        QTest::newRow("quoted, empty") << prefix + QStringLiteral("filename=\"\"") << QString();
        // Quotes have a meaning only as the first character of the value; further in they are
        // ordinary characters.
        QTest::newRow("quote inside a plain name kept")
            << prefix + QStringLiteral("filename=X\"1.pdf") << QStringLiteral("X\"1.pdf");
        // Without quotes a semicolon doesn't end the name, so what follows it is kept, unlike in
        // the quoted row above.
        QTest::newRow("later parameters kept")
            << prefix + QStringLiteral("filename=X.pdf; size=3") << QStringLiteral("X.pdf; size=3");
        // The first "filename=" counts, and a second one is simply part of the text after it.
        QTest::newRow("first occurrence")
            << prefix + QStringLiteral("filename=a; filename=b") << QStringLiteral("a; filename=b");
        QTest::newRow("no filename") << prefix.trimmed() << QString();
        QTest::newRow("nothing after filename") << prefix + QStringLiteral("filename=") << QString();
        // Unlike the header name in the lookup, this marker must be written exactly in lower case.
        QTest::newRow("marker is case-sensitive") << prefix + QStringLiteral("FileName=X.pdf") << QString();
        QTest::newRow("line end dropped") << prefix + QStringLiteral("filename=X.pdf\r\n") << QStringLiteral("X.pdf");
        QTest::newRow("dots and backslashes")
            << prefix + QStringLiteral("filename=..\\..\\Windows\\evil.exe") << QStringLiteral("evil.exe");
        QTest::newRow("slashes") << prefix + QStringLiteral("filename=../../etc/A_B_C_D_E_BYN.pdf")
                                 << QStringLiteral("A_B_C_D_E_BYN.pdf");
        // A colon separates like a slash, so the drive letter is dropped although no slash follows
        // it. In the mixed row the last separator of any kind decides.
        QTest::newRow("drive") << prefix + QStringLiteral("filename=C:evil.pdf") << QStringLiteral("evil.pdf");
        QTest::newRow("mixed, last one counts")
            << prefix + QStringLiteral("filename=a/b\\c:d.pdf") << QStringLiteral("d.pdf");
        // Nothing follows the last separator, so the name is empty and doesn't fall back to "dir".
        QTest::newRow("ends with a separator") << prefix + QStringLiteral("filename=dir\\") << QString();
    }

    void serverFileName()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QCOMPARE(ServerFileName(line), name);
    }

    // Expected pieces come as one list, so that a single comparison covers them all and a failure
    // shows the entry that differs.
    void namePieces_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("taxpayer");
        QTest::addColumn<QStringList>("pieces"); // A B K E P Y N V
        // The taxpayer's name is filtered like the other texts and then limited to 15 characters.
        // "ÖRNEK_GIDA_LTD_" has exactly 15, so the rest of the name is cut and an underscore is
        // left at the end. From the period 01/2017-01/2017 the year 2017 is taken.
        QTest::newRow("worked example") << kWorkedFile << kWorkedRow.Donemi << kWorkedRow.AdSoyadUnvan
                                        << QStringList{QStringLiteral("AA"),
                                                       QStringLiteral("CC"),
                                                       QStringLiteral("Beyanname"),
                                                       QStringLiteral("pdf"),
                                                       QStringLiteral("01_2017_01_2017"),
                                                       QStringLiteral("2017"),
                                                       QStringLiteral("ÖRNEK_GIDA_LTD_"),
                                                       QStringLiteral("V")};
        // With fewer than six pieces, the document kind is read from the last one, where "THK"
        // becomes "Tahakkuk".
        QTest::newRow("four pieces: K from the last")
            << QStringLiteral("AA_BB_CC_THK.pdf") << QStringLiteral("03/2018-03/2018") << QStringLiteral("Ali Veli")
            << QStringList{QStringLiteral("AA"),
                           QStringLiteral("CC"),
                           QStringLiteral("Tahakkuk"),
                           QStringLiteral("pdf"),
                           QStringLiteral("03_2018_03_2018"),
                           QStringLiteral("2018"),
                           QStringLiteral("Ali_Veli"),
                           QStringLiteral("V")};
        // The second entry is the third piece of the file name, and as there are only two pieces
        // it falls back to the last, "THK.pdf", with its extension. The period has no slash, so
        // all of it serves as the year.
        QTest::newRow("two pieces: B is the last as well")
            << QStringLiteral("AA_THK.pdf") << QStringLiteral("2019") << QStringLiteral("X")
            << QStringList{QStringLiteral("AA"),  QStringLiteral("THK.pdf"), QStringLiteral("Tahakkuk"),
                           QStringLiteral("pdf"), QStringLiteral("2019"),    QStringLiteral("2019"),
                           QStringLiteral("X"),   QStringLiteral("V")};
        // With a single piece the first two entries are both the complete name. "X" is no known
        // kind and is kept as it is, and an empty period and taxpayer stay empty.
        QTest::newRow("one piece") << QStringLiteral("X.pdf") << QString() << QString()
                                   << QStringList{QStringLiteral("X.pdf"),
                                                  QStringLiteral("X.pdf"),
                                                  QStringLiteral("X"),
                                                  QStringLiteral("pdf"),
                                                  QString(),
                                                  QString(),
                                                  QString(),
                                                  QStringLiteral("V")};
        // The kind is the text before the first dot, recognised in lower case as well. The
        // extension is the third part between dots, "pdf", and not the last one, "zip". The
        // taxpayer has exactly 15 characters and is not cut.
        QTest::newRow("kind in lower case, three dots")
            << QStringLiteral("A_B_C_D_E_byn.x.pdf.zip") << QStringLiteral("12/2020-12/2020")
            << QStringLiteral("ABCDEFGHIJKLMNO")
            << QStringList{QStringLiteral("A"),
                           QStringLiteral("C"),
                           QStringLiteral("Beyanname"),
                           QStringLiteral("pdf"),
                           QStringLiteral("12_2020_12_2020"),
                           QStringLiteral("2020"),
                           QStringLiteral("ABCDEFGHIJKLMNO"),
                           QStringLiteral("V")};
        QTest::newRow("16 characters cut to 15")
            << kWorkedFile << kWorkedRow.Donemi << QStringLiteral("ABCDEFGHIJKLMNOP")
            << QStringList{QStringLiteral("AA"),
                           QStringLiteral("CC"),
                           QStringLiteral("Beyanname"),
                           QStringLiteral("pdf"),
                           QStringLiteral("01_2017_01_2017"),
                           QStringLiteral("2017"),
                           QStringLiteral("ABCDEFGHIJKLMNO"),
                           QStringLiteral("V")};
        // The 14 characters shrink to 11, because " & " becomes one underscore and so do the two
        // dots. The result is below the limit, so nothing is cut.
        QTest::newRow("14 characters after filtering stay")
            << kWorkedFile << kWorkedRow.Donemi << QStringLiteral("ŞAHİN & OĞUL..")
            << QStringList{QStringLiteral("AA"),
                           QStringLiteral("CC"),
                           QStringLiteral("Beyanname"),
                           QStringLiteral("pdf"),
                           QStringLiteral("01_2017_01_2017"),
                           QStringLiteral("2017"),
                           QStringLiteral("ŞAHİN_OĞUL_"),
                           QStringLiteral("V")};
    }

    void namePieces()
    {
        QFETCH(QString, file);
        QFETCH(QString, period);
        QFETCH(QString, taxpayer);
        QFETCH(QStringList, pieces);
        // The tax number is passed as "V" throughout and is expected back unchanged as the last
        // entry.
        const DocumentNamePieces p = BuildDocumentNamePieces(file, {taxpayer, period, QStringLiteral("V")});
        // The order here must match the lists in the table. The extra parentheses keep the commas
        // of the braces from being taken as separate macro arguments.
        QCOMPARE((QStringList{p.A, p.B, p.K, p.E, p.P, p.Y, p.N, p.V}), pieces);
    }

    // The shortened taxpayer ends with an underscore and the joining adds another, so two stand
    // before the tax number. Shortening such runs is left to the path builder.
    void workedExampleFileName()
    {
        QCOMPARE(BuildDocumentFileName(BuildDocumentNamePieces(kWorkedFile, kWorkedRow)),
                 QStringLiteral("CC_01_2017_01_2017_ÖRNEK_GIDA_LTD__1234567890_AA_Beyanname.pdf"));
    }

    // The folder's "$YIL" becomes the year, question marks go, and runs of underscores get
    // shorter, in the folder as well as in the name.
    void bulkPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("taxNo");
        QTest::addColumn<QString>("path");
        const QString sep = QDir::separator();
        QTest::newRow("worked example") << QStringLiteral("C:\\Arşiv\\Veri\\$YIL\\") << kWorkedFile
                                        << kWorkedRow.VergiNo
                                        << QStringLiteral("C:\\Arşiv\\Veri\\2017\\") + kWorkedName;
        // Without "$YIL" no year folder is added, so files of all years go into the same folder.
        QTest::newRow("no $YIL: straight into the folder")
            << QStringLiteral("/home/u/Belgeler/") << kWorkedFile << kWorkedRow.VergiNo
            << QStringLiteral("/home/u/Belgeler/") + kWorkedName;
        QTest::newRow("$yil in any case") << QStringLiteral("/v/$yil/") << kWorkedFile << kWorkedRow.VergiNo
                                          << QStringLiteral("/v/2017/") + kWorkedName;
        QTest::newRow("? removed from the folder") << QStringLiteral("/v/a?b/$YIL/") << kWorkedFile
                                                   << kWorkedRow.VergiNo << QStringLiteral("/v/ab/2017/") + kWorkedName;
        // The question mark vanishes without a replacement, so "A?A" becomes "AA" and the result
        // equals the worked name.
        QTest::newRow("? removed from the name") << QStringLiteral("/v/") << QStringLiteral("A?A_BB_CC_DD_EE_BYN.pdf")
                                                 << kWorkedRow.VergiNo << QStringLiteral("/v/") + kWorkedName;
        // Runs aren't reduced to one underscore in general: two or three become one, four or five
        // become two. The rows below fix this for the folder and then for the name.
        QTest::newRow("two underscores in the folder become one")
            << QStringLiteral("/v/a__b/") << kWorkedFile << kWorkedRow.VergiNo
            << QStringLiteral("/v/a_b/") + kWorkedName;
        QTest::newRow("three underscores become one") << QStringLiteral("/v/a___b/") << kWorkedFile
                                                      << kWorkedRow.VergiNo << QStringLiteral("/v/a_b/") + kWorkedName;
        QTest::newRow("four underscores become two") << QStringLiteral("/v/a____b/") << kWorkedFile
                                                     << kWorkedRow.VergiNo << QStringLiteral("/v/a__b/") + kWorkedName;
        QTest::newRow("five underscores become two") << QStringLiteral("/v/a_____b/") << kWorkedFile
                                                     << kWorkedRow.VergiNo << QStringLiteral("/v/a__b/") + kWorkedName;
        // N ends with "_", so an empty tax number leaves a run of three and a tax number "_" one of four.
        QTest::newRow("run of three in the name")
            << QStringLiteral("/v/") << kWorkedFile << QString()
            << QStringLiteral("/v/CC_01_2017_01_2017_ÖRNEK_GIDA_LTD_AA_Beyanname.pdf");
        QTest::newRow("run of four in the name")
            << QStringLiteral("/v/") << kWorkedFile << QStringLiteral("_")
            << QStringLiteral("/v/CC_01_2017_01_2017_ÖRNEK_GIDA_LTD__AA_Beyanname.pdf");
        // The tax number's two underscores stand between two joining ones and the one that ends
        // the taxpayer. That makes five, of which two stay.
        QTest::newRow("run of five in the name")
            << QStringLiteral("/v/") << kWorkedFile << QStringLiteral("__")
            << QStringLiteral("/v/CC_01_2017_01_2017_ÖRNEK_GIDA_LTD__AA_Beyanname.pdf");
        // The missing separator is the system's own, hence sep and not a fixed slash.
        QTest::newRow("folder without a trailing separator")
            << QStringLiteral("/v/docs") << kWorkedFile << kWorkedRow.VergiNo
            << QStringLiteral("/v/docs") + sep + kWorkedName;
        // Names Windows refuses or reads otherwise, made the same on every system.
        QTest::newRow("characters Windows refuses")
            << QStringLiteral("/v/") << kWorkedFile << QStringLiteral("1<2>3\"4|5*6")
            << QStringLiteral("/v/CC_01_2017_01_2017_ÖRNEK_GIDA_LTD_1_2_3_4_5_6_AA_Beyanname.pdf");
        // The third piece comes first in the new name, so the name would begin with "NUL" before
        // its first dot, which Windows takes for the device. An underscore in front prevents that.
        QTest::newRow("a device's name in front")
            << QStringLiteral("/v/") << QStringLiteral("AA_BB_NUL.x_DD_EE_BYN.pdf") << kWorkedRow.VergiNo
            << QStringLiteral("/v/_NUL.x_01_2017_01_2017_ÖRNEK_GIDA_LTD_1234567890_AA_Beyanname.pdf");
        // Lower case and a space before the dot don't help the name past this rule, so it gets the
        // underscore as well.
        QTest::newRow("a device's name with a space")
            << QStringLiteral("/v/") << QStringLiteral("AA_BB_com1 .x_DD_EE_BYN.pdf") << kWorkedRow.VergiNo
            << QStringLiteral("/v/_com1 .x_01_2017_01_2017_ÖRNEK_GIDA_LTD_1234567890_AA_Beyanname.pdf");
        // The file name ends with a dot, so the extension is empty and the new name would end with
        // a dot, which Windows drops. It becomes an underscore, as does the space in the next row.
        QTest::newRow("a trailing dot") << QStringLiteral("/v/") << QStringLiteral("AA_BB_CC_DD_EE_BYN.")
                                        << kWorkedRow.VergiNo
                                        << QStringLiteral(
                                               "/v/CC_01_2017_01_2017_ÖRNEK_GIDA_LTD_1234567890_AA_Beyanname_");
        QTest::newRow("a trailing space")
            << QStringLiteral("/v/") << QStringLiteral("AA_BB_CC_DD_EE_BYN.pdf ") << kWorkedRow.VergiNo
            << QStringLiteral("/v/CC_01_2017_01_2017_ÖRNEK_GIDA_LTD_1234567890_AA_Beyanname.pdf_");
    }

    void bulkPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QFETCH(QString, taxNo);
        QFETCH(QString, path);
        // Only the tax number varies by row; the taxpayer and the period are the worked ones, so
        // the year is 2017 throughout.
        QCOMPARE(BuildBulkFilePath(folder, file, {kWorkedRow.AdSoyadUnvan, kWorkedRow.Donemi, taxNo}), path);
    }

    // Runs difficult names through both steps, ServerFileName and BuildBulkFilePath. The first
    // rows vary the header, others the tax number or the period, since the period supplies the
    // name of the year folder.
    void hostileNamesStayInsideTheFolder_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("taxNo");
        QTest::addColumn<QString>("yearFolder"); // the folder "$YIL" must become
        const QString cd = QStringLiteral("Content-Disposition: attachment; filename=");
        const QString period = kWorkedRow.Donemi;
        const QString taxNo = kWorkedRow.VergiNo;
        QTest::newRow("dots and backslashes")
            << cd + QStringLiteral("..\\..\\..\\AA_BB_CC_DD_EE_BYN.pdf") << period << taxNo << QStringLiteral("2017");
        QTest::newRow("dots and slashes")
            << cd + QStringLiteral("../../../x.pdf") << period << taxNo << QStringLiteral("2017");
        QTest::newRow("absolute path") << cd + QStringLiteral("/etc/passwd") << period << taxNo
                                       << QStringLiteral("2017");
        // Both colons count as separators, so only "stream" is left of this name.
        QTest::newRow("drive and stream")
            << cd + QStringLiteral("C:x.pdf:stream") << period << taxNo << QStringLiteral("2017");
        QTest::newRow("only dots") << cd + QStringLiteral("..") << period << taxNo << QStringLiteral("2017");
        // "ş" takes two bytes in UTF-8, so 600 of them are 1200 bytes and the limit has to be kept
        // in bytes, not characters.
        QTest::newRow("very long") << cd + QStringLiteral("ş").repeated(600) + QStringLiteral("_B_C_D_E_BYN.pdf")
                                   << period << taxNo << QStringLiteral("2017");
        // Here the extension alone is longer than 255 bytes, so shortening only the part before
        // the dot wouldn't be enough.
        QTest::newRow("very long extension") << cd + QStringLiteral("a.") + QStringLiteral("b").repeated(400) << period
                                             << taxNo << QStringLiteral("2017");
        QTest::newRow("tax number with separators")
            << cd + kWorkedFile << period << QStringLiteral("..\\..\\..\\x/../y:z") << QStringLiteral("2017");
        QTest::newRow("tax number with control characters")
            << cd + kWorkedFile << period << QStringLiteral("1\n2\t3") << QStringLiteral("2017");
        // The year is the text after the first slash up to the hyphen, here "..". Used as a folder
        // it would lead back up, so it becomes "_".
        QTest::newRow("year of dots") << cd + kWorkedFile << QStringLiteral("01/..-01/..") << taxNo
                                      << QStringLiteral("_");
        // Without its question mark ".?." turns into "..", so the check for dots has to see the
        // text after that removal.
        QTest::newRow("year of dots and ?")
            << cd + kWorkedFile << QStringLiteral("01/.?.-01/..") << taxNo << QStringLiteral("_");
        // 127 times two bytes are 254. One more "ş" would make 256, over the limit of 255, and
        // half a character can't be kept.
        QTest::newRow("very long year") << cd + kWorkedFile << QStringLiteral("01/") + QStringLiteral("ş").repeated(300)
                                        << taxNo << QStringLiteral("ş").repeated(127);
        // Without a slash the whole period serves as the year. Its backslashes become underscores,
        // so it stays one folder, and the dots between them do no harm as part of a longer name.
        QTest::newRow("year with backslashes")
            << cd + kWorkedFile << QStringLiteral("01\\..\\..\\tmp") << taxNo << QStringLiteral("01_.._.._tmp");
        QTest::newRow("year a device's name")
            << cd + kWorkedFile << QStringLiteral("01/CON-01/CON") << taxNo << QStringLiteral("_CON");
        // The year is "2017. " with a dot and a space at its end, which together leave one
        // underscore.
        QTest::newRow("year with a trailing dot and space")
            << cd + kWorkedFile << QStringLiteral("01/2017. -01/2017") << taxNo << QStringLiteral("2017_");
        QTest::newRow("name a device's") << cd + QStringLiteral("AA_BB_aux.pdf_DD_EE_BYN.pdf") << period << taxNo
                                         << QStringLiteral("2017");
        QTest::newRow("name with a trailing dot")
            << cd + QStringLiteral("AA_BB_CC_DD_EE_BYN.") << period << taxNo << QStringLiteral("2017");
        QTest::newRow("characters Windows refuses") << cd + QStringLiteral("A<A_B>B_C\"C_D|D_E*E_BYN.pdf") << period
                                                    << QStringLiteral("1<2>3") << QStringLiteral("2017");
    }

    void hostileNamesStayInsideTheFolder()
    {
        QFETCH(QString, header);
        QFETCH(QString, period);
        QFETCH(QString, taxNo);
        QFETCH(QString, yearFolder);
        // A new folder for each row, so the listing at the end can expect exactly one file.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.path() + QStringLiteral("/Veri/$YIL/");
        const QString expectedFolder = root.path() + QStringLiteral("/Veri/") + yearFolder + u'/';

        const QString path =
            BuildBulkFilePath(folder, ServerFileName(header), {kWorkedRow.AdSoyadUnvan, period, taxNo});
        // Everything up to the last separator of either kind must be the expected folder, so
        // neither the name nor the year can have added a level or gone up one.
        QCOMPARE(path.left(lastSeparator(path) + 1), expectedFolder);
        const QString name = path.mid(lastSeparator(path) + 1);
        // Slashes needn't be in this list, as the name was cut behind the last of them.
        for (const QChar refused : QStringLiteral(":<>\"|*?"))
            QVERIFY2(!name.contains(refused), qPrintable(name));
        QVERIFY2(!name.endsWith(u'.') && !name.endsWith(u' '), qPrintable(name));
        QVERIFY(name != QStringLiteral(".") && name != QStringLiteral(".."));
        // 255 bytes is the usual limit for one name on Linux file systems, which count bytes and
        // not characters.
        QVERIFY(name.toUtf8().size() <= 255);

        // The file system agrees: the file is created and lands in the expected folder.
        QVERIFY(QDir().mkpath(expectedFolder));
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
        file.close();
        // Canonical paths resolve dots and links, so this compares where the file really is and
        // not how its path is written.
        QCOMPARE(QFileInfo(path).canonicalPath(), QFileInfo(expectedFolder).canonicalFilePath());
        // Hidden files are listed too, since a name with a dot in front would otherwise be
        // missing. The single entry must have exactly the computed name.
        QCOMPARE(QDir(expectedFolder).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    // Shortening takes from the end of the part before the extension: "_Tahakkuk" and many of the
    // 300 letters go, while ".pdf" stays.
    void longNameKeepsItsExtension()
    {
        const QString file = QStringLiteral("x").repeated(300) + QStringLiteral("_B_C_D_E_THK.pdf");
        const QString path = BuildBulkFilePath(QStringLiteral("/v/"), file, kWorkedRow);
        QVERIFY(path.endsWith(QStringLiteral("xxx.pdf")));
        // Skips the three characters of "/v/" and expects the limit to be used in full. The
        // beginning up to the tax number and its underscore takes 45 bytes, with two for "Ö", and
        // ".pdf" takes 4, which leaves room for 206 letters "x".
        QCOMPARE(path.mid(3).toUtf8().size(), 255);
        QVERIFY(path.startsWith(QStringLiteral("/v/C_01_2017_01_2017_ÖRNEK_GIDA_LTD_1234567890_xxx")));
    }
};

// No GUI is needed for these tests. The moc file below belongs to the class defined in this source
// file, which wouldn't link without it.
QTEST_GUILESS_MAIN(tst_FileNaming)
#include "tst_filenaming.moc"
