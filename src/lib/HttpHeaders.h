#pragma once

#include <QString>
#include <QStringList>

// Every header of an answer is looked up here: by its name, letter case ignored, the first line of
// that name among the raw header lines as received.
class HttpHeaders
{
public:
    // The whole line ("Name: value"); empty when there is none.
    static QString line(const QStringList& headerLines, const QString& name);
    // The value after the colon, trimmed; empty when there is none.
    static QString value(const QStringList& headerLines, const QString& name);
};
