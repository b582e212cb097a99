#pragma once

#include <QFileDevice>
#include <QString>

// What Kandil keeps for one user alone: the data folder it makes, the settings file (credentials under
// a cipher whose key ships with every copy), the debug dumps and the saved pages (names and tax
// numbers). Rights are set on what Kandil creates, whatever the umask; a folder that exists keeps the
// rights its owner gave it. On Windows only the read-only attribute follows these rights: a
// per-user installation is private by its place, and no access list is written.
class PrivateFiles
{
public:
    static constexpr QFileDevice::Permissions kFileRights = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    static constexpr QFileDevice::Permissions kFolderRights = kFileRights | QFileDevice::ExeOwner;

    // Creates a missing folder, and the missing folders above it, for their owner alone. True when
    // the folder exists afterwards.
    static bool makeFolder(const QString& path);

    // Gives a file being written (a QSaveFile just opened, before any content goes in) to its owner
    // alone. A file system that keeps no such rights (FAT on the USB stick of a portable copy) refuses;
    // the file is written there all the same, as before, rather than the settings being lost.
    static void restrictToOwner(QFileDevice& file);
};
