#include "RowScripts.h"

#include "ExLib.h"
#include "ListText.h"

namespace {

const QString kDeclarationCall = QStringLiteral("beyannameGoruntule");
const QString kAccrualCall = QStringLiteral("tahakkukGoruntule");

// The script starting at a 1-based position: up to, not including, the next double quote, trimmed;
// empty without a start or without a closing double quote.
QString scriptFrom(const QString& text, int start)
{
    if (start == 0)
        return QString();
    const int quote = FindCharFrom(start, text, u'"');
    if (quote == 0)
        return QString();
    return TrimBlanks(CopyRange(text, start, quote - 1));
}

int firstOccurrence(const QString& text, const QString& pattern)
{
    return FindForward(1, text, pattern);
}

// The list layouts: the text after "<TR id=row<id>" up to and including the "<" of the next "</TR>".
QString listRowSegment(const QString& html, const QString& rowId)
{
    const QString marker = QStringLiteral("<TR id=row") + rowId;
    const int at = firstOccurrence(html, marker);
    if (at == 0)
        return QString();
    const int start = at + int(marker.size());
    const int end = FindForward(start + 1, html, QStringLiteral("</TR>"));
    return TrimBlanks(CopyRange(html, start, end));
}

} // namespace

RowScripts FindRowScripts(const QString& storedListHtml, const QString& rowId, ListPageKind kind)
{
    RowScripts scripts;
    if (storedListHtml.isEmpty())
        return scripts;
    switch (kind) {
    case ListPageKind::None:
        return scripts;
    case ListPageKind::PackageContents:
    case ListPageKind::DeclarationList: {
        const QString segment = listRowSegment(storedListHtml, rowId);
        scripts.declaration = scriptFrom(segment, firstOccurrence(segment, kDeclarationCall));
        scripts.accrual = scriptFrom(segment, firstOccurrence(segment, kAccrualCall));
        break;
    }
    case ListPageKind::PackageArchive:
    case ListPageKind::ArchiveList: {
        const QString argumentStart = QStringLiteral("('") + rowId;
        scripts.declaration =
            scriptFrom(storedListHtml, firstOccurrence(storedListHtml, kDeclarationCall + argumentStart));
        scripts.accrual = scriptFrom(storedListHtml, firstOccurrence(storedListHtml, kAccrualCall + argumentStart));
        break;
    }
    }
    scripts.found = !scripts.declaration.isEmpty() || !scripts.accrual.isEmpty();
    return scripts;
}
