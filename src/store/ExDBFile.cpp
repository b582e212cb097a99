#include "ExDBFile.h"

#include "AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Locking: flock() on the settings file itself rather than a lock file beside it, because a read
// must work in a folder the user cannot write to, and the kernel drops the lock of a process that
// dies, so no stale lock can outlive a crash. The lock sits on the file's inode, and replacing the
// file puts a new inode under the name; a process that won the lock on an inode the name no longer
// points to has only locked the replaced file, so it lets go and opens the name again.

namespace {

const int kOpenAttempts = 100;
const qsizetype kLargestChunk = 1 << 20;

// Any buffer size serves; a huge one would only cost memory.
qsizetype usableChunk(qsizetype chunkSize)
{
    return qBound<qsizetype>(1, chunkSize, kLargestChunk);
}

QString inUseReason()
{
    return QStringLiteral("The process cannot access the file because it is being used by another process.");
}

QString systemReason(int error)
{
    return qt_error_string(error);
}

bool sameInode(int fd, const QString& path)
{
    struct stat opened = {};
    struct stat named = {};
    if (fstat(fd, &opened) != 0 || stat(QFile::encodeName(path).constData(), &named) != 0)
        return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

ExDBFile::ExDBFile(const QString& path, Access access) : m_path(path)
{
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (openAndLock(access))
            return;
    }
    fail("open", inUseReason());
}

ExDBFile::~ExDBFile()
{
    if (m_fd < 0)
        return;
    // A file this operation created stays only if the operation wrote it.
    if (m_created && !m_replaced)
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

// Returns false when the name was replaced under us and the open must be tried again.
bool ExDBFile::openAndLock(Access access)
{
    const QByteArray name = QFile::encodeName(m_path);
    const int flags = (access == Access::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    m_created = false;
    int fd = ::open(name.constData(), flags);
    if (fd < 0 && errno == ENOENT) {
        if (access != Access::Create)
            return true; // missing: nothing to read, nothing to lock
        // The file holds the portal credentials under a cipher whose key ships with the program:
        // only its owner may read it. A file that exists keeps the rights it has.
        fd = ::open(name.constData(), flags | O_CREAT | O_EXCL, 0600);
        if (fd < 0 && errno == EEXIST)
            return false;
        if (fd < 0)
            fail("create", systemReason(errno));
        m_created = true;
    }
    if (fd < 0)
        fail("open", systemReason(errno));
    struct stat info = {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        fail("open", systemReason(EISDIR));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        fail("open", error == EWOULDBLOCK ? inUseReason() : systemReason(error));
    }
    if (!sameInode(fd, m_path)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

QString ExDBFile::tooLargeReason()
{
    return QStringLiteral("Dosya, bir ayar dosyası için fazla büyük (en çok %1 MB).").arg(kMaxContentBytes >> 20);
}

QByteArray ExDBFile::readAll(qsizetype chunkSize) const
{
    QByteArray content;
    if (m_fd < 0)
        return content;
    chunkSize = usableChunk(chunkSize);
    if (::lseek(m_fd, 0, SEEK_SET) != 0)
        fail("read", systemReason(errno));
    for (;;) {
        const qsizetype old = content.size();
        content.resize(old + chunkSize);
        const ssize_t got = ::read(m_fd, content.data() + old, size_t(chunkSize));
        if (got < 0 && errno == EINTR) {
            content.resize(old);
            continue;
        }
        if (got < 0)
            fail("read", systemReason(errno));
        content.resize(old + got);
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
    // The old file must be writable for us, as it would be for a write in place.
    const int probe = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CLOEXEC);
    if (probe < 0)
        fail("open", systemReason(errno));
    ::close(probe);

    // Written by hand rather than with QSaveFile: Qt 6.4's QSaveFile commits a file whose buffered
    // write ran into a full device. Replace the file a link points to, not the link.
    const QString canonical = QFileInfo(m_path).canonicalFilePath();
    const QByteArray target = QFile::encodeName(canonical.isEmpty() ? m_path : canonical);
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        fail("create", systemReason(errno));
    bool renamed = false;
    const auto cleanUp = qScopeGuard([&] {
        if (!renamed)
            ::unlink(temporary.constData());
    });
    int error = writeWhole(fd, content, usableChunk(chunkSize));
    if (error == 0)
        error = takeOverOwnerAndMode(fd);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0)
        fail("write", systemReason(error));
    renamed = true;
    m_replaced = true;
}

// Every byte or an error number: a short write is retried until the device refuses.
int ExDBFile::writeWhole(int fd, const QByteArray& content, qsizetype chunkSize)
{
    qsizetype at = 0;
    while (at < content.size()) {
        const qsizetype count = qMin(chunkSize, content.size() - at);
        const ssize_t written = ::write(fd, content.constData() + at, size_t(count));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        at += written;
    }
    return 0;
}

// The new file keeps the old one's permissions (and owner, where we may set it).
int ExDBFile::takeOverOwnerAndMode(int fd) const
{
    struct stat old = {};
    if (::fstat(m_fd, &old) != 0)
        return errno;
    // Only root may give a file away; anyone else's new file simply stays theirs.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM)
        return errno;
    return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

void ExDBFile::fail(const char* what, const QString& reason) const
{
    throw AppError(
        QStringLiteral("Cannot %1 file \"%2\". %3").arg(QLatin1String(what), QDir::toNativeSeparators(m_path), reason));
}
