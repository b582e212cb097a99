/*
 * Keeps settings as records of table name, key name and value in one file, which is read whole and
 * scanned from the front. Each string is compressed and encrypted as the constructor's flags say,
 * then widened through the code page and stored as a tagged string, so reading needs the same
 * settings as writing. A change is made on the content in memory: WriteKey takes out the old
 * records and appends a new one, and replaceContent then writes everything back. Reads and changes
 * alike leave their duration in dbRW_ElapsedTime.
 */
#include "ExDB.h"

#include "AnsiCodePage.h"
#include "AppError.h"
#include "ExDBFile.h"
#include "TaggedString.h"

#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <openssl/evp.h>
#include <zlib.h>

namespace {

// Keeps the low 32 bits, which wrap after about 49.7 days. A difference taken in quint32 stays
// right across the wrap: from 4294967290 to 10 is 16.
quint32 tickCount()
{
    using namespace std::chrono;
    return quint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

char asciiUpper(char ch)
{
    return (ch >= 'a' && ch <= 'z') ? char(ch - 'a' + 'A') : ch;
}

// Only a to z fold; every other character, Turkish letters included, must be equal. Comparing the
// code-page bytes is the same as comparing the widened texts, since the page maps bytes one to one.
bool namesMatch(const QByteArray& stored, const QByteArray& wanted)
{
    // The size test must come first, as std::equal reads as many bytes from wanted as stored has.
    return stored.size() == wanted.size() && std::equal(stored.begin(), stored.end(), wanted.begin(),
                                                        [](char a, char b) { return asciiUpper(a) == asciiUpper(b); });
}

// Names are listed once, compared without regard to letter case (Unicode case folding).
class DistinctNames
{
public:
    void add(const QByteArray& name)
    {
        QString folded = AnsiCodePage::toUnicode(name).toCaseFolded();
        if (m_seen.contains(folded))
            return;
        m_seen.insert(folded);
        m_names.append({std::move(folded), name});
    }

    QList<QByteArray> inFileOrder() const { return names(m_names); }

    QList<QByteArray> sorted() const
    {
        QList<Entry> entries = m_names;
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.folded < b.folded; });
        return names(entries);
    }

private:
    struct Entry
    {
        QString folded;
        QByteArray name;
    };

    static QList<QByteArray> names(const QList<Entry>& entries)
    {
        QList<QByteArray> list;
        list.reserve(entries.size());
        for (const Entry& entry : entries)
            list.append(entry.name);
        return list;
    }

    QSet<QString> m_seen;
    QList<Entry> m_names;
};

// No value of a settings file may be larger than the file itself may be.
QString valueTooLarge()
{
    return QStringLiteral("Değer, bir ayar dosyası için fazla büyük (en çok %1 MB).")
        .arg(ExDBFile::kMaxContentBytes >> 20);
}

} // namespace

TExDB::TExDB(const QString& DBFile, const QByteArray& DBKey, bool EncryptionOn, bool CompressionOn)
    : dbfName(DBFile), dbCryptKey(MakeCryptKey(DBKey)), dbCompressionOn(CompressionOn), dbEncryptionOn(EncryptionOn)
{
    for (int i = 0; i < 256; ++i)
        dbKeySchedule[i] = quint8(i);
    quint8 j = 0;
    for (int i = 0; i < 256; ++i) {
        // The key is 32 hexadecimal characters, so it is used eight times over and the modulus is
        // never zero.
        j = quint8(j + dbKeySchedule[i] + quint8(dbCryptKey[i % dbCryptKey.size()]));
        std::swap(dbKeySchedule[i], dbKeySchedule[j]);
    }
    dbKeyScheduleEnd = j;
}

TExDB::~TExDB() = default;

QByteArray TExDB::MakeCryptKey(const QByteArray& DBKey)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(DBKey.constData(), size_t(DBKey.size()), digest, &length, EVP_md5(), nullptr) != 1)
        throw AppError(QStringLiteral("MD5 digest failed"));
    // The key is the digest's 32 lower-case hexadecimal characters, not its 16 raw bytes; a DBKey
    // of any length, even empty, gives that size.
    return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
}

QByteArray TExDB::CryptData(const QByteArray& data) const
{
    // Works on a copy, so each string starts from the same state and a second pass with the same
    // key restores the data.
    std::array<quint8, 256> s = dbKeySchedule;
    // The index goes on from where the key schedule ended instead of starting at 0 as in standard
    // RC4, so a library RC4 is no substitute here.
    quint8 i = dbKeyScheduleEnd;
    quint8 j2 = 0;
    QByteArray result(data.size(), Qt::Uninitialized);
    for (qsizetype n = 0; n < data.size(); ++n) {
        i = quint8(i + 1);
        j2 = quint8(j2 + s[i]);
        std::swap(s[i], s[j2]);
        result[n] = char(quint8(data[n]) ^ s[quint8(s[i] + s[j2])]);
    }
    return result;
}

QByteArray TExDB::CompressData(const QByteArray& data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                  uLong(data.size()), 1) != Z_OK)
        throw AppError(QStringLiteral("Compression failed"));
    out.resize(qsizetype(size));
    return out;
}

QByteArray TExDB::DecompressData(const QByteArray& data)
{
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK)
        throw AppError(QStringLiteral("Invalid compressed data"));
    const auto end = qScopeGuard([&stream] { inflateEnd(&stream); });
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    QByteArray out;
    int status = Z_OK;
    while (status == Z_OK) {
        // A stream that inflates beyond what a settings file may hold is refused before it is
        // stored: a few kilobytes can otherwise unfold into gigabytes.
        if (out.size() > ExDBFile::kMaxContentBytes)
            throw AppError(valueTooLarge());
        const qsizetype old = out.size();
        // Grows by at least 256 bytes or twice the input, so 1000 compressed bytes get 2000 at a
        // time. The cap lies one byte above the limit: a value of exactly the limit still fits,
        // and one byte more shows that it is too large.
        out.resize(qMin(old + qMax<qsizetype>(256, 2 * data.size()), ExDBFile::kMaxContentBytes + 1));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + old);
        stream.avail_out = uInt(out.size() - old);
        // Truncated input ends in Z_BUF_ERROR once no further progress is possible, which leaves
        // the loop and is refused below.
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(out.size() - qsizetype(stream.avail_out));
    }
    // The stream may end with the very call that passed the limit, and then the test in the loop
    // does not run again.
    if (status == Z_STREAM_END && out.size() > ExDBFile::kMaxContentBytes)
        throw AppError(valueTooLarge());
    if (status != Z_STREAM_END)
        throw AppError(QStringLiteral("Invalid compressed data"));
    return out;
}

QByteArray TExDB::encodeString(const QByteArray& text) const
{
    // Compressed it might fit, but it could never be read back.
    if (text.size() > ExDBFile::kMaxContentBytes)
        throw AppError(valueTooLarge());
    // Compression has to come first, since encrypted bytes hardly shrink; decodeString undoes the
    // steps in reverse order.
    QByteArray bytes = dbCompressionOn ? CompressData(text) : text;
    if (dbEncryptionOn)
        bytes = CryptData(bytes);
    QByteArray out;
    TaggedString::append(out, AnsiCodePage::toUnicode(bytes));
    return out;
}

QByteArray TExDB::decodeString(TaggedString::Reader& reader) const
{
    QByteArray bytes = AnsiCodePage::fromUnicode(reader.read());
    if (dbEncryptionOn)
        bytes = CryptData(bytes);
    return dbCompressionOn ? DecompressData(bytes) : bytes;
}

QByteArray TExDB::encodeRecord(const QByteArray& TBName, const QByteArray& KeyName, const QByteArray& KeyData) const
{
    return encodeString(TBName) + encodeString(KeyName) + encodeString(KeyData);
}

// Scans the records in file order up to the very end; the first match wins.
bool TExDB::findRecord(const QByteArray& content, const QByteArray& TBName, const QByteArray& KeyName,
                       Span& found) const
{
    TaggedString::Reader reader(content);
    while (!reader.atEnd()) {
        const qsizetype start = reader.position();
        // Each pass must consume exactly three strings, or the next one would take a key or value
        // for a table name: one decoded and two skipped, or two decoded and one skipped.
        if (!namesMatch(decodeString(reader), TBName)) {
            reader.skip();
            reader.skip();
            continue;
        }
        const bool keyMatches = namesMatch(decodeString(reader), KeyName);
        reader.skip();
        if (keyMatches) {
            found = {start, reader.position()};
            return true;
        }
    }
    return false;
}

// Takes out every record of the key, one at a time from the front, as a delete does.
bool TExDB::removeRecords(QByteArray& content, const QByteArray& TBName, const QByteArray& KeyName)
{
    bool removed = false;
    Span span = {};
    noteStart();
    while (findRecord(content, TBName, KeyName, span)) {
        // Removing a record shifts what follows it, so the span is stale and the search starts
        // again from the front.
        content.remove(span.begin, span.end - span.begin);
        removed = true;
        noteStart();
    }
    return removed;
}

QList<QByteArray> TExDB::tableKeys(const QByteArray& content, const QByteArray& TBName) const
{
    DistinctNames keys;
    TaggedString::Reader reader(content);
    while (!reader.atEnd()) {
        if (namesMatch(decodeString(reader), TBName))
            keys.add(decodeString(reader));
        else
            reader.skip();
        reader.skip();
    }
    return keys.sorted();
}

void TExDB::replaceContent(ExDBFile& file, const QByteArray& content)
{
#ifdef KANDIL_TEST_HOOKS
    if (dbWriteLimit >= 0)
        file.failWritesAfter(dbWriteLimit);
#endif
    file.replace(content, dbRW_BufferSize);
}

void TExDB::noteStart()
{
    dbRW_sTime = tickCount();
}

void TExDB::storeElapsed()
{
    dbRW_ElapsedTime = tickCount() - dbRW_sTime;
}

QByteArray TExDB::ReadKey(const QByteArray& TBName, const QByteArray& KeyName)
{
    noteStart();
    const auto stored = qScopeGuard([this] { storeElapsed(); });
    dbReadKey_RecordFound = false;
    const ExDBFile file(dbfName, ExDBFile::Access::Read);
    const QByteArray content = file.readAll(dbRW_BufferSize);
    TaggedString::Reader reader(content);
    while (!reader.atEnd()) {
        if (!namesMatch(decodeString(reader), TBName)) {
            reader.skip();
            reader.skip();
            continue;
        }
        if (namesMatch(decodeString(reader), KeyName)) {
            const QByteArray value = decodeString(reader);
            // Set only after the value is decoded, so a damaged value leaves the flag false. It
            // tells a missing key from one stored with an empty value, as both return an empty
            // array.
            dbReadKey_RecordFound = true;
            return value;
        }
        reader.skip();
    }
    return {};
}

void TExDB::WriteKey(const QByteArray& TBName, const QByteArray& KeyName, const QByteArray& KeyData)
{
    noteStart();
    const auto stored = qScopeGuard([this] { storeElapsed(); });
    ExDBFile file(dbfName, ExDBFile::Access::Create);
    QByteArray content = file.readAll(dbRW_BufferSize);
    // All earlier records of the key go, even duplicates, and the new one joins the end. Only the
    // copy in memory changes before replaceContent, so an encoding error comes before anything is
    // written.
    removeRecords(content, TBName, KeyName);
    content += encodeRecord(TBName, KeyName, KeyData);
    replaceContent(file, content);
}

bool TExDB::DeleteKey(const QByteArray& TBName, const QByteArray& KeyName)
{
    noteStart();
    const auto stored = qScopeGuard([this] { storeElapsed(); });
    ExDBFile file(dbfName, ExDBFile::Access::Modify);
    QByteArray content = file.readAll(dbRW_BufferSize);
    if (!removeRecords(content, TBName, KeyName))
        return false;
    replaceContent(file, content);
    return true;
}

bool TExDB::DeleteTable(const QByteArray& TBName)
{
    noteStart();
    const auto stored = qScopeGuard([this] { storeElapsed(); });
    ExDBFile file(dbfName, ExDBFile::Access::Read);
    QByteArray content = file.readAll(dbRW_BufferSize);
    bool removed = false;
    noteStart();
    // removeRecords stands before || so that it runs for every key; the other way round, the first
    // success would skip the rest.
    for (const QByteArray& key : tableKeys(content, TBName))
        removed = removeRecords(content, TBName, key) || removed;
    noteStart();
    // Asked again because the key list folds all letter case while removal folds only a to z: of
    // two keys differing just in the case of a Turkish letter, one is listed and removed and the
    // other stays.
    const bool tableGone = tableKeys(content, TBName).isEmpty();
    if (removed)
        replaceContent(file, content);
    return tableGone;
}

QList<QByteArray> TExDB::GetTables()
{
    noteStart();
    const auto stored = qScopeGuard([this] { storeElapsed(); });
    dbGetTables_Error.clear();
    DistinctNames tables;
    const ExDBFile file(dbfName, ExDBFile::Access::Read);
    const QByteArray content = file.readAll(dbRW_BufferSize);
    TaggedString::Reader reader(content);
    while (!reader.atEnd()) {
        try {
            // A string that cannot be decoded ends the listing without a throw: the tables found
            // so far come back in file order, unsorted, and dbGetTables_Error holds the reason.
            tables.add(decodeString(reader));
        } catch (const AppError& error) {
            dbGetTables_Error = error.text();
            return tables.inFileOrder();
        }
        reader.skip();
        reader.skip();
    }
    return tables.sorted();
}

QList<QByteArray> TExDB::GetTableKeys(const QByteArray& TBName)
{
    noteStart();
    const auto stored = qScopeGuard([this] { storeElapsed(); });
    const ExDBFile file(dbfName, ExDBFile::Access::Read);
    return tableKeys(file.readAll(dbRW_BufferSize), TBName);
}
