#include "ExDBFile.h"

#include "AppError.h"
#include "PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

// Locking: a lock file beside the settings file (QLockFile), held for the whole operation. It stays
// in place while the settings file itself is replaced, which a lock on the settings file could not
// (Windows cannot rename over a file that is held open, and elsewhere a lock held on a replaced file
// guards nothing). A copy of the program that died leaves a lock file whose process is gone; the
// next operation sees that and takes the lock over. Where no lock file can be made (a folder this
// user may not write to), reads go on without one: a replacement is a single rename, so a reader
// sees the old file or the new one, whole, and nobody can replace the file through this user there.

namespace {

const qsizetype kLargestChunk = 1 << 20;

// Any buffer size serves; a huge one would only cost memory.
qsizetype usableChunk(qsizetype chunkSize)
{
    return qBound<qsizetype>(1, chunkSize, kLargestChunk);
}

// Windows' own text for a file another process holds.
QString inUseReason()
{
    return QStringLiteral("The process cannot access the file because it is being used by another process.");
}

QString noLockReason()
{
    return QStringLiteral("No lock file can be created beside it.");
}

#ifdef KANDIL_TEST_HOOKS
// Takes a given number of bytes and then refuses, as a device that runs full does.
class LimitedWriter : public QIODevice
{
public:
    LimitedWriter(QIODevice& target, qint64 limit) : m_target(target), m_left(limit) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_left <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 written = m_target.write(data, qMin(size, m_left));
        if (written < 0)
            setErrorString(m_target.errorString());
        else
            m_left -= written;
        return written;
    }

private:
    QIODevice& m_target;
    qint64 m_left;
};
#endif

} // namespace

ExDBFile::ExDBFile(const QString& path, Access access) : m_path(path), m_file(path)
{
    lock();
    open(access);
}

ExDBFile::~ExDBFile()
{
    m_file.close();
    // A file this operation created stays only if the operation wrote it.
    if (m_created && !m_replaced)
        QFile::remove(m_path);
}

void ExDBFile::lock()
{
    m_lock = std::make_unique<QLockFile>(m_path + QStringLiteral(".lock"));
    bool locked = false;
    {
        // It names this machine and process beside a file that is the user's alone.
        const PrivateFiles::CreationScope ownerOnly;
        locked = m_lock->tryLock(0);
    }
    if (locked)
        return;
    if (m_lock->error() == QLockFile::LockFailedError)
        fail("open", inUseReason());
    // A change needs the folder anyway; opening the file tells the user why it cannot be made.
    m_lock.reset();
}

void ExDBFile::open(Access access)
{
    const QIODevice::OpenMode mode = access == Access::Read ? QIODevice::ReadOnly : QIODevice::ReadWrite;
    if (!QFileInfo::exists(m_path)) {
        if (access != Access::Create)
            return; // missing: nothing to read
        // The file holds the portal credentials under a cipher whose key ships with the program:
        // only its owner may read it.
        if (!m_file.open(mode | QIODevice::NewOnly, PrivateFiles::kFileRights))
            fail("create", m_file.errorString());
        m_created = true;
    } else if (!m_file.open(mode)) {
        fail("open", m_file.errorString());
    }
    if (access != Access::Read && !m_lock) {
        // Thrown from the constructor: the destructor will not take back what this open created.
        m_file.close();
        if (m_created)
            QFile::remove(m_path);
        fail(m_created ? "create" : "open", noLockReason());
    }
}

QString ExDBFile::tooLargeReason()
{
    return QStringLiteral("Dosya, bir ayar dosyası için fazla büyük (en çok %1 MB).").arg(kMaxContentBytes >> 20);
}

QByteArray ExDBFile::readAll(qsizetype chunkSize) const
{
    QByteArray content;
    if (!m_file.isOpen())
        return content;
    chunkSize = usableChunk(chunkSize);
    if (!m_file.isSequential() && !m_file.seek(0))
        fail("read", m_file.errorString());
    for (;;) {
        const qsizetype old = content.size();
        content.resize(old + chunkSize);
        const qint64 got = m_file.read(content.data() + old, chunkSize);
        if (got < 0)
            fail("read", m_file.errorString());
        content.resize(old + qsizetype(got));
        if (got == 0)
            return content;
        // Checked while reading: a device or a growing file has no size to check beforehand.
        if (content.size() > kMaxContentBytes)
            fail("read", tooLargeReason());
    }
}

void ExDBFile::replace(const QByteArray& content, qsizetype chunkSize)
{
    // A file the program could not read back is never written.
    if (content.size() > kMaxContentBytes)
        fail("write", tooLargeReason());
    // Replace the file a link points to, not the link. Unbuffered, so that a device that runs full
    // fails the write itself rather than a flush whose failure Qt 6.4's QSaveFile would commit
    // regardless.
    const QString canonical = QFileInfo(m_path).canonicalFilePath();
    QSaveFile file(canonical.isEmpty() ? m_path : canonical);
    // The new file is its owner's alone from its creation, whatever the umask and whatever rights the
    // old file had (QSaveFile would copy them, a file from an older version included).
    if (!PrivateFiles::openOwnerOnly(file, QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail("create", file.errorString());
    QIODevice* device = &file;
#ifdef KANDIL_TEST_HOOKS
    LimitedWriter limited(file, m_writeLimit);
    if (m_writeLimit >= 0)
        device = &limited;
#endif
    // An uncommitted QSaveFile removes its temporary file when it goes.
    if (!writeWhole(*device, content, usableChunk(chunkSize)))
        fail("write", device->errorString());
    // Windows cannot rename over a file that is held open, ours included; the lock file still
    // keeps every other copy of the program out.
    m_file.close();
    if (!file.commit())
        fail("write", file.errorString());
    m_replaced = true;
}

// Every byte or false: a short write is retried until the device refuses.
bool ExDBFile::writeWhole(QIODevice& device, const QByteArray& content, qsizetype chunkSize)
{
    qsizetype at = 0;
    while (at < content.size()) {
        const qint64 written = device.write(content.constData() + at, qMin(chunkSize, content.size() - at));
        if (written <= 0)
            return false;
        at += qsizetype(written);
    }
    return true;
}

void ExDBFile::fail(const char* what, const QString& reason) const
{
    throw AppError(
        QStringLiteral("Cannot %1 file \"%2\". %3").arg(QLatin1String(what), QDir::toNativeSeparators(m_path), reason));
}
