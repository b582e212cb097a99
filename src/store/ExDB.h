#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>

class ExDBFile;

namespace TaggedString {
class Reader;
}

// Named tables of named keys with text values in one file of our own format: a plain sequence of
// records (table name, key name, value), each of the three an enciphered and optionally compressed
// string in the tagged string encoding. Names and values are narrow texts, bytes in the ANSI code
// page. Every operation opens the file, holds it exclusively while it works and closes it again.
// Errors are raised as AppError; the object itself shows nothing.
class TExDB
{
public:
    // Create: nothing is touched on disk; the file need not exist.
    TExDB(const QString& DBFile, const QByteArray& DBKey, bool EncryptionOn, bool CompressionOn);
    virtual ~TExDB();

    QByteArray ReadKey(const QByteArray& TBName, const QByteArray& KeyName);
    void WriteKey(const QByteArray& TBName, const QByteArray& KeyName, const QByteArray& KeyData);
    // True when at least one record was removed.
    bool DeleteKey(const QByteArray& TBName, const QByteArray& KeyName);
    // True when no key of the table is left afterwards.
    bool DeleteTable(const QByteArray& TBName);
    // The distinct table names, sorted without regard to letter case. A table name that cannot be
    // decoded ends the listing there: the names gathered so far come back unsorted and
    // GetTables_Error() tells why.
    QList<QByteArray> GetTables();
    // The distinct key names of one table, sorted without regard to letter case.
    QList<QByteArray> GetTableKeys(const QByteArray& TBName);

    int RW_BufferSize() const { return dbRW_BufferSize; }
    void setRW_BufferSize(int size) { dbRW_BufferSize = size; }
    quint32 RW_ElapsedTime() const { return dbRW_ElapsedTime; }
    bool ReadKey_Exist() const { return dbReadKey_RecordFound; }
    bool CompressionOn() const { return dbCompressionOn; }
#ifdef KANDIL_TEST_HOOKS
    // Tests: every later replacement of the file fails after this many bytes, as on a full device.
    void failWritesAfter(qint64 bytes)
    {
        dbWriteLimit = bytes;
    }
#endif
    // Empty when the last GetTables read the whole file.
    const QString& GetTables_Error() const
    {
        return dbGetTables_Error;
    }

    // The 32 lower-case hexadecimal digits of the key's MD5 digest: the cipher key.
    static QByteArray MakeCryptKey(const QByteArray& DBKey);
    // RC4 whose output stage starts its first index where the key schedule left off; enciphers and
    // deciphers alike, every call from the start of the key stream.
    QByteArray CryptData(const QByteArray& data) const;
    // One zlib stream at level 1, and back. DecompressData raises AppError on a damaged stream.
    static QByteArray CompressData(const QByteArray& data);
    static QByteArray DecompressData(const QByteArray& data);

private:
    struct Span
    {
        qsizetype begin;
        qsizetype end;
    };

    QByteArray encodeString(const QByteArray& text) const;
    QByteArray decodeString(TaggedString::Reader& reader) const;
    QByteArray encodeRecord(const QByteArray& TBName, const QByteArray& KeyName, const QByteArray& KeyData) const;
    bool findRecord(const QByteArray& content, const QByteArray& TBName, const QByteArray& KeyName, Span& found) const;
    bool removeRecords(QByteArray& content, const QByteArray& TBName, const QByteArray& KeyName);
    QList<QByteArray> tableKeys(const QByteArray& content, const QByteArray& TBName) const;
    void replaceContent(ExDBFile& file, const QByteArray& content);
    void noteStart();
    void storeElapsed();

    QString dbfName;
    QByteArray dbCryptKey;
    int dbRW_BufferSize = 65535;
    quint32 dbRW_ElapsedTime = 0;
    quint32 dbRW_sTime = 0;
    bool dbCompressionOn = false;
    bool dbEncryptionOn = false;
    bool dbReadKey_RecordFound = false;
    QString dbGetTables_Error;
    // The cipher state after the key schedule, the same for every string; kept to spare the schedule.
    std::array<quint8, 256> dbKeySchedule = {};
    quint8 dbKeyScheduleEnd = 0;
#ifdef KANDIL_TEST_HOOKS
    qint64 dbWriteLimit = -1;
#endif
};
