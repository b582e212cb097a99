#include "PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

bool PrivateFiles::makeFolder(const QString& path)
{
    const QString folder = QFileInfo(QDir::cleanPath(path)).absoluteFilePath();
    if (QFileInfo(folder).isDir())
        return true;
    // Missing folders above it too, as the XDG base directories ask for $XDG_DATA_HOME: nothing
    // along the way is made open to others.
    const QString parent = QFileInfo(folder).path();
    if (parent != folder && !makeFolder(parent))
        return false;
#ifdef Q_OS_WIN
    // Qt would turn the rights into an access list of its own; the place keeps the folder private.
    QDir().mkdir(folder);
#else
    // Created with its rights rather than changed afterwards, so it is never open to others.
    QDir().mkdir(folder, kFolderRights);
#endif
    // Another process may have made it meanwhile: what counts is that it is there.
    return QFileInfo(folder).isDir();
}

bool PrivateFiles::openOwnerOnly(QSaveFile& file, QIODevice::OpenMode mode)
{
    // Replaced at once, so nothing is lost by closing the old content to others now.
    if (QFileInfo::exists(file.fileName()))
        QFile::setPermissions(file.fileName(), kFileRights);
    const CreationScope scope;
    return file.open(mode);
}

#ifdef Q_OS_WIN
PrivateFiles::CreationScope::CreationScope() = default;
PrivateFiles::CreationScope::~CreationScope() = default;
#else
PrivateFiles::CreationScope::CreationScope() : m_oldMask(::umask(S_IRWXG | S_IRWXO)) {}

PrivateFiles::CreationScope::~CreationScope()
{
    ::umask(mode_t(m_oldMask));
}
#endif
