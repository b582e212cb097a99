#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

// What the portal sent for a list that could not be read whole, kept for support: every result page
// read and the page that ended the walk, one file a page as read, in a folder of its own under
// "Destek/liste-YYYYMMDD-HHMMSS/" in the data folder. Folder and files are private to the user.
class SupportPages
{
public:
    struct Saved
    {
        QString folder; // the folder written, native separators; empty when nothing could be saved
        QString error;  // why not
    };

    // dataFolder with a trailing separator; endingPage is left out when null.
    static Saved save(const QString& dataFolder, const QList<QStringView>& resultPages, const QString& endingPage,
                      const QDateTime& at);
};
