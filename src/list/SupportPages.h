#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

// What the portal sent when it could not be read, kept for support under "Destek/" in the data
// folder, one folder a set: "liste-YYYYMMDD-HHMMSS/" for a list that could not be read whole (every
// result page read and the page that ended the walk, one file a page as read), "belge-…/" for a page
// that stood in for a document. The newest kNewestKept sets are kept; older ones go when a new one is
// saved. Folders and files are private to the user.
class SupportPages
{
public:
    static constexpr int kNewestKept = 20;

    struct Saved
    {
        QString folder; // the folder written, native separators; empty when nothing could be saved
        QString error;  // why not
    };

    // dataFolder with a trailing separator; endingPage is left out when null.
    static Saved save(const QString& dataFolder, const QList<QStringView>& resultPages, const QString& endingPage,
                      const QDateTime& at);
    // The page the portal sent instead of a document, as "cevap.html".
    static Saved saveAnswer(const QString& dataFolder, const QString& page, const QDateTime& at);

private:
    // A new set's folder, once the older sets beyond the kept number are gone.
    static Saved makeSet(const QString& dataFolder, const QString& kind, const QDateTime& at);
};
