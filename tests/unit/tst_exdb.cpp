/*
 * Checks the TExDB settings store from the outside: exact file bytes, name matching, error texts,
 * locking, file rights and behaviour when a write fails. Files are prepared with raw bytes or with
 * WriteKey, one store operation runs, and the result is compared through fileBytes() and
 * folderEntries(), which look at the disk without going through the store. Expected records mostly
 * come from record(), which writes them with TExDB itself, so the fixed hex strings of
 * knownAnswers() are what ties the format down. Each data row gets a fresh folder from init(),
 * while a second folder lasts for the whole run and serves the record builders. Errors are
 * compared as text, collected by errorOf().
 */
#include "AnsiCodePage.h"
#include "AppError.h"
#include "ExDB.h"
#include "ExDBFile.h"
#include "ExDBTestFiles.h"
#include "FileModes.h"
#include "TaggedString.h"

#include <QDir>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

using namespace Qt::StringLiterals;
using namespace ExDBTestFiles;

namespace {

// Shared by the stores in these tests. The fixed enciphered bytes below depend on it, so changing
// it means recalculating the MakeCryptKey, key stream and known-answer constants.
const QByteArray kDefaultKey = "Rq9#Vb2!Xm&Kz7$";

QByteArray hex(const char* digits)
{
    return QByteArray::fromHex(digits);
}

// Gives the code-page bytes that the store takes as tables, keys and values. Ş becomes the single
// byte de here, while the file may hold it as c5 9e (UTF-8) or 5e 01 (UTF-16).
QByteArray ansi(const QString& text)
{
    return AnsiCodePage::fromUnicode(text);
}

// Pure ASCII text longer than 255 bytes, so its length no longer fits the single length byte of
// tag 06. Under tag 0C the length 300 is 0x12c, stored low byte first as 2c 01 00 00. Callers cut
// it with left() to test both sides of that border.
QByteArray ascii300()
{
    QByteArray text;
    for (int i = 0; i < 300; ++i)
        text.append(char('a' + i % 26));
    return text;
}

// Table "Ayarlar" and key "A" as the stored strings that open every record of the known answers.
const char* const kPlainPrefix = "0607417961726c6172060141";
// The same two strings enciphered with kDefaultKey. The key stream starts anew for each string:
// "A" is 41, the first stream byte is 8a, and 41 xor 8a gives the cb that opens both the table and
// the key.
const char* const kEncipheredPrefix = "1207000000cb00bb00212025003101212005001201000000cb00";

// Runs the operation and returns the text of the AppError it throws, or an empty string when it
// finishes. An empty result therefore means success, which oversizedInputsAreRefused() relies on.
// Other exception types are not caught and end the test as unexpected.
QString errorOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const AppError& error) {
        return error.text();
    }
    return {};
}

// Holds a file locked the way another copy of the program does while its operation runs.
class ForeignLock
{
public:
    // The lock is a QLockFile on the path with ".lock" added, the same name the store uses, or the
    // two would not exclude each other. A timeout of 0 makes the attempt return at once; the
    // QLockFile member releases the lock when this object goes.
    explicit ForeignLock(const QString& path) : m_lock(path + u".lock"_s) { m_held = m_lock.tryLock(0); }
    // To be checked before the operation under test: without the lock, a refusal would prove
    // nothing.
    bool held() const { return m_held; }

private:
    QLockFile m_lock;
    bool m_held = false;
};

#ifdef Q_OS_LINUX
// A small tmpfs of its own, so that a disk really runs full or turns read-only under a write.
class SmallMount
{
public:
    // Mounts over an existing folder. This needs root rights, so failure is only recorded in
    // m_mounted and the test decides whether to skip.
    explicit SmallMount(const QString& folder) : m_folder(QFile::encodeName(folder))
    {
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, "size=16k") == 0;
    }
    // MNT_DETACH takes the mount out of the folder tree at once, even if something still holds a
    // file on it. It must be gone before cleanup() removes the temporary folder around it.
    ~SmallMount()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    // Remounts the same tmpfs with its contents kept. The kernel refuses this while a file on it
    // is open for writing, so such files must be closed first.
    bool makeReadOnly()
    {
        return ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=16k") == 0;
    }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};
#endif

} // namespace

// Qt Test calls the private slots by name: a slot ending in _data fills the rows, and its partner
// runs once for each row with init() before and cleanup() after it.
class tst_ExDB : public QObject
{
    Q_OBJECT

private:
    // Holds the folder of the current row and is null outside init() and cleanup(). The _data
    // slots run before init(), so they must not call path().
    std::unique_ptr<QTemporaryDir> m_dir;
    // Lives as long as the test object, so record() also works inside _data slots such as
    // deleteTable_data(). Being separate from m_dir, it keeps helper files out of the folder
    // listings that the tests compare.
    QTemporaryDir m_scratch;

    QString path(const QString& name = u"Kandil.exdb"_s) const { return m_dir->filePath(name); }

    // The bytes of one record as this format writes it.
    QByteArray record(const QByteArray& table, const QByteArray& key, const QByteArray& value, bool encryption = true,
                      bool compression = false)
    {
        // The scratch file is removed before and after the write. A leftover would put other
        // records in front of the wanted one, since WriteKey keeps records with other names.
        const QString scratch = m_scratch.filePath(u"record.exdb"_s);
        QFile::remove(scratch);
        TExDB(scratch, kDefaultKey, encryption, compression).WriteKey(table, key, value);
        const QByteArray bytes = fileBytes(scratch);
        QFile::remove(scratch);
        return bytes;
    }

    // A record whose three strings are compressed and enciphered as a compressing database writes
    // them, whatever the value's size.
    QByteArray compressedRecord(const QByteArray& table, const QByteArray& key, const QByteArray& value)
    {
        // The path is never opened, because constructing a TExDB touches no file; the object only
        // supplies the cipher key. The record is built by hand since WriteKey refuses a value over
        // the limit, and that is the very value the tests need on disk.
        const TExDB db(m_scratch.filePath(u"unused.exdb"_s), kDefaultKey, true, true);
        QByteArray out;
        for (const QByteArray& text : {table, key, value})
            TaggedString::append(out, AnsiCodePage::toUnicode(db.CryptData(TExDB::CompressData(text))));
        return out;
    }

private slots:
    // Gives each row an empty folder, so no file or lock of one row can influence the next. If the
    // folder can't be made, the failed check here keeps the row from running.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup() { m_dir.reset(); }

    // Constructing a store must not create the file, not even an empty one: missing files have
    // their own meaning for reading and deleting. CompressionOn() reflects the fourth constructor
    // argument.
    void createTouchesNothingAndSetsDefaults()
    {
        const TExDB db(path(), kDefaultKey, true, true);
        QCOMPARE(db.RW_BufferSize(), 65535);
        QCOMPARE(db.RW_ElapsedTime(), 0u);
        QVERIFY(!db.ReadKey_Exist());
        QVERIFY(db.CompressionOn());
        QVERIFY(!QFile::exists(path()));
        QVERIFY(!TExDB(path(), kDefaultKey, true, false).CompressionOn());
    }

    // The answers are MD5 digests written as 32 lowercase hex digits, as the well-known digest of
    // "abc" shows. The digits themselves serve as the cipher key, so their letter case matters.
    void makeCryptKey_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("cipherKey");
        QTest::newRow("empty") << QByteArray() << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("default store key") << kDefaultKey << QByteArray("64056bc1d07b91a9f5fc47ac2a38f2e6");
    }

    void makeCryptKey()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, cipherKey);
        QCOMPARE(TExDB::MakeCryptKey(key), cipherKey);
    }

    // CryptData combines the text with a key stream by xor, so the same call enciphers and
    // deciphers. That works only if each call starts the stream from the beginning; a stream
    // carried over from one call to the next would fail the double call below.
    void cryptDataKeyStream()
    {
        const TExDB db(path(), kDefaultKey, true, false);
        // Zero bytes show the key stream itself; its first index starts where the key schedule ended.
        QCOMPARE(db.CryptData(QByteArray(40, '\0')),
                 hex("8ac2e65791e677e29467ecfb23c4747931694db4932aaeb79b98bc25300f1d1d4e405005f71760db"));
        QCOMPARE(db.CryptData(QByteArray()), QByteArray());
        const QByteArray text = ansi(u"Şifre: 12345 ğüıöç"_s);
        QCOMPARE(db.CryptData(db.CryptData(text)), text);
        // The same text under a different key must come out differently, which shows that the
        // constructor's key really reaches the cipher.
        QVERIFY(TExDB(path(), "another key", true, false).CryptData(text) != db.CryptData(text));
    }

    // The rows fix which tag the writer picks. ASCII text takes tag 06 up to 255 bytes and tag 0C
    // above that. Other text is stored as UTF-8 under tag 14 when that is shorter than UTF-16,
    // otherwise as UTF-16 under tag 12. The choice looks at the text after compression and
    // enciphering, not at the caller's value.
    void knownAnswers_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("encryption");
        QTest::addColumn<bool>("compression");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray plain = hex(kPlainPrefix);
        const QByteArray enciphered = hex(kEncipheredPrefix);
        QTest::newRow("table, key and empty value, plain")
            << QByteArray() << false << false << hex("0607417961726c61720601411200000000");
        // Even with encryption on, an empty value has nothing to encipher, so it is stored exactly
        // as in the plain row: tag 12 with a count of zero.
        QTest::newRow("empty value, enciphered") << QByteArray() << true << false << enciphered + hex("1200000000");
        // The code-page bytes c7 fd f0 xor the first stream bytes 8a c2 e6 give 4d 3f 16. These
        // are below 80, so three Turkish letters end up under the short ASCII tag.
        QTest::newRow("tag 06 from enciphered bytes below 80")
            << ansi(u"Çığ"_s) << true << false << enciphered + hex("06034d3f16");
        // 41 e7 becomes cb 25. As UTF-8 that is c3 8b 25, three bytes against four in UTF-16, so
        // tag 14 wins.
        QTest::newRow("tag 14 from an enciphered two-byte character")
            << ansi(u"Aç"_s) << true << false << enciphered + hex("1403000000c38b25");
        // 0d e7 becomes 87 25, and 87 is a code-page character that needs three bytes in UTF-8.
        // Four bytes in either form is a tie, and a tie goes to UTF-16. The count after tag 12 is
        // in units, hence 2.
        QTest::newRow("tag 12 from an enciphered three-byte character")
            << ansi(u"\rç"_s) << true << false << enciphered + hex("120200000021202500");
        // Bytes whose cipher text is 300 ASCII letters.
        QTest::newRow("tag 0C from 300 enciphered bytes below 80")
            << hex("eba08533f480108afd0d87974eaa1b09401b3ec0e65cd9cfe2e2dd47536b787b2928396f9c7b0db51f73285cfe8cd6b5d68"
                   "45f27b095914dd6233eef075ebb2139232eb3b70880ae8a333baf50a28039e356a7accaea427cf757154f79f1e36a9e49ec"
                   "2464a2ad3df9a14c70723e0b86aaa0347670db6ad00717b64c5df3e387b10a4af92a1a41c424a8d1dfc881b9818816a675"
                   "af8a8d097b5b3ed7c236726706c7fa1fe91c26005b846c29502328b7a44ffe829714f43dc8f45a3666d559c0cc3efce958"
                   "f07f937d5e264c9087b9a2dbefc8611daa06953c5c78fa193839e94311e01fd9feb0e019fe921181d79bcdc12220951ecf"
                   "cae285bce1ff2215d2d6d4c1c04ae8f6db9b0e573328668d36f4ef6c7198c4053c3f5244763b309f81712d980c4ec6a212"
                   "313a994667")
            << true << false << enciphered + hex("0c2c010000") + ascii300();
        // Five bytes in UTF-8 against eight in UTF-16, so tag 14; its length counts bytes, not
        // letters.
        QTest::newRow("tag 14, plain") << ansi(u"Şube"_s) << false << false << plain + hex("1405000000c59e756265");
        // İ takes two bytes in UTF-8 and two in UTF-16. The tie gives tag 12 with a count of one
        // unit.
        QTest::newRow("tag 12, plain one Turkish letter")
            << ansi(u"İ"_s) << false << false << plain + hex("12010000003001");
        // 255 is the largest length the single byte ff can hold; the next row, one byte longer,
        // has to switch to tag 0C with its four-byte length 00 01 00 00.
        QTest::newRow("tag 06, plain 255 bytes")
            << ascii300().left(255) << false << false << plain + hex("06ff") + ascii300().left(255);
        QTest::newRow("tag 0C, plain 256 bytes")
            << ascii300().left(256) << false << false << plain + hex("0c00010000") + ascii300().left(256);
        // Table and key names are compressed as well, not just the value, so these rows can't use
        // the shared prefixes. The value equals the table name, and its stored bytes repeat those
        // of the table. The zlib stream has 15 bytes, four of them 80 or above, which makes 19
        // (hex 13) in UTF-8.
        QTest::newRow("compressed") << QByteArray("Ayarlar") << false << true
                                    << hex("1413000000780173c2ac4c2cc38a492c02000ac38902c38d060978017304000042004214130"
                                           "00000780173c2ac4c2cc38a49"
                                           "2c02000ac38902c38d");
        // An empty value is not stored as empty here: its zlib stream is 8 bytes long and stays
        // below 80, so it lands under tag 06.
        QTest::newRow("compressed, empty value")
            << QByteArray() << false << true
            << hex("1413000000780173c2ac4c2cc38a492c02000ac38902c38d060978017304000042004206087801030000000001");
        // Compression comes first and the cipher is applied to the zlib stream; reading has to
        // undo the two in the opposite order. The count 0f is again the 15 bytes of the stream,
        // now one unit each.
        QTest::newRow("compressed, enciphered")
            << QByteArray("Ayarlar") << true << true
            << hex("120f000000f200c3002220fb003001ca00bd00ab00b8006500ec00f100ea00c600b9001209000000f200c30022205300182"
                   "0"
                   "e6003500e200d600120f000000f200c3002220fb003001ca00bd00ab00b8006500ec00f100ea00c600b900");
        QTest::newRow("compressed, enciphered, empty value")
            << QByteArray() << true << true
            << hex("120f000000f200c3002220fb003001ca00bd00ab00b8006500ec00f100ea00c600b9001209000000f200c30022205300182"
                   "0"
                   "e6003500e200d600140f000000c3b2c383c3a557e28098c3a677c3a3");
    }

    // Both directions: a write gives exactly these bytes, and these bytes read back as the value.
    void knownAnswers()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, encryption);
        QFETCH(bool, compression);
        QFETCH(QByteArray, expected);

        TExDB writer(path(), kDefaultKey, encryption, compression);
        writer.WriteKey("Ayarlar", "A", value);
        QCOMPARE(fileBytes(path()).toHex(), expected.toHex());

        // A separate file with the expected bytes is read by a separate store, so reading is
        // checked against the fixed answer and not against what the writer just produced.
        QVERIFY(writeBytes(path(u"given.exdb"_s), expected));
        TExDB reader(path(u"given.exdb"_s), kDefaultKey, encryption, compression);
        QCOMPARE(reader.ReadKey("Ayarlar", "A"), value);
        QVERIFY(reader.ReadKey_Exist());
    }

    // The reader must accept more than the writer produces. Tags 06 and 0C may carry code-page
    // bytes such as de, tag 0C may hold a short text, and tags 14 and 12 may hold plain ASCII. The
    // stored length is a byte count for 06, 0C and 14, and a count of two-byte units for 12.
    void readerAcceptsEveryTag_data()
    {
        QTest::addColumn<QByteArray>("storedValue");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("06 ASCII") << hex("060453756265") << QByteArray("Sube");
        QTest::newRow("06 code-page bytes") << hex("0604de756265") << ansi(u"Şube"_s);
        QTest::newRow("0C short text") << hex("0c04000000de756265") << ansi(u"Şube"_s);
        QTest::newRow("14 ASCII only") << hex("140400000053756265") << QByteArray("Sube");
        QTest::newRow("14 UTF-8") << hex("1405000000c59e756265") << ansi(u"Şube"_s);
        QTest::newRow("12 ASCII") << hex("12040000005300750062006500") << QByteArray("Sube");
        QTest::newRow("12 UTF-16") << hex("12040000005e01750062006500") << ansi(u"Şube"_s);
        // A character without a place in the code page is replaced by a question mark instead of
        // failing the read.
        QTest::newRow("12 character outside the code page") << hex("12020000002d4e6100") << QByteArray("?a");
        // Empty text under tags 06 and 14 reads as a present, empty value, just like the tag 12
        // form that the writer uses.
        QTest::newRow("06 empty") << hex("0600") << QByteArray();
        QTest::newRow("14 empty") << hex("1400000000") << QByteArray();
    }

    void readerAcceptsEveryTag()
    {
        QFETCH(QByteArray, storedValue);
        QFETCH(QByteArray, value);
        QVERIFY(writeBytes(path(), hex(kPlainPrefix) + storedValue));
        TExDB db(path(), kDefaultKey, false, false);
        QCOMPARE(db.ReadKey("Ayarlar", "A"), value);
        QVERIFY(db.ReadKey_Exist());
    }

    // Sizes 1 and 7 make buffer borders fall inside tags, lengths and texts, if the buffer is used
    // for copying. Zero must work too and is reported back unchanged, not replaced by the default.
    void bufferSizeChangesNothing_data()
    {
        QTest::addColumn<int>("bufferSize");
        QTest::newRow("1") << 1;
        QTest::newRow("7") << 7;
        QTest::newRow("default") << 65535;
        QTest::newRow("zero") << 0;
    }

    void bufferSizeChangesNothing()
    {
        // Built with stores that keep their default buffer size, so it is independent of the size
        // under test.
        QFETCH(int, bufferSize);
        const QByteArray expected = record("T", "one", "1") + record("T", "two", ascii300());
        TExDB db(path(), kDefaultKey, true, false);
        db.setRW_BufferSize(bufferSize);
        QCOMPARE(db.RW_BufferSize(), bufferSize);
        db.WriteKey("T", "one", "1");
        db.WriteKey("T", "two", ascii300());
        QCOMPARE(fileBytes(path()), expected);
        QCOMPARE(db.ReadKey("T", "two"), ascii300());
        // Deleting the first record means the second has to be carried over into the rewritten
        // file, which is the copying path for the 300-byte value.
        QVERIFY(db.DeleteKey("T", "one"));
        QCOMPARE(fileBytes(path()), record("T", "two", ascii300()));
    }

    // Two kinds of damage have two texts. A known tag whose length or content runs past the end of
    // the file is a read error; a byte that is no known tag is an invalid property value. The same
    // holds whether the table, the key or the value is hit.
    void brokenFile_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::addColumn<QString>("error");
        const QString readError = u"Stream read error"_s;
        const QString invalid = u"Invalid property value"_s;
        QTest::newRow("stray tag 06") << hex("06") << readError;
        QTest::newRow("stray tag 0C") << hex("0c") << readError;
        QTest::newRow("stray tag 12") << hex("12") << readError;
        QTest::newRow("stray tag 14") << hex("14") << readError;
        QTest::newRow("stray letter") << hex("41") << invalid;
        QTest::newRow("stray zero") << hex("00") << invalid;
        QTest::newRow("table name cut short") << hex("06074179") << readError;
        QTest::newRow("length cut short") << hex("1207") << readError;
        // Complete table "T" and key "A", then the end of the file: the reader expects a tag for
        // the value and finds nothing.
        QTest::newRow("value missing") << hex("060154060141") << readError;
        QTest::newRow("foreign tag for the key") << hex("0601540741") << invalid;
        // ffffffff is -1 as a signed 32-bit number. It has to end as a read error, not be taken as
        // a size to allocate or skip.
        QTest::newRow("negative length") << hex("12ffffffff") << readError;
        // A count of one unit needs two bytes and only one is there.
        QTest::newRow("UTF-16 cut inside a unit") << hex("06015406014112010000004e") << readError;
    }

    // Records before the damage still read; everything that must pass it fails with the exact error
    // and changes nothing.
    void brokenFile()
    {
        QFETCH(QByteArray, damage);
        QFETCH(QString, error);
        // The intact record is written without encryption, matching the store below, and the
        // damage directly follows it. A search that finds its record therefore stops before the
        // damage.
        const QByteArray bytes = record("Ayarlar", "Edit_eBeyannameParola", "gizli", false) + damage;
        QVERIFY(writeBytes(path(), bytes));
        TExDB db(path(), kDefaultKey, false, false);

        QCOMPARE(db.ReadKey("Ayarlar", "Edit_eBeyannameParola"), QByteArray("gizli"));
        QVERIFY(db.ReadKey_Exist());
        // A key that isn't found forces the search on to the end of the file, so it reports the
        // damage instead of claiming that the key is missing.
        QCOMPARE(errorOf([&] { db.ReadKey("Ayarlar", "Edit_eBeyannameSifre"); }), error);
        QCOMPARE(errorOf([&] { db.GetTableKeys("Ayarlar"); }), error);
        QCOMPARE(errorOf([&] { db.WriteKey("Ayarlar", "Edit_eBeyannameSifre", "x"); }), error);
        // The wanted record lies before the damage, yet changing or deleting it still fails. Both
        // have to go through the rest of the file to carry it over, and dropping what can't be
        // parsed would lose data.
        QCOMPARE(errorOf([&] { db.WriteKey("Ayarlar", "Edit_eBeyannameParola", "x"); }), error);
        QCOMPARE(errorOf([&] { db.DeleteKey("Ayarlar", "Edit_eBeyannameParola"); }), error);
        QCOMPARE(errorOf([&] { db.DeleteTable("Ayarlar"); }), error);
        QCOMPARE(fileBytes(path()), bytes);
        // Neither a lock file nor a half-written replacement may remain after the failures.
        QCOMPARE(folderEntries(m_dir->path()), QStringList{u"Kandil.exdb"_s});
    }

    // GetTables() doesn't throw when a table name can't be decoded. It returns the names found so
    // far, still in file order ("b", "A"), and leaves the reason in GetTables_Error(). Callers
    // must look at that text to know whether the list is complete.
    void getTablesStopsAtAnUndecodableTableName()
    {
        QVERIFY(writeBytes(path(), record("b", "k", "1") + record("A", "k", "2") + hex("41")));
        TExDB db(path(), kDefaultKey, true, false);
        QCOMPARE(db.GetTables(), (QList<QByteArray>{"b", "A"}));
        QCOMPARE(db.GetTables_Error(), u"Invalid property value"_s);

        QVERIFY(writeBytes(path(), record("b", "k", "1") + record("A", "k", "2")));
        // The intact file gives the sorted list, with "A" before "b", and the same object must
        // have cleared the error of the previous call.
        QCOMPARE(db.GetTables(), (QList<QByteArray>{"A", "b"}));
        QVERIFY(db.GetTables_Error().isEmpty());

        // Damage past a table name is no table name: skipping it fails the listing.
        QVERIFY(writeBytes(path(), record("b", "k", "1") + record("A", "k", "2").chopped(1)));
        QCOMPARE(errorOf([&] { db.GetTables(); }), u"Stream read error"_s);
    }

    void nameMatching_data()
    {
        QTest::addColumn<QByteArray>("storedTable");
        QTest::addColumn<QByteArray>("storedKey");
        QTest::addColumn<QByteArray>("wantedTable");
        QTest::addColumn<QByteArray>("wantedKey");
        QTest::addColumn<bool>("found");
        QTest::newRow("ASCII letters fold")
            << QByteArray("ayarlar") << QByteArray("edit_x") << QByteArray("Ayarlar") << QByteArray("EDIT_X") << true;
        QTest::newRow("exact") << QByteArray("Ayarlar") << QByteArray("A") << QByteArray("Ayarlar") << QByteArray("A")
                               << true;
        QTest::newRow("dotted capital I against i")
            << QByteArray("T") << ansi(u"İ"_s) << QByteArray("T") << QByteArray("i") << false;
        QTest::newRow("dotted capital I against I")
            << QByteArray("T") << ansi(u"İ"_s) << QByteArray("T") << QByteArray("I") << false;
        QTest::newRow("dotted capital I against itself")
            << QByteArray("T") << ansi(u"İ"_s) << QByteArray("T") << ansi(u"İ"_s) << true;
        QTest::newRow("dotless i against I")
            << QByteArray("T") << ansi(u"ı"_s) << QByteArray("T") << QByteArray("I") << false;
        QTest::newRow("Turkish letters do not fold")
            << QByteArray("T") << ansi(u"şifre"_s) << QByteArray("T") << ansi(u"ŞIFRE"_s) << false;
        QTest::newRow("accented letters do not fold")
            << ansi(u"é"_s) << QByteArray("k") << ansi(u"É"_s) << QByteArray("k") << false;
        // Ş is identical on both sides, while "ifre" and "IFRE" as well as T and t differ only in
        // ASCII case, so the whole name matches.
        QTest::newRow("ASCII part folds around a Turkish letter")
            << QByteArray("T") << ansi(u"Şifre"_s) << QByteArray("t") << ansi(u"ŞIFRE"_s) << true;
        QTest::newRow("trailing blank matters")
            << QByteArray("Ayarlar ") << QByteArray("A") << QByteArray("Ayarlar") << QByteArray("A") << false;
        QTest::newRow("other table") << QByteArray("Ayar") << QByteArray("A") << QByteArray("Ayarlar")
                                     << QByteArray("A") << false;
    }

    void nameMatching()
    {
        QFETCH(QByteArray, storedTable);
        QFETCH(QByteArray, storedKey);
        QFETCH(QByteArray, wantedTable);
        QFETCH(QByteArray, wantedKey);
        QFETCH(bool, found);
        TExDB db(path(), kDefaultKey, true, false);
        db.WriteKey(storedTable, storedKey, "value");
        // Reading and deleting must agree on what matches. If they used different rules, a value
        // could be read but not deleted, or deleted under a name that doesn't read it.
        QCOMPARE(db.ReadKey(wantedTable, wantedKey), found ? QByteArray("value") : QByteArray());
        QCOMPARE(db.ReadKey_Exist(), found);
        QCOMPARE(db.DeleteKey(wantedTable, wantedKey), found);
    }

    // A file may hold several records for one name, though WriteKey leaves only one. Reading takes
    // the first, the listing shows the spelling of the first, and DeleteKey removes them together.
    // Removing just the first would bring the second value back to life.
    void duplicateRecords()
    {
        const QByteArray other = record("Ayarlar", "B", "b");
        QVERIFY(writeBytes(path(), record("ayarlar", "a", "first") + other + record("AYARLAR", "A", "second")));
        TExDB db(path(), kDefaultKey, true, false);
        QCOMPARE(db.ReadKey("Ayarlar", "A"), QByteArray("first"));
        QCOMPARE(db.GetTableKeys("Ayarlar"), (QList<QByteArray>{"a", "B"}));

        QVERIFY(db.DeleteKey("Ayarlar", "A"));
        QCOMPARE(fileBytes(path()), other);
        QVERIFY(!db.DeleteKey("Ayarlar", "A"));
        QCOMPARE(db.ReadKey("Ayarlar", "B"), QByteArray("b"));
    }

    // WriteKey drops the matching records wherever they stand, in any ASCII letter case, and puts
    // the new one at the end. So "B" moves to the front and the file doesn't grow when a key is
    // saved repeatedly.
    void writeReplacesEveryEarlierRecord()
    {
        QVERIFY(writeBytes(path(),
                           record("Ayarlar", "A", "1") + record("Ayarlar", "B", "b") + record("ayarlar", "a", "2")));
        TExDB db(path(), kDefaultKey, true, false);
        db.WriteKey("Ayarlar", "A", "3");
        db.WriteKey("Ayarlar", "A", "4");
        QCOMPARE(fileBytes(path()), record("Ayarlar", "B", "b") + record("Ayarlar", "A", "4"));
        QCOMPARE(db.ReadKey("Ayarlar", "a"), QByteArray("4"));
    }

    // ReadKey returns an empty array both for an empty value and for a missing key; only
    // ReadKey_Exist(), which refers to the latest read, tells them apart.
    void emptyAndMissingValues()
    {
        TExDB db(path(), kDefaultKey, true, false);
        db.WriteKey("Ayarlar", "Bos", "");
        QCOMPARE(db.ReadKey("Ayarlar", "Bos"), QByteArray());
        QVERIFY(db.ReadKey_Exist());
        QCOMPARE(db.ReadKey("Ayarlar", "Yok"), QByteArray());
        QVERIFY(!db.ReadKey_Exist());
        QVERIFY(fileBytes(path()).endsWith(hex("1200000000")));
    }

    // A missing file behaves like an empty store: reads find nothing, DeleteKey is false because
    // nothing was removed, and DeleteTable is true because no such table is left. None of these
    // may create the file; only the write does.
    void missingFile()
    {
        TExDB db(path(), kDefaultKey, true, false);
        QCOMPARE(db.ReadKey("Ayarlar", "A"), QByteArray());
        QVERIFY(!db.ReadKey_Exist());
        QVERIFY(db.GetTables().isEmpty());
        QVERIFY(db.GetTableKeys("Ayarlar").isEmpty());
        QVERIFY(!db.DeleteKey("Ayarlar", "A"));
        QVERIFY(db.DeleteTable("Ayarlar"));
        QVERIFY(!QFile::exists(path()));

        db.WriteKey("Ayarlar", "A", "1");
        QCOMPARE(fileBytes(path()), record("Ayarlar", "A", "1"));
        QCOMPARE(folderEntries(m_dir->path()), QStringList{u"Kandil.exdb"_s});
    }

    void deleteTable_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QByteArray>("after");
        const QByteArray a1 = record("Ayarlar", "A", "1");
        const QByteArray d2 = record("Diger", "A", "2");
        const QByteArray a3 = record("ayarlar", "B", "3");
        QTest::newRow("whole table, any letter case") << a1 + d2 + a3 << QByteArray("AYARLAR") << true << d2;
        // Deleting a table that isn't there counts as success and leaves the bytes as they were.
        QTest::newRow("missing table") << a1 + d2 << QByteArray("Yok") << true << a1 + d2;
        // The listing merges keys that differ only in case, while deletion folds only ASCII letters.
        const QByteArray lower = record("Harfler", ansi(u"é"_s), "4");
        // The listing names only é, the first spelling. Deleting that key leaves the É record in
        // place, so the table is not empty afterwards and the result is false.
        const QByteArray upper = record("Harfler", ansi(u"É"_s), "5");
        QTest::newRow("keys that fold only outside ASCII")
            << a1 + lower + upper << QByteArray("Harfler") << false << a1 + upper;
    }

    void deleteTable()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, table);
        QFETCH(bool, result);
        QFETCH(QByteArray, after);
        QVERIFY(writeBytes(path(), before));
        TExDB db(path(), kDefaultKey, true, false);
        QCOMPARE(db.DeleteTable(table), result);
        QCOMPARE(fileBytes(path()), after);
    }

    // Lists ignore letter case for both sorting and duplicates. The nested loops write each name
    // in two spellings, and the later write takes the place of the earlier one.
    void listsAreDistinctAndSorted()
    {
        TExDB db(path(), kDefaultKey, true, false);
        for (const char* table : {"zeta", "Alfa", "ALFA", "beta"}) {
            for (const char* key : {"k2", "K1", "k1", "b"})
                db.WriteKey(table, key, "v");
        }
        // Appends a record past WriteKey, which would have replaced the existing ones. The file
        // now really holds two spellings of table and key at once, and the earlier ones, "ALFA"
        // and "k2", stay in the lists.
        QVERIFY(writeBytes(path(), fileBytes(path()) + record("alfa", "K2", "x")));
        // Each write replaced the record of the other spelling, so the last spelling written is listed.
        QCOMPARE(db.GetTables(), (QList<QByteArray>{"ALFA", "beta", "zeta"}));
        QCOMPARE(db.GetTableKeys("Alfa"), (QList<QByteArray>{"b", "k1", "k2"}));
        QCOMPARE(db.GetTableKeys("yok"), QList<QByteArray>{});
    }

    void compressionRoundTrip_data()
    {
        QTest::addColumn<bool>("encryption");
        QTest::addColumn<bool>("compression");
        QTest::newRow("plain") << false << false;
        QTest::newRow("enciphered") << true << false;
        QTest::newRow("compressed") << false << true;
        QTest::newRow("compressed and enciphered") << true << true;
    }

    void compressionRoundTrip()
    {
        QFETCH(bool, encryption);
        QFETCH(bool, compression);
        // The byte de at every seventh place makes the text non-ASCII, and the pattern repeats
        // every 35 bytes, so it shrinks well. 20000 bytes are also enough to see from the file
        // size whether compression took place.
        QByteArray value;
        for (int i = 0; i < 20000; ++i)
            value.append(char(i % 7 == 0 ? 0xDE : 'a' + i % 5));
        TExDB db(path(), kDefaultKey, encryption, compression);
        db.WriteKey(ansi(u"Şube"_s), "Uzun", value);
        db.WriteKey(ansi(u"Şube"_s), "Bos", "");
        // ş against Ş is no ASCII case difference, so the table isn't found; on the next line only
        // "uzun" against "Uzun" differs, which folds.
        QCOMPARE(db.ReadKey(ansi(u"şube"_s), "uzun"), QByteArray());
        QCOMPARE(db.ReadKey(ansi(u"Şube"_s), "uzun"), value);
        QCOMPARE(db.ReadKey(ansi(u"Şube"_s), "BOS"), QByteArray());
        QVERIFY(db.ReadKey_Exist());
        // Without compression the value alone takes at least 20000 bytes, so the file is below
        // 5000 exactly when compression is on.
        QCOMPARE(fileBytes(path()).size() < 5000, compression);
    }

    // The file doesn't say whether it is compressed. Opening an uncompressed one with compression
    // on therefore shows up only when a string fails to decompress.
    void damagedCompressedData()
    {
        TExDB(path(), kDefaultKey, true, false).WriteKey("Ayarlar", "A", "1");
        TExDB compressed(path(), kDefaultKey, true, true);
        QCOMPARE(errorOf([&] { compressed.ReadKey("Ayarlar", "A"); }), u"Invalid compressed data"_s);
        // No bytes at all is not a valid stream. The compressed form of an empty text is a stream
        // of its own and decompresses to empty, as the last check shows.
        QCOMPARE(errorOf([] { TExDB::DecompressData(QByteArray()); }), u"Invalid compressed data"_s);
        QCOMPARE(errorOf([] { TExDB::DecompressData(TExDB::CompressData("Ayarlar").chopped(5)); }),
                 u"Invalid compressed data"_s);
        QCOMPARE(TExDB::DecompressData(TExDB::CompressData(QByteArray())), QByteArray());
    }

    // A settings file is tiny: what cannot be one fails with an error, before it is read or inflated.
    void oversizedInputsAreRefused_data()
    {
        QTest::addColumn<QString>("source"); // "bomb", "exact", "large", "zero"
        QTest::addColumn<QString>("error");  // empty: read as it is
        const QString valueError = u"Değer, bir ayar dosyası için fazla büyük (en çok 16 MB)."_s;
        const QString fileReason = u"Dosya, bir ayar dosyası için fazla büyük (en çok 16 MB)."_s;
        // The error is raised by the inflated size: a long run of one letter compresses to a small
        // file that passes the file limit easily. The next row shows that the limit itself is
        // still allowed.
        QTest::newRow("value inflating one byte beyond the limit") << u"bomb"_s << valueError;
        QTest::newRow("value inflating to the limit") << u"exact"_s << QString();
        QTest::newRow("file one byte beyond the limit") << u"large"_s << u"Cannot read file \"%1\". "_s + fileReason;
#ifndef Q_OS_WIN // a device without end: Windows has none that a file path reaches
        // The device reports no useful size, so a check of the file size alone would let it
        // through; the limit must also hold while reading.
        QTest::newRow("endless device") << u"zero"_s << u"Cannot read file \"/dev/zero\". "_s + fileReason;
#endif
    }

    void oversizedInputsAreRefused()
    {
        QFETCH(QString, source);
        QFETCH(QString, error);
        const qsizetype limit = ExDBFile::kMaxContentBytes;
        QString file = path();
        if (source == u"zero"_s) {
            file = u"/dev/zero"_s;
        } else if (source == u"large"_s) {
            // A complete, readable record comes first and zero bytes fill the file up to limit +
            // 1. Since reading otherwise stops at the wanted record, the error shows that the size
            // is checked before any record is looked at.
            QByteArray bytes = record("Ayarlar", "A", "1");
            bytes += QByteArray(limit + 1 - bytes.size(), '\0');
            QVERIFY(writeBytes(file, bytes));
        } else {
            const QByteArray value(source == u"bomb"_s ? limit + 1 : limit, 'a');
            QVERIFY(writeBytes(file, compressedRecord("Ayarlar", "A", value)));
        }
        // Puts the path into the file messages; the value message and the empty text contain no
        // placeholder and stay as they are.
        error.replace(u"%1"_s, QDir::toNativeSeparators(file));
        TExDB db(file, kDefaultKey, true, true);
        QByteArray read;
        QCOMPARE(errorOf([&] { read = db.ReadKey("Ayarlar", "A"); }), error);
        if (error.isEmpty())
            QCOMPARE(read.size(), limit);
    }

    // What could not be read back is never written.
    void oversizedValueIsNotWritten()
    {
        for (const bool compression : {false, true}) {
            TExDB db(path(), kDefaultKey, true, compression);
            // Both rounds use the same path. The uncompressed file of the first round would make
            // the compressing store of the second fail with "Invalid compressed data".
            QFile::remove(path());
            db.WriteKey("Ayarlar", "A", "1");
            const QByteArray before = fileBytes(path());
            // With compression on, this value would shrink far below the limit on disk. It is
            // refused all the same, because the reader applies the limit to the inflated size.
            QCOMPARE(errorOf([&] { db.WriteKey("Ayarlar", "B", QByteArray(ExDBFile::kMaxContentBytes + 1, 'a')); }),
                     u"Değer, bir ayar dosyası için fazla büyük (en çok 16 MB)."_s);
            QCOMPARE(fileBytes(path()), before);
        }
    }

    void heldFileRefusesEveryOperation_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char* name : {"ReadKey", "WriteKey", "DeleteKey", "DeleteTable", "GetTables", "GetTableKeys"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // Another copy of the program is in the middle of an operation: ours fails at once and changes nothing.
    void heldFileRefusesEveryOperation()
    {
        QFETCH(QString, operation);
        TExDB db(path(), kDefaultKey, true, false);
        db.WriteKey("Ayarlar", "A", "1");
        const QByteArray before = fileBytes(path());
        // Taken only after the setup write, which would be refused too. The checks of the bytes
        // read the file directly and don't need the lock.
        const ForeignLock lock(path());
        QVERIFY(lock.held());
        const std::map<QString, std::function<void()>> operations = {
            {u"ReadKey"_s, [&] { db.ReadKey("Ayarlar", "A"); }},
            {u"WriteKey"_s, [&] { db.WriteKey("Ayarlar", "A", "2"); }},
            {u"DeleteKey"_s, [&] { db.DeleteKey("Ayarlar", "A"); }},
            {u"DeleteTable"_s, [&] { db.DeleteTable("Ayarlar"); }},
            {u"GetTables"_s, [&] { db.GetTables(); }},
            {u"GetTableKeys"_s, [&] { db.GetTableKeys("Ayarlar"); }},
        };
        // Reads and listings are refused like writes, so a caller has to expect this error from
        // any of the six operations.
        QCOMPARE(errorOf(operations.at(operation)),
                 u"Cannot open file \""_s + QDir::toNativeSeparators(path()) +
                     u"\". The process cannot access the file because it is being used by another process."_s);
        QCOMPARE(fileBytes(path()), before);
    }

    // A copy of the program that died in the middle of an operation leaves its lock file behind; the
    // next operation sees that its process is gone and takes the lock over.
    void lockOfAGoneProcessIsTakenOver()
    {
        TExDB db(path(), kDefaultKey, true, false);
        db.WriteKey("Ayarlar", "A", "1");
        // The machine named as QLockFile names it: on Windows by COMPUTERNAME, not the host name.
#ifdef Q_OS_WIN
        const QByteArray machine = qgetenv("COMPUTERNAME");
#else
        const QByteArray machine = QSysInfo::machineHostName().toUtf8();
#endif
        // QLockFile keeps process id, application name and machine name on separate lines. It can
        // judge whether the process still runs only if the machine is this one, hence the real
        // name; the id is far above what Linux hands out, so no running process has it.
        QVERIFY(writeBytes(path() + u".lock"_s, "999999999\nKandil\n" + machine + "\n"));
        db.WriteKey("Ayarlar", "A", "2");
        QCOMPARE(db.ReadKey("Ayarlar", "A"), QByteArray("2"));
        // The lock that was taken over is also removed once the operations are done.
        QCOMPARE(folderEntries(m_dir->path()), QStringList{u"Kandil.exdb"_s});
    }

    // In a folder that doesn't exist, writing fails because the file can't be created, but reading
    // returns nothing, just as for a missing file. A path that names a folder is an error for
    // both.
    void openErrors()
    {
        const QString inMissingFolder = path(u"yok/Kandil.exdb"_s);
        TExDB db(inMissingFolder, kDefaultKey, true, false);
        const QString created = errorOf([&] { db.WriteKey("Ayarlar", "A", "1"); });
        QVERIFY2(created.startsWith(u"Cannot create file \""_s + QDir::toNativeSeparators(inMissingFolder) + u"\". "_s),
                 qPrintable(created));
#ifndef Q_OS_WIN // the system's own words for it
        QVERIFY2(created.endsWith(u"No such file or directory"_s), qPrintable(created));
#endif
        QCOMPARE(db.ReadKey("Ayarlar", "A"), QByteArray());

        TExDB folder(m_dir->path(), kDefaultKey, true, false);
        QVERIFY(errorOf([&] {
                    folder.ReadKey("Ayarlar", "A");
                }).startsWith(u"Cannot open file \""_s + QDir::toNativeSeparators(m_dir->path())));
        QVERIFY(errorOf([&] { folder.WriteKey("Ayarlar", "A", "1"); }).startsWith(u"Cannot open file"_s));
    }

    void writeFailingPartWay_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("limit");
        // The limit says how many bytes get through before writing fails. 10 falls into the first
        // record that is carried over, 200 into the 300-byte value of the new one, since the two
        // kept records are much shorter than that, and 0 stops the very first byte.
        QTest::newRow("WriteKey, device full after 10 bytes") << u"WriteKey"_s << 10;
        QTest::newRow("WriteKey, device full inside the new record") << u"WriteKey"_s << 200;
        QTest::newRow("WriteKey, nothing can be written") << u"WriteKey"_s << 0;
        QTest::newRow("DeleteKey, device full after 10 bytes") << u"DeleteKey"_s << 10;
        QTest::newRow("DeleteTable, device full after 5 bytes") << u"DeleteTable"_s << 5;
        QTest::newRow("WriteKey creating the file") << u"WriteKey new"_s << 10;
    }

    // A write stopped short by a full device leaves the old file byte for byte and no stray files.
    void writeFailingPartWay()
    {
        QFETCH(QString, operation);
        QFETCH(int, limit);
        const bool newFile = operation == u"WriteKey new"_s;
        // The "WriteKey new" row starts without a file. It checks that a failed first save leaves
        // no file behind, not even an empty or partial one.
        if (!newFile)
            QVERIFY(writeBytes(path(), record("Ayarlar", "A", "eski") + record("Ayarlar", "B", "b") +
                                           record("Diger", "C", "c")));
        const QByteArray before = fileBytes(path());
        const QStringList entriesBefore = folderEntries(m_dir->path());
        TExDB db(path(), kDefaultKey, true, false);
        db.failWritesAfter(limit);
        const QString error = errorOf([&] {
            if (operation == u"DeleteKey"_s)
                db.DeleteKey("Ayarlar", "A");
            else if (operation == u"DeleteTable"_s)
                db.DeleteTable("Ayarlar");
            else
                db.WriteKey("Ayarlar", "A", QByteArray(300, 'y'));
        });
        // -1 lifts the limit again, so the final ReadKey runs under normal conditions.
        db.failWritesAfter(-1);
        QVERIFY2(error.startsWith(u"Cannot write file \""_s + QDir::toNativeSeparators(path()) + u"\". "_s),
                 qPrintable(error));
        QCOMPARE(fileBytes(path()), before);
        QCOMPARE(QFile::exists(path()), !newFile);
        QCOMPARE(folderEntries(m_dir->path()), entriesBefore);
        // The same object must still work after the failure and deliver the old value; with no
        // file, it reads as empty.
        QCOMPARE(db.ReadKey("Ayarlar", "A"), newFile ? QByteArray() : QByteArray("eski"));
    }

    void fullDeviceAndReadOnlyFolder()
    {
#ifndef Q_OS_LINUX
        QSKIP("a device of its own that runs full is made with a Linux tmpfs");
#else
        const QString folder = path(u"mnt"_s);
        QVERIFY(QDir().mkpath(folder));
        // Declared before the store and the filler file, so it is destroyed after them and the
        // mount goes last.
        SmallMount mount(folder);
        if (!mount.mounted())
            QSKIP("mounting a tmpfs needs root rights");
        const QString file = folder + u"/Kandil.exdb"_s;
        TExDB db(file, kDefaultKey, true, false);
        db.WriteKey("Ayarlar", "A", "eski");
        const QByteArray before = fileBytes(file);

        QFile filler(folder + u"/filler"_s);
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(512, 'f');
        // Writes 512-byte blocks until one fails. flush() is part of the condition because QFile
        // buffers: write() alone can succeed although nothing has reached the device.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        const QString full = errorOf([&] { db.WriteKey("Ayarlar", "A", QByteArray(3000, 'y')); });
        // Space may run out while opening, creating or writing, so only the common start of the
        // message and the path are checked.
        QVERIFY2(full.startsWith(u"Cannot "_s) && full.contains(file), qPrintable(full));
        QCOMPARE(fileBytes(file), before);
        QCOMPARE(folderEntries(folder), (QStringList{u"Kandil.exdb"_s, u"filler"_s}));

        // The filler has to go before the remount, since nothing can be removed from a read-only
        // file system.
        QVERIFY(filler.remove());
        QVERIFY(mount.makeReadOnly());
        QCOMPARE(errorOf([&] { db.WriteKey("Ayarlar", "A", "yeni"); }),
                 u"Cannot open file \""_s + file + u"\". Read-only file system"_s);
        // Reading and listing still work where no lock file can be created; only changing
        // operations need a writable folder.
        QCOMPARE(db.ReadKey("Ayarlar", "A"), QByteArray("eski"));
        QCOMPARE(db.GetTableKeys("Ayarlar"), QList<QByteArray>{"A"});
        QCOMPARE(fileBytes(file), before);
#endif
    }

    // The file holds the credentials: it is its owner's alone when it is made and after every
    // rewrite, whatever the umask and whatever rights an older file had.
    void filePermissions_data()
    {
        QTest::addColumn<int>("umask");
        // The modes are octal. Rows with a mode start from an existing file that is given those
        // rights, so the test shows that a rewrite narrows 0644 or 0666 to 0600 and doesn't copy
        // the old rights.
        QTest::addColumn<int>("before");     // -1: no file yet
        QTest::addColumn<bool>("deleteKey"); // rewritten by a deletion instead of a write

        QTest::newRow("first save, umask 022") << 022 << -1 << false;
        QTest::newRow("first save, umask 000") << 0 << -1 << false;
        QTest::newRow("saved again, umask 022") << 022 << 0600 << false;
        QTest::newRow("file others could read, saved again") << 022 << 0644 << false;
        QTest::newRow("file anyone could change, key deleted") << 0 << 0666 << true;
    }

    void filePermissions()
    {
        QFETCH(int, umask);
        QFETCH(int, before);
        QFETCH(bool, deleteKey);

        // Set before the first write, because the umask acts when a file is created. With 0 it
        // masks nothing, so rights of 0600 must come from the code that creates the file.
        const FileModes::ScopedUmask mask(umask);
        TExDB db(path(), kDefaultKey, true, false);
        if (before >= 0) {
            // This write only produces a file whose rights can then be changed; the write or
            // deletion further down is the one being tested.
            db.WriteKey("Ayarlar", "A", "1");
            QVERIFY(FileModes::setMode(path(), before));
        }
        if (deleteKey)
            QVERIFY(db.DeleteKey("Ayarlar", "A"));
        else
            db.WriteKey("Ayarlar", "A", "2");
        COMPARE_RIGHTS(FileModes::modeOf(path()), 0600);
        QCOMPARE(db.ReadKey("Ayarlar", "A"), deleteKey ? QByteArray() : QByteArray("2"));
    }

    // The lock file beside the settings file is created for its owner alone too, whatever the umask:
    // nothing ever changes its rights, so while it is held they are those it was created with.
    void lockFileFromItsCreation()
    {
        // A umask of 0 removes no rights, so a lock file created with wider ones would show them
        // here.
        const FileModes::ScopedUmask mask(0);
        {
            // The object holds the lock for as long as it lives, so the mode has to be read inside
            // this block, while the lock file exists.
            const ExDBFile file(path(), ExDBFile::Access::Create);
            COMPARE_RIGHTS(FileModes::modeOf(path() + u".lock"_s), 0600);
        }
        // The umask belongs to the whole process. If creating or releasing the lock changes it,
        // the old value must be back afterwards, or files created later elsewhere would get
        // different rights.
        QCOMPARE(FileModes::currentUmask(), 0);
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_ExDB)
#include "tst_exdb.moc"
