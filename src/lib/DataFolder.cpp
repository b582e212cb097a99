#include "DataFolder.h"

#include "ExLib.h"
#include "PrivateFiles.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

DataFolder::DataFolder(const QString& path, bool isProgramFolder) : m_path(path), m_isProgramFolder(isProgramFolder) {}

DataFolder DataFolder::decide()
{
    const DataFolder folder = decide(GetAppFolder(), perUserFolder());
    // Made for this user alone: it holds the settings file and the documents. A failure shows where
    // the first file is written.
    if (!folder.isProgramFolder())
        PrivateFiles::makeFolder(folder.path());
    return folder;
}

DataFolder DataFolder::decide(const QString& programFolder, const QString& perUserFolder,
                              const CreateCheck& canCreateFiles)
{
    if (canCreateFiles(programFolder))
        return DataFolder(programFolder, true);
    return DataFolder(perUserFolder, false);
}

bool DataFolder::canCreateFilesIn(const QString& folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".kandil-write-check-XXXXXX")));
    return probe.open(); // removed again when the object goes
}

QString DataFolder::perUserFolder()
{
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                    QStringLiteral("/Kandil/"));
}
