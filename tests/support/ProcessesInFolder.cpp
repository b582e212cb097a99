/*
 * Counts the numeric entries of /proc whose exe link points below the folder.
 */
#include "ProcessesInFolder.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

int processesRunningFrom(const QString& folder)
{
    int count = 0;
    // The closing slash keeps /tmp/ab from counting as part of /tmp/a.
    const QString prefix = QDir(folder).canonicalPath() + u'/';
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        entry.toInt(&isNumber);
        if (isNumber && QFileInfo(u"/proc/%1/exe"_s.arg(entry)).symLinkTarget().startsWith(prefix))
            ++count;
    }
    return count;
}
