#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// One document a bulk run handled, as one line of the journal.
struct JournalEntry
{
    QDateTime time;
    QString rowId;
    QString siraNo;
    QString name;
    QString vergiNo;
    QString donemi;
    QString document;    // "Beyanname" or "Tahakkuk"
    QString result;      // "İndirildi", "Atlandı" or "Başarısız"
    QString file;        // relative to the journal's folder, "/" separated; empty when nothing was stored
    qint64 size = -1;    // -1 when nothing was stored
    QString sha256;      // lower-case hex of the stored content
    QString description; // the message of a failure

    bool operator==(const JournalEntry&) const = default;
};

// The bulk runs' journal "Kandil-Indirmeler.csv" in the storage folder: UTF-8 with a byte-order mark,
// ";"-separated fields quoted as in RFC 4180, CR LF line ends, a fixed header line. Lines are only
// ever appended, each one flushed to the disk before append() returns, so a line stands for a file
// that was already stored. A file that is not a journal of this form (damaged, foreign) is never
// written to.
class DownloadJournal
{
public:
    static constexpr const char* kFileName = "Kandil-Indirmeler.csv";
    static const QString kDownloaded;
    static const QString kSkipped;
    static const QString kFailed;

    // The bytes a new journal starts with: byte-order mark and header line.
    static QByteArray headerBytes();
    // One entry as one complete line, CR LF included.
    static QByteArray lineBytes(const JournalEntry& entry);
    // The entries of a journal's bytes; none when the bytes are not a journal. A last line cut off
    // by a crash while it was appended is left out, and *validSize tells where it begins.
    static std::optional<QList<JournalEntry>> parse(const QByteArray& bytes, qsizetype* validSize = nullptr);

    explicit DownloadJournal(const QString& folder);

    QString filePath() const { return m_path; }

    // Reads the journal when one exists. False, with the reason, when a file is there that cannot be
    // read as a journal: it is then neither resumed from nor written to.
    bool load(QString* problem);
    bool isUsable() const { return m_usable; }

    // The latest "İndirildi" entry of the row's document whose file still exists with its recorded size.
    std::optional<JournalEntry> storedDocument(const QString& rowId, const QString& document) const;
    // The absolute path of an entry's file.
    QString absoluteFilePath(const JournalEntry& entry) const;
    // The entry's file as the journal records it: relative to the journal's folder, "/" separated.
    QString relativeFilePath(const QString& absolutePath) const;

    // Appends the entry and forces it to the disk; creates the journal first when needed.
    bool append(const JournalEntry& entry, QString* error);

private:
    QString m_folder;
    QString m_path;
    bool m_usable = true;
    qsizetype m_validSize = -1;  // the complete lines' length of an existing journal; -1 when none was read
    qsizetype m_loadedSize = -1; // the journal's whole length when it was read
    QList<JournalEntry> m_entries;
};
