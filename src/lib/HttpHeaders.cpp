#include "HttpHeaders.h"

QString HttpHeaders::line(const QStringList& headerLines, const QString& name)
{
    for (const QString& line : headerLines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line;
    }
    return {};
}

QString HttpHeaders::value(const QStringList& headerLines, const QString& name)
{
    const QString found = line(headerLines, name);
    return found.mid(found.indexOf(QLatin1Char(':')) + 1).trimmed();
}
