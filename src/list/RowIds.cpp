#include "RowIds.h"

#include "ExLib.h"
#include "ListCollation.h"
#include "ListText.h"

#include <QStringView>
#include <algorithm>
#include <optional>
#include <vector>

// The identifiers are defined on the text cut into lines: at line breaks, at "<SCRIPT>" and
// "</SCRIPT>" and before "beyannameTipleri[" (list layouts), or at "<TD id=durumTD", which becomes
// "»" (archive layouts), all matched ignoring letter case. Only the pieces that begin with
// "beyannameTipleri[" or "»" can yield an identifier, so the text is not cut up as a whole: each
// such piece is taken from the markup index and read up to its end.

namespace {

const QString kTableMarker = QStringLiteral("beyannameTipleri[");
const QString kStatusMarker = QStringLiteral("<TD id=durumTD");
const QString kRowMark = QStringLiteral("»");
const QString kApprovedCell = QStringLiteral("\"> Onaylandı </TD>");

struct Found
{
    qsizetype position;
    QString id;
};

bool startsWithIgnoringCase(QStringView text, qsizetype at, const QString& pattern)
{
    return text.sliced(at).startsWith(pattern, Qt::CaseInsensitive);
}

// Where the line piece starting at `from` ends: at a line break, at `limit` (the next marker), or
// (list layouts) at a script tag.
qsizetype pieceEnd(QStringView text, qsizetype from, qsizetype limit, bool scriptTagsCut)
{
    if (!scriptTagsCut) {
        // One scan for either break: looking for each on its own runs to the limit (often the end of
        // the text) whenever a page uses only the other.
        const auto begin = text.begin() + from;
        return std::find_if(begin, text.begin() + limit, [](QChar ch) { return ch == u'\r' || ch == u'\n'; }) -
               text.begin();
    }
    for (qsizetype i = from; i < limit; ++i) {
        const QChar ch = text[i];
        if (ch == u'\r' || ch == u'\n')
            return i;
        if (ch == u'<' && (startsWithIgnoringCase(text, i, QStringLiteral("<SCRIPT>")) ||
                           startsWithIgnoringCase(text, i, QStringLiteral("</SCRIPT>"))))
            return i;
    }
    return limit;
}

// A table line is the marker followed by `rest`; it yields an identifier when anything but blanks
// follows the marker: the text between the line's first apostrophe and the next one found from two
// characters after it, empty when there is no such pair. The marker holds no apostrophe and trimming
// the line's end moves none, so the rest is searched directly.
std::optional<QString> tableLineId(QStringView rest)
{
    if (TrimBlanks(rest).isEmpty())
        return std::nullopt;
    const qsizetype first = rest.indexOf(u'\'');
    const qsizetype second = first < 0 ? -1 : rest.indexOf(u'\'', first + 2);
    return second < 0 ? QString() : rest.sliced(first + 1, second - first - 1).toString();
}

// A status line is "»" followed by `afterMark` (trimmed at its end). It yields an identifier when it
// shows the approved status cell: the text between the "»" and the first ">" found from the line's
// third character.
void addStatusLine(std::vector<Found>& found, qsizetype position, QStringView afterMark)
{
    if (!afterMark.contains(kApprovedCell))
        return;
    const qsizetype close = afterMark.indexOf(u'>', 1);
    found.push_back({position, close < 0 ? QString() : afterMark.first(close).toString()});
}

std::vector<Found> tableIds(QStringView text, const std::vector<int>& markers)
{
    std::vector<Found> found;
    for (size_t m = 0; m < markers.size(); ++m) {
        const qsizetype restAt = markers[m] + kTableMarker.size();
        const qsizetype limit = m + 1 < markers.size() ? qsizetype(markers[m + 1]) : text.size();
        if (std::optional<QString> id = tableLineId(text.sliced(restAt, pieceEnd(text, restAt, limit, true) - restAt)))
            found.push_back({markers[m], std::move(*id)});
    }
    return found;
}

std::vector<Found> statusIds(QStringView text, const std::vector<int>& markers, const std::vector<int>& rowMarks)
{
    std::vector<Found> found;
    for (size_t m = 0; m < markers.size(); ++m) {
        const qsizetype restAt = markers[m] + kStatusMarker.size();
        const qsizetype limit = m + 1 < markers.size() ? qsizetype(markers[m + 1]) : text.size();
        addStatusLine(found, markers[m],
                      TrimBlanks(text.sliced(restAt, pieceEnd(text, restAt, limit, false) - restAt)));
    }

    // A "»" of the page's own that opens a line (after blanks) starts a status line as well.
    std::vector<Found> ownMarks;
    for (const qsizetype at : rowMarks) {
        qsizetype before = at;
        while (before > 0 && text[before - 1].unicode() <= 32 && text[before - 1] != u'\r' && text[before - 1] != u'\n')
            --before;
        if (before > 0 && text[before - 1] != u'\r' && text[before - 1] != u'\n')
            continue;
        const auto next = std::upper_bound(markers.begin(), markers.end(), at);
        const qsizetype limit = next == markers.end() ? text.size() : qsizetype(*next);
        addStatusLine(ownMarks, at, TrimBlanks(text.sliced(at + 1, pieceEnd(text, at, limit, false) - at - 1)));
    }
    if (!ownMarks.empty()) {
        found.insert(found.end(), ownMarks.begin(), ownMarks.end());
        std::stable_sort(found.begin(), found.end(),
                         [](const Found& a, const Found& b) { return a.position < b.position; });
    }
    return found;
}

// The identifiers as the lines of one text that is trimmed at both ends: blank identifiers at either
// end go, the first loses its leading blanks and the last its trailing ones. (No identifier holds a
// line break: every piece ends at one.)
QStringList trimmedAtBothEnds(const QStringList& ids)
{
    const auto blank = [](const QString& id) { return TrimBlanks(QStringView(id)).isEmpty(); };
    const auto first = std::find_if_not(ids.begin(), ids.end(), blank);
    const auto end = std::find_if_not(ids.rbegin(), std::make_reverse_iterator(first), blank).base();
    QStringList kept(first, end);
    if (!kept.isEmpty()) {
        const QStringView head = kept.first();
        kept.first() = head.sliced(TrimBlanks(head).data() - head.data()).toString();
        const QStringView tail = kept.last();
        const QStringView tailCore = TrimBlanks(tail);
        kept.last() = tail.first(tailCore.data() + tailCore.size() - tail.data()).toString();
    }
    return kept;
}

} // namespace

QStringList CollectRowIds(ListPageKind kind, const QString& pageText)
{
    return CollectRowIds(kind, pageText, ListMarkup(kind, pageText));
}

QStringList CollectRowIds(ListPageKind kind, const QString& pageText, const ListMarkup& markup)
{
    std::vector<Found> found;
    switch (kind) {
    case ListPageKind::PackageContents:
    case ListPageKind::DeclarationList:
        found = tableIds(pageText, markup.tableEntries);
        break;
    case ListPageKind::PackageArchive:
    case ListPageKind::ArchiveList:
        found = statusIds(pageText, markup.statusCells, markup.rowMarks);
        break;
    case ListPageKind::None:
        return {};
    }
    QStringList ids;
    ids.reserve(qsizetype(found.size()));
    for (const Found& f : found)
        ids.append(f.id);
    return trimmedAtBothEnds(DistinctIgnoringCase(ids));
}

QString StatusCellLines(const QString& pageText)
{
    QString text = SplitLines(pageText).join(QStringLiteral("\r\n"));
    text.replace(kStatusMarker, QStringLiteral("\r") + kRowMark, Qt::CaseInsensitive);
    return SplitLines(text).join(QStringLiteral("\r\n"));
}
