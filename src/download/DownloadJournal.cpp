/*
 * Keeps the list of handled documents both in memory and as a CSV file that survives a crash in
 * the middle of a line. load() comes first: it parses the whole file and remembers two lengths,
 * that of the complete lines and that of the file. append() relies on them to choose between
 * creating and extending the file and to cut off a torn last line, then writes, syncs and only
 * then updates the memory. storedDocument() answers from the entries in memory and checks the file
 * on the disk. A file that load() refuses blocks every append() until a later load() succeeds.
 */
#include "DownloadJournal.h"

#include "WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

// These texts are written to the file and compared by entryOf() on reading, so changing one makes
// journals that hold the old text unreadable.
const QString DownloadJournal::kDownloaded = u"İndirildi"_s;
const QString DownloadJournal::kSkipped = u"Atlandı"_s;
const QString DownloadJournal::kFailed = u"Başarısız"_s;

namespace {

// Must agree with the titles in headerLine(), the list in lineBytes() and the indexes in
// entryOf(); a record with another count makes parse() refuse the file.
constexpr int kFieldCount = 12;
// Whole seconds only: an entry read back has lost its milliseconds and may not equal the one that
// was appended.
const QString kTimeFormat = u"yyyy-MM-dd HH:mm:ss"_s;
const QByteArray kBom = "\xEF\xBB\xBF";
const QByteArray kLineEnd = "\r\n";

// parse() compares this line byte for byte, so a changed title turns existing journals into
// foreign files.
QByteArray headerLine()
{
    return u"Zaman;Satır Kimliği;Sıra No;Ad Soyad / Unvan;Vergi No;Dönemi;Belge;Sonuç;Dosya;Boyut;SHA-256;Açıklama"_s
               .toUtf8() +
           kLineEnd;
}

// Quotes a field only when it holds a separator, a quote or a line break: A;"B" becomes "A;""B""".
// Searching the UTF-8 bytes is enough, because these ASCII characters never occur inside a
// multi-byte sequence.
QByteArray quoted(const QString& field)
{
    const QByteArray bytes = field.toUtf8();
    if (!bytes.contains(';') && !bytes.contains('"') && !bytes.contains('\r') && !bytes.contains('\n'))
        return bytes;
    return '"' + QByteArray(bytes).replace("\"", "\"\"") + '"';
}

bool isHex64(const QString& text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// parse() treats the two failures differently: Cut drops the last line and keeps the rest, Broken
// refuses the whole file.
enum class Record
{
    Complete,
    Cut,
    Broken
};

// Reads one record from `at`: fields as in RFC 4180, ended by CR LF. Cut when the bytes end first.
Record readRecord(const QByteArray& bytes, qsizetype& at, QList<QByteArray>& fields)
{
    fields.clear();
    const qsizetype end = bytes.size();
    while (true) {
        QByteArray field;
        if (at < end && bytes.at(at) == '"') {
            ++at;
            while (true) {
                if (at >= end)
                    return Record::Cut;
                if (bytes.at(at) == '"') {
                    if (at + 1 < end && bytes.at(at + 1) == '"') {
                        field += '"';
                        at += 2;
                        continue;
                    }
                    // A quote as the very last byte may close the field or be the first half of a
                    // doubled one; the line end is absent either way.
                    if (at + 1 >= end)
                        return Record::Cut;
                    ++at;
                    break;
                }
                field += bytes.at(at++);
            }
        } else {
            while (at < end && bytes.at(at) != ';' && bytes.at(at) != '\r') {
                // quoted() would have put such a field in quotes, so these bytes were not written
                // by lineBytes().
                if (bytes.at(at) == '"' || bytes.at(at) == '\n')
                    return Record::Broken;
                field += bytes.at(at++);
            }
        }
        fields << field;
        if (at >= end)
            return Record::Cut;
        if (bytes.at(at) == ';') {
            ++at;
            continue;
        }
        if (bytes.at(at) != '\r')
            return Record::Broken;
        // The bytes ended between CR and LF, so even a line with all its fields counts as cut.
        if (at + 1 >= end)
            return Record::Cut;
        if (bytes.at(at + 1) != '\n')
            return Record::Broken;
        at += 2;
        return Record::Complete;
    }
}

std::optional<JournalEntry> entryOf(const QList<QByteArray>& fields)
{
    if (fields.size() != kFieldCount)
        return std::nullopt;
    QStringList texts;
    for (const QByteArray& field : fields) {
        // The text is decoded on conversion to QString, so hasError() is meaningful only after
        // that. A new decoder for each field keeps one field's state out of the next.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder(field);
        if (decoder.hasError())
            return std::nullopt;
        texts << text;
    }
    JournalEntry entry;
    entry.time = QDateTime::fromString(texts.at(0), kTimeFormat);
    entry.rowId = texts.at(1);
    entry.siraNo = texts.at(2);
    entry.name = texts.at(3);
    entry.vergiNo = texts.at(4);
    entry.donemi = texts.at(5);
    entry.document = texts.at(6);
    entry.result = texts.at(7);
    entry.file = texts.at(8);
    entry.sha256 = texts.at(10);
    entry.description = texts.at(11);
    bool sizeOk = true;
    // An empty field stands for -1, as lineBytes() writes it. "abc" fails through sizeOk, "-5"
    // through the range check below.
    entry.size = texts.at(9).isEmpty() ? -1 : texts.at(9).toLongLong(&sizeOk);
    const bool known = entry.time.isValid() && sizeOk && entry.size >= -1 &&
                       (entry.document == u"Beyanname"_s || entry.document == u"Tahakkuk"_s) &&
                       (entry.result == DownloadJournal::kDownloaded || entry.result == DownloadJournal::kSkipped ||
                        entry.result == DownloadJournal::kFailed) &&
                       (entry.sha256.isEmpty() || isHex64(entry.sha256));
    if (!known)
        return std::nullopt;
    return entry;
}

// The line is on the disk, not only in the system's buffers, when this returns true.
bool syncToDisk(QFile& file)
{
    // Empties Qt's own buffer first; the system call below can only sync what the system has
    // already received.
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

} // namespace

QByteArray DownloadJournal::headerBytes()
{
    return kBom + headerLine();
}

QByteArray DownloadJournal::lineBytes(const JournalEntry& entry)
{
    const QStringList fields = {entry.time.toString(kTimeFormat),
                                entry.rowId,
                                entry.siraNo,
                                entry.name,
                                entry.vergiNo,
                                entry.donemi,
                                entry.document,
                                entry.result,
                                entry.file,
                                entry.size < 0 ? QString() : QString::number(entry.size),
                                entry.sha256,
                                entry.description};
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i)
        line += (i > 0 ? ";" : "") + quoted(fields.at(i));
    return line + kLineEnd;
}

std::optional<QList<JournalEntry>> DownloadJournal::parse(const QByteArray& bytes, qsizetype* validSize)
{
    const QByteArray header = headerBytes();
    if (!bytes.startsWith(header))
        return std::nullopt;
    QList<JournalEntry> entries;
    qsizetype at = header.size();
    QList<QByteArray> fields;
    while (at < bytes.size()) {
        const qsizetype start = at;
        const Record record = readRecord(bytes, at, fields);
        if (record == Record::Broken)
            return std::nullopt;
        if (record == Record::Cut) {
            // readRecord() has moved on into the torn line, so go back to its start. With a header
            // of h bytes, a full line of 100 and a torn one of 30, the valid size is h + 100.
            at = start;
            break;
        }
        const std::optional<JournalEntry> entry = entryOf(fields);
        if (!entry)
            return std::nullopt;
        entries << *entry;
    }
    if (validSize)
        *validSize = at;
    return entries;
}

DownloadJournal::DownloadJournal(const QString& folder)
    : m_folder(folder), m_path(QDir(folder).filePath(QLatin1String(kFileName)))
{
}

bool DownloadJournal::load(QString* problem)
{
    m_entries.clear();
    m_validSize = -1;
    m_loadedSize = -1;
    m_usable = true;
    QFile file(m_path);
    // No file is a normal start: both lengths stay -1, which makes append() create the journal.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        m_usable = false;
        *problem = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // An empty file holds nothing that could be lost: the journal begins in it.
    m_loadedSize = bytes.size();
    if (bytes.isEmpty()) {
        m_validSize = 0;
        return true;
    }
    qsizetype validSize = 0;
    std::optional<QList<JournalEntry>> entries = parse(bytes, &validSize);
    if (!entries) {
        m_usable = false;
        *problem = u"Dosya bir indirme günlüğü değil ya da bozuk."_s;
        return false;
    }
    m_entries = std::move(*entries);
    m_validSize = validSize;
    return true;
}

std::optional<JournalEntry> DownloadJournal::storedDocument(const QString& rowId, const QString& document) const
{
    // Newest first, so the latest download of the document decides. Skipped and failed entries are
    // passed over: a failure recorded after a download does not hide it.
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (it->result != kDownloaded || it->rowId != rowId || it->document != document)
            continue;
        const QFileInfo info(absoluteFilePath(*it));
        if (!it->file.isEmpty() && info.isFile() && info.size() == it->size)
            return *it;
        // Older downloads are not tried once the latest one's file is gone or has another size.
        return std::nullopt;
    }
    return std::nullopt;
}

QString DownloadJournal::absoluteFilePath(const JournalEntry& entry) const
{
    return QDir::cleanPath(QDir(m_folder).absoluteFilePath(entry.file));
}

QString DownloadJournal::relativeFilePath(const QString& absolutePath) const
{
    // On Windows a path on another drive comes back absolute; absoluteFilePath() then returns it
    // as it is.
    return QDir(m_folder).relativeFilePath(absolutePath);
}

bool DownloadJournal::append(const JournalEntry& entry, QString* error)
{
    if (!m_usable) {
        *error = u"Günlük kullanılamıyor."_s;
        return false;
    }
    if (!QDir().mkpath(m_folder)) {
        *error = WriteFailure::diagnose(m_folder, 0, {}).reason();
        return false;
    }
    QFile file(m_path);
    // A new journal is made only where none has appeared since it was read.
    const QIODevice::OpenMode mode = m_validSize < 0 ? QIODevice::WriteOnly | QIODevice::NewOnly : QIODevice::ReadWrite;
    // The cause in the user's words, taken straight after the call that failed.
    const auto failed = [&](qint64 bytes) {
        *error = WriteFailure::diagnose(m_folder, bytes, SystemError::last(file.errorString())).reason();
        return false;
    };
    if (!file.open(mode))
        return failed(0);
    // Drops the rest of a line that a crash cut off, so the new line starts on a line of its own; a
    // file that changed since it was read is left as it is.
    if (m_validSize >= 0 && file.size() == m_loadedSize && m_loadedSize > m_validSize && !file.resize(m_validSize))
        return failed(0);
    // An empty file gets the header first: a new journal, an empty one, or one deleted during the run
    // and made again by the open.
    QByteArray bytes = file.size() == 0 ? headerBytes() : QByteArray();
    bytes += lineBytes(entry);
    // ReadWrite opens at position 0, so without the seek the new line would overwrite the header.
    // A short write counts as a failure, and the sync comes last because it must cover these
    // bytes.
    if (!file.seek(file.size()) || file.write(bytes) != bytes.size() || !syncToDisk(file))
        return failed(bytes.size());
    // Reached only after the sync, so storedDocument() cannot report a line that failed to reach
    // the disk. Equal lengths mean no torn line, and being above -1 they make the next append()
    // extend the file.
    m_validSize = m_loadedSize = file.size();
    m_entries << entry;
    return true;
}
