#pragma once

#include <QByteArray>
#include <QFile>
#include <QLockFile>
#include <QString>
#include <memory>

class QIODevice;

// One operation's hold on a settings file. For as long as this object lives the file is locked
// exclusively, so another copy of the program that tries to open it meanwhile fails with the open
// error. Changes never touch the file in place: the new content goes to a temporary file in the
// same folder that then replaces the old one in a single rename, so a failure leaves the old file
// as it was. Built on Qt's file layer only, the same on every system.
class ExDBFile
{
public:
    enum class Access
    {
        Read,   // a missing file is left missing
        Modify, // opened for reading and writing; a missing file is left missing
        Create, // as Modify, but a missing file is created
    };

    // Throws AppError "Cannot open file …" (or "Cannot create file …") when the file cannot be opened,
    // also when another process holds it.
    ExDBFile(const QString& path, Access access);
    ~ExDBFile();
    ExDBFile(const ExDBFile&) = delete;
    ExDBFile& operator=(const ExDBFile&) = delete;

    // A settings file holds a few dozen short texts typed into the settings page: a few kilobytes.
    // Nothing larger than this can be one, neither the file nor a value inflated out of it, so more
    // is refused with an error instead of being read into memory.
    static constexpr qsizetype kMaxContentBytes = 16 * 1024 * 1024;
    static QString tooLargeReason();

    bool exists() const { return m_file.isOpen(); }

    // The whole content, read in chunks of the given size; more than kMaxContentBytes fails.
    QByteArray readAll(qsizetype chunkSize) const;

    // Replaces the content atomically, writing in chunks of the given size; throws AppError and leaves
    // the old file untouched when any step fails, or when the content is more than kMaxContentBytes.
    void replace(const QByteArray& content, qsizetype chunkSize);

#ifdef KANDIL_TEST_HOOKS
    // Tests: the replacement's writes fail after this many bytes, as on a full device.
    void failWritesAfter(qint64 bytes)
    {
        m_writeLimit = bytes;
    }
#endif

private:
    void lock();
    void open(Access access);
    static bool writeWhole(QIODevice& device, const QByteArray& content, qsizetype chunkSize);
    [[noreturn]] void fail(const char* what, const QString& reason) const;

    QString m_path;
    mutable QFile m_file;
    std::unique_ptr<QLockFile> m_lock;
    bool m_created = false;
    bool m_replaced = false;
#ifdef KANDIL_TEST_HOOKS
    qint64 m_writeLimit = -1;
#endif
};
