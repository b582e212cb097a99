#include "ContentDisposition.h"

#include "HttpHeaders.h"

QString FindContentDispositionLine(const QStringList& rawHeaderLines)
{
    return HttpHeaders::line(rawHeaderLines, QStringLiteral("Content-disposition"));
}

QString ServerFileName(const QString& contentDispositionLine)
{
    const QString marker = QStringLiteral("filename=");
    const qsizetype at = contentDispositionLine.indexOf(marker);
    if (at < 0)
        return QString();
    QString name = contentDispositionLine.mid(at + marker.size());
    // A line handed over with its line end still attached: the end is no part of the name.
    while (name.endsWith(u'\r') || name.endsWith(u'\n'))
        name.chop(1);
    const qsizetype lastSeparator = qMax(qMax(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/')), name.lastIndexOf(u':'));
    return name.mid(lastSeparator + 1);
}
