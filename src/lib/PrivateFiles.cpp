#include "PrivateFiles.h"

#include <QDir>
#include <QFileInfo>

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

void PrivateFiles::restrictToOwner(QFileDevice& file)
{
    file.setPermissions(kFileRights);
}
