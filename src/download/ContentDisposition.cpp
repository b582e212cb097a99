#include "ContentDisposition.h"

#include "HttpHeaders.h"

QString FindContentDispositionLine(const QStringList& rawHeaderLines)
{
    return HttpHeaders::line(rawHeaderLines, QStringLiteral("Content-disposition"));
}

namespace {

// A quoted file name (the usual form) without its quotes: the text up to the closing quote, each
// backslash taking the character after it as it stands. Without a closing quote, the rest.
QString unquoted(const QString& quoted)
{
    QString name;
    for (qsizetype i = 1; i < quoted.size() && quoted.at(i) != u'"'; ++i) {
        if (quoted.at(i) == u'\\' && i + 1 < quoted.size())
            ++i;
        name += quoted.at(i);
    }
    return name;
}

} // namespace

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
    // Kept, the quotes would end up inside the systematic name and its extension.
    if (name.startsWith(u'"'))
        name = unquoted(name);
    const qsizetype lastSeparator = qMax(qMax(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/')), name.lastIndexOf(u':'));
    return name.mid(lastSeparator + 1);
}
