#pragma once

#include <QString>
#include <functional>

// Where the program keeps what it writes itself: the settings file, the default storage folder and
// the debug dumps. That is the program's folder when this user can create files there (a copy of
// the program folder anywhere, the layout the program was made for), else the per-user folder
// $XDG_DATA_HOME/Kandil, as in an installed package whose program folder only root may change.
// Decided once at start and handed to those who write.
class DataFolder
{
public:
    // Whether a file can be created (and so replaced) in a folder.
    using CreateCheck = std::function<bool(const QString& folder)>;

    // The running program's data folder; the per-user folder is created when it is chosen.
    static DataFolder decide();
    // Both folders with a trailing separator.
    static DataFolder decide(const QString& programFolder, const QString& perUserFolder,
                             const CreateCheck& canCreateFiles = canCreateFilesIn);

    // Tries it: permission bits say nothing for root or a read-only mount.
    static bool canCreateFilesIn(const QString& folder);
    // $XDG_DATA_HOME/Kandil/, ~/.local/share/Kandil/ when the variable is not set.
    static QString perUserFolder();

    // With a trailing separator.
    const QString& path() const { return m_path; }
    // False in an installation whose program folder this user cannot change: nothing is replaced there.
    bool isProgramFolder() const { return m_isProgramFolder; }

private:
    DataFolder(const QString& path, bool isProgramFolder);

    QString m_path;
    bool m_isProgramFolder;
};
