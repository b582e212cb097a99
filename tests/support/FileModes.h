#pragma once

#include <QFile>
#include <QString>
#include <sys/stat.h>

// The rights of files and folders as the system shows them (0600, 0755, ...), and a umask set for
// one test's scope: the program must give its private files their rights whatever the umask.
namespace FileModes {

// The permission bits of a path, -1 when it is missing.
inline int modeOf(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// The permission bits of an open file, -1 when the handle is not one.
inline int modeOfOpenFile(int handle)
{
    struct stat info;
    if (::fstat(handle, &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// The process's umask, left as it was.
inline int currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return int(mask);
}

inline bool setMode(const QString& path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

class ScopedUmask
{
public:
    explicit ScopedUmask(int mask) : m_old(::umask(mode_t(mask))) {}
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

} // namespace FileModes

// Owner-only rights (0600, 0700) and the umask are POSIX's: Windows keeps neither, and a per-user
// installation's folder is private by its place. Only POSIX systems compare a path's rights.
#ifdef Q_OS_WIN
#define COMPARE_RIGHTS(actual, expected)                                                                               \
    do {                                                                                                               \
        (void)(actual);                                                                                                \
        (void)(expected);                                                                                              \
    } while (false)
#else
#define COMPARE_RIGHTS(actual, expected) QCOMPARE(actual, expected)
#endif
