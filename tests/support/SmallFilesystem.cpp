/*
 * Runs the system's mount command to put a size-limited tmpfs over a temporary folder. The
 * constructor does the mounting and keeps the outcome, which the destructor and the read-only
 * remount consult.
 */
#include "SmallFilesystem.h"

#include <QFile>
#include <QProcess>
#include <QStorageInfo>

using namespace Qt::StringLiterals;

SmallFilesystem::SmallFilesystem(qint64 bytes)
{
    if (!m_dir.isValid()) {
        m_problem = u"no temporary folder"_s;
        return;
    }
    m_mounted = mountCommand({u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=%1"_s.arg(bytes), u"tmpfs"_s, m_dir.path()});
}

SmallFilesystem::~SmallFilesystem()
{
    // This runs before m_dir is destroyed and removes its folder. The -l option detaches the mount
    // even while a file on it is still open.
    if (m_mounted)
        QProcess::execute(u"umount"_s, {u"-l"_s, m_dir.path()});
}

bool SmallFilesystem::mountCommand(const QStringList& arguments)
{
    QProcess mount;
    mount.start(u"mount"_s, arguments);
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
        m_problem =
            u"mount failed: "_s + QString::fromLocal8Bit(mount.readAllStandardError()).trimmed() + mount.errorString();
        return false;
    }
    return true;
}

bool SmallFilesystem::fillLeaving(qint64 leftBytes)
{
    QFile filler(path() + u"filler.bin"_s);
    // Unbuffered, so that each write has reached the filesystem before the free space is read
    // again.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'f');
    // A tmpfs hands out whole pages: fill block by block until no more than leftBytes stay.
    while (QStorageInfo(m_dir.path()).bytesAvailable() > leftBytes) {
        const qint64 free = QStorageInfo(m_dir.path()).bytesAvailable();
        // The last piece is cut short. With 8192 bytes free and 5000 to leave, 3192 are written;
        // they take a whole 4096-byte page, 4096 stay free and the loop ends.
        const QByteArray piece = free - leftBytes >= block.size() ? block : block.left(free - leftBytes);
        if (filler.write(piece) != piece.size())
            return false;
    }
    return true;
}

bool SmallFilesystem::remountReadOnly()
{
    return m_mounted && mountCommand({u"-o"_s, u"remount,ro"_s, m_dir.path()});
}
