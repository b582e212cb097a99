#pragma once

#include <QFileDevice>
#include <QString>

class QSaveFile;

// What Kandil keeps for one user alone: the data folder it makes, the settings file (credentials under
// a cipher whose key ships with every copy) and its lock file, the debug dumps, the saved pages (names
// and tax numbers) and a document opened in the shared temporary folder. They are created with their
// rights, whatever the umask, never made private after they were created; a folder that exists keeps
// the rights its owner gave it. On Windows only the read-only attribute follows these rights: a
// per-user installation is private by its place, and no access list is written.
class PrivateFiles
{
public:
    static constexpr QFileDevice::Permissions kFileRights = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    static constexpr QFileDevice::Permissions kFolderRights = kFileRights | QFileDevice::ExeOwner;

    // Creates a missing folder, and the missing folders above it, for their owner alone. True when
    // the folder exists afterwards.
    static bool makeFolder(const QString& path);

    // Opens a file for writing whole that is its owner's alone from its creation: QSaveFile gives the
    // new file the rights of the file it replaces, so that one is made private first, and the new one
    // is created under an owner-only umask. A file system that keeps no such rights (FAT on the USB
    // stick of a portable copy) refuses them; the file is written there all the same, rather than the
    // settings being lost.
    static bool openOwnerOnly(QSaveFile& file, QIODevice::OpenMode mode);

    // While it lives, whatever the process creates is its owner's alone: a umask of 077 outside
    // Windows, where the place keeps files private. The umask is the process's, so the scope is kept
    // to the moment a file is created.
    class CreationScope
    {
    public:
        CreationScope();
        ~CreationScope();
        CreationScope(const CreationScope&) = delete;
        CreationScope& operator=(const CreationScope&) = delete;

    private:
        unsigned m_oldMask = 0;
    };
};
