#pragma once

#include <QString>
#include <QTemporaryDir>

// A real filesystem of a few kilobytes (tmpfs) mounted on a temporary folder, for the paths where a
// disk runs full or turns read-only. Mounting needs root; without it isMounted() is false and the
// test skips. Unmounted when it goes.
class SmallFilesystem
{
public:
    explicit SmallFilesystem(qint64 bytes);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool isMounted() const { return m_mounted; }
    // Why it could not be mounted.
    QString problem() const { return m_problem; }
    // The mount point, with "/" at its end.
    QString path() const { return m_dir.path() + QLatin1Char('/'); }

    // Writes a filler file so that at most `leftBytes` stay free; true when it did.
    bool fillLeaving(qint64 leftBytes);
    // The same filesystem, from now on read-only.
    bool remountReadOnly();

private:
    bool mountCommand(const QStringList& arguments);

    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_problem;
};
