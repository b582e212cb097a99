/*
 * Tests a semicolon-separated download journal at two levels: as bytes passed to static functions,
 * and as a CSV file in a temporary folder handled by a DownloadJournal object. One fixed entry,
 * its exact line and the fixed header serve as both input and expected output, so a change of
 * format shows up as a byte difference. The object tests load first, then append or look up a
 * stored document, and compare the file on disk. Refused journals are covered twice, by parse
 * giving no result and by load failing with the file left alone.
 */
#include "DownloadJournal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The entry that kStoredLine spells out field by field; the two must be changed together. Size 3
// belongs to the three-byte content abc that the stored-document test writes, and description
// stays unset, which is why the line ends in an empty field.
JournalEntry storedEntry()
{
    JournalEntry entry;
    entry.time = QDateTime(QDate(2024, 5, 1), QTime(9, 5, 7));
    entry.rowId = u"5501"_s;
    entry.siraNo = u"01"_s;
    entry.name = u"ÖRNEK GIDA LTD. ŞTİ."_s;
    entry.vergiNo = u"1234567890"_s;
    entry.donemi = u"01/2017-01/2017"_s;
    entry.document = u"Beyanname"_s;
    entry.result = u"İndirildi"_s;
    entry.file = u"2017/b.pdf"_s;
    entry.size = 3;
    entry.sha256 = u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_s; // "abc"
    return entry;
}

// Twelve column titles after a three-byte UTF-8 byte-order mark, which one of the broken journals
// cuts off with mid(3).
const QByteArray kHeader = "\xEF\xBB\xBF"
                           "Zaman;Sat\xC4\xB1r Kimli\xC4\x9Fi;S\xC4\xB1ra No;Ad Soyad / Unvan;Vergi No;D\xC3\xB6nemi;"
                           "Belge;Sonu\xC3\xA7;Dosya;Boyut;SHA-256;A\xC3\xA7\xC4\xB1klama\r\n";
const QByteArray kStoredLine = "2024-05-01 09:05:07;5501;01;\xC3\x96RNEK GIDA LTD. \xC5\x9ET\xC4\xB0.;1234567890;"
                               "01/2017-01/2017;Beyanname;\xC4\xB0ndirildi;2017/b.pdf;3;"
                               "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad;\r\n";

} // namespace

Q_DECLARE_METATYPE(JournalEntry)

// The journal's file format, its reading and its appending.
class tst_DownloadJournal : public QObject
{
    Q_OBJECT

private slots:
    void headerBytes();
    void lineBytes_data();
    void lineBytes();
    void parseReadsWhatWasWritten();
    void brokenJournals_data();
    void brokenJournals();
    void cutLastLineIsLeftOutAndReplaced();
    void appendCreatesTheJournal();
    void storedDocumentNeedsTheFileWithItsSize_data();
    void storedDocumentNeedsTheFileWithItsSize();
    void damagedJournalIsNeverWritten();
};

void tst_DownloadJournal::headerBytes()
{
    QCOMPARE(DownloadJournal::headerBytes(), kHeader);
}

void tst_DownloadJournal::lineBytes_data()
{
    QTest::addColumn<JournalEntry>("entry");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("stored") << storedEntry() << kStoredLine;

    // Size -1 is written as an empty field, so with file and hash cleared too, four semicolons
    // stand between the result and the description. The name is quoted with its inner quotes
    // doubled, and the description is quoted for its carriage returns alone, since it holds
    // neither a semicolon nor a quote.
    JournalEntry failed = storedEntry();
    failed.result = u"Başarısız"_s;
    failed.file.clear();
    failed.size = -1;
    failed.sha256.clear();
    failed.name = u"A; \"B\""_s;
    failed.description = u"Belge indirilemedi: 5 denemenin hiçbiri başarılı olmadı.\r\rHTTP/1.1 503"_s;
    // The literals are split after \x9F and \xA7 because the next letter, a or b, is itself a hex
    // digit and would be read as part of the escape.
    QTest::newRow("failed, quoted fields")
        << failed
        << QByteArray("2024-05-01 09:05:07;5501;01;\"A; \"\"B\"\"\";1234567890;01/2017-01/2017;Beyanname;"
                      "Ba\xC5\x9F"
                      "ar\xC4\xB1s\xC4\xB1z;;;;\"Belge indirilemedi: 5 denemenin hi\xC3\xA7"
                      "biri ba\xC5\x9F"
                      "ar\xC4\xB1l\xC4\xB1 olmad\xC4\xB1.\r\rHTTP/1.1 503\"\r\n");
}

void tst_DownloadJournal::lineBytes()
{
    QFETCH(JournalEntry, entry);
    QFETCH(QByteArray, bytes);
    QCOMPARE(DownloadJournal::lineBytes(entry), bytes);
}

void tst_DownloadJournal::parseReadsWhatWasWritten()
{
    JournalEntry failed = storedEntry();
    failed.result = u"Başarısız"_s;
    failed.file.clear();
    failed.size = -1;
    failed.sha256.clear();
    // The description holds a semicolon, quotes, carriage returns and a line feed, so the parser
    // must take a line break inside quotes as text and not as the end of the entry.
    failed.description = u"x;\"y\"\r\rz\n"_s;
    const QByteArray bytes =
        DownloadJournal::headerBytes() + DownloadJournal::lineBytes(storedEntry()) + DownloadJournal::lineBytes(failed);
    qsizetype valid = 0;
    const auto entries = DownloadJournal::parse(bytes, &valid);
    QVERIFY(entries);
    QCOMPARE(*entries, (QList<JournalEntry>{storedEntry(), failed}));
    QCOMPARE(valid, bytes.size());
    QCOMPARE(DownloadJournal::parse(kHeader)->size(), 0);
}

void tst_DownloadJournal::brokenJournals_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("foreign table") << QByteArray("Ad;Soyad\r\nA;B\r\n");
    QTest::newRow("no byte-order mark") << kHeader.mid(3) + kStoredLine;
    QTest::newRow("other header") << QByteArray(kHeader).replace("Zaman", "Tarih") + kStoredLine;
    // The good line at the end matters: without it the LF line could pass for a last line cut
    // short, which is tolerated rather than refused.
    QTest::newRow("LF line end") << kHeader + QByteArray(kStoredLine).replace("\r\n", "\n") + kStoredLine;
    QTest::newRow("too few fields") << kHeader + "2024-05-01 09:05:07;5501\r\n";
    QTest::newRow("too many fields") << kHeader + QByteArray(kStoredLine).replace(";\r\n", ";;\r\n");
    QTest::newRow("bad time") << kHeader + QByteArray(kStoredLine).replace("2024-05-01", "01.05.2024");
    QTest::newRow("unknown document") << kHeader + QByteArray(kStoredLine).replace(";Beyanname;", ";Fatura;");
    QTest::newRow("unknown result") << kHeader + QByteArray(kStoredLine).replace("\xC4\xB0ndirildi", "Tamam");
    QTest::newRow("size not a number") << kHeader + QByteArray(kStoredLine).replace(";3;", ";3kB;");
    // BA78 is still hex, but in upper case: the hash is expected in lower case.
    QTest::newRow("hash not hex") << kHeader + QByteArray(kStoredLine).replace(";ba78", ";BA78");
    QTest::newRow("quote inside a plain field") << kHeader + QByteArray(kStoredLine).replace(";01;", ";0\"1;");
    QTest::newRow("text after a closing quote") << kHeader + QByteArray(kStoredLine).replace(";01;", ";\"01\"x;");
    QTest::newRow("not UTF-8") << kHeader + QByteArray(kStoredLine).replace(";01;", ";\xFE;");
    // The length is given because the data holds zero bytes; taken as a C string it would end
    // after 8 of the 11.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0", 11);
}

void tst_DownloadJournal::brokenJournals()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!DownloadJournal::parse(bytes));
}

void tst_DownloadJournal::cutLastLineIsLeftOutAndReplaced()
{
    QTemporaryDir dir;
    // The first 40 bytes end after "ÖRNEK GIDA ", inside the name field, so this piece has no line
    // end.
    const QByteArray cut = kStoredLine.left(40);
    {
        QFile file(dir.filePath(u"Kandil-Indirmeler.csv"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kHeader + kStoredLine + cut);
    }
    qsizetype valid = 0;
    QCOMPARE(DownloadJournal::parse(kHeader + kStoredLine + cut, &valid)->size(), 1);
    // The count stops at the end of the last whole line. The append below must start writing
    // there, or the new line would be glued to the remains of the cut one.
    QCOMPARE(valid, kHeader.size() + kStoredLine.size());

    DownloadJournal journal(dir.path());
    QString problem;
    QVERIFY(journal.load(&problem));
    QString error;
    QVERIFY2(journal.append(storedEntry(), &error), qPrintable(error));
    QFile file(journal.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kHeader + kStoredLine + kStoredLine);
    // The same QFile object is opened again below, and Windows does not delete a file that is
    // still open.
    file.close();

    // Deleted during the run, it is begun again as a journal, header first.
    QVERIFY(QFile::remove(journal.filePath()));
    QVERIFY2(journal.append(storedEntry(), &error), qPrintable(error));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kHeader + kStoredLine);
}

void tst_DownloadJournal::appendCreatesTheJournal()
{
    QTemporaryDir dir;
    // The folder does not exist yet: load must succeed without creating the journal, and the first
    // append makes both folder and file. The second append must not repeat the header.
    const QString folder = dir.filePath(u"Veri"_s);
    DownloadJournal journal(folder);
    QString problem;
    QVERIFY(journal.load(&problem));
    QVERIFY(!QFile::exists(journal.filePath()));
    QString error;
    QVERIFY2(journal.append(storedEntry(), &error), qPrintable(error));
    QVERIFY2(journal.append(storedEntry(), &error), qPrintable(error));
    QCOMPARE(journal.filePath(), folder + u"/Kandil-Indirmeler.csv"_s);
    QFile file(journal.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kHeader + kStoredLine + kStoredLine);
}

void tst_DownloadJournal::storedDocumentNeedsTheFileWithItsSize_data()
{
    QTest::addColumn<QByteArray>("content"); // of 2017/b.pdf; null: no file
    QTest::addColumn<QString>("rowId");
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("stored");

    QTest::newRow("file as recorded") << QByteArray("abc") << u"5501"_s << u"Beyanname"_s << true;
    QTest::newRow("file missing") << QByteArray() << u"5501"_s << u"Beyanname"_s << false;
    QTest::newRow("file cut short") << QByteArray("ab") << u"5501"_s << u"Beyanname"_s << false;
    QTest::newRow("other document") << QByteArray("abc") << u"5501"_s << u"Tahakkuk"_s << false;
    // 550 is the beginning of 5501, so the row ID has to match as a whole.
    QTest::newRow("other row") << QByteArray("abc") << u"550"_s << u"Beyanname"_s << false;
}

void tst_DownloadJournal::storedDocumentNeedsTheFileWithItsSize()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, rowId);
    QFETCH(QString, document);
    QFETCH(bool, stored);

    QTemporaryDir dir;
    if (!content.isNull()) {
        QVERIFY(QDir(dir.path()).mkpath(u"2017"_s));
        QFile file(dir.filePath(u"2017/b.pdf"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    {
        QFile file(dir.filePath(u"Kandil-Indirmeler.csv"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kHeader + kStoredLine);
    }
    DownloadJournal journal(dir.path());
    QString problem;
    QVERIFY(journal.load(&problem));
    // The journal holds the entry in every row of the table, so a missing or two-byte file must by
    // itself make the lookup come back empty.
    const std::optional<JournalEntry> found = journal.storedDocument(rowId, document);
    QCOMPARE(found.has_value(), stored);
    if (stored)
        QCOMPARE(journal.absoluteFilePath(*found), dir.filePath(u"2017/b.pdf"_s));
}

void tst_DownloadJournal::damagedJournalIsNeverWritten()
{
    QTemporaryDir dir;
    const QByteArray foreign = "Ad;Soyad\r\nA;B\r\n";
    const QString path = dir.filePath(u"Kandil-Indirmeler.csv"_s);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(foreign);
    }
    DownloadJournal journal(dir.path());
    QString problem;
    // A foreign file under the journal's name makes load fail, and the object is then unusable:
    // append has to report failure instead of truncating or extending that file.
    QVERIFY(!journal.load(&problem));
    QVERIFY(!problem.isEmpty());
    QVERIFY(!journal.isUsable());
    QString error;
    QVERIFY(!journal.append(storedEntry(), &error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), foreign);
}

QTEST_MAIN(tst_DownloadJournal)
#include "tst_downloadjournal.moc"
