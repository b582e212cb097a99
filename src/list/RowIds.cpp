#include "RowIds.h"

#include "ExLib.h"
#include "ListCollation.h"
#include "ListText.h"

#include <QStringView>
#include <algorithm>
#include <vector>

// The identifiers are defined on the text cut into lines: at line breaks, at "<SCRIPT>" and
// "</SCRIPT>" and before "beyannameTipleri[" (list layouts), or at "<TD id=durumTD", which becomes
// "»" (archive layouts), all matched ignoring letter case. Only the pieces that begin with
// "beyannameTipleri[" or "»" can yield an identifier, so the text is not cut up as a whole: each
// such piece is found directly and read up to its end.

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

bool isAsciiLetter(char16_t ch)
{
    return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z');
}

bool equalIgnoringAsciiCase(QStringView text, QStringView pattern)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const char16_t a = text[i].unicode();
        const char16_t b = pattern[i].unicode();
        if (a != b && !(isAsciiLetter(a) && isAsciiLetter(b) && (a | 0x20) == (b | 0x20)))
            return false;
    }
    return true;
}

// Every occurrence of a marker, letter case ignored. No character outside ASCII folds onto a letter
// of the two markers, so comparing ASCII letters case-insensitively is the whole test; the search
// hops between the occurrences of the marker's one non-letter character (its anchor), which are
// found at memory speed. The markers cannot overlap themselves.
std::vector<qsizetype> occurrencesIgnoringCase(QStringView text, const QString& pattern)
{
    const qsizetype anchor =
        std::find_if(pattern.begin(), pattern.end(), [](QChar ch) { return !isAsciiLetter(ch.unicode()); }) -
        pattern.begin();
    std::vector<qsizetype> positions;
    const QChar anchorChar = pattern[anchor];
    for (const QChar* at = std::find(text.begin() + anchor, text.end(), anchorChar); at != text.end();
         at = std::find(at + 1, text.end(), anchorChar)) {
        const qsizetype start = at - text.begin() - anchor;
        if (start + pattern.size() <= text.size() && equalIgnoringAsciiCase(text.sliced(start), pattern))
            positions.push_back(start);
    }
    return positions;
}

bool startsWithIgnoringCase(QStringView text, qsizetype at, const QString& pattern)
{
    return text.sliced(at).startsWith(pattern, Qt::CaseInsensitive);
}

// Where the line piece starting at `from` ends: at a line break, at `limit` (the next marker), or
// (list layouts) at a script tag.
qsizetype pieceEnd(QStringView text, qsizetype from, qsizetype limit, bool scriptTagsCut)
{
    if (!scriptTagsCut) {
        const QStringView piece = text.sliced(from, limit - from);
        const qsizetype cr = piece.indexOf(u'\r');
        const qsizetype lf = piece.indexOf(u'\n');
        const qsizetype end = cr < 0 ? lf : (lf < 0 ? cr : qMin(cr, lf));
        return end < 0 ? limit : from + end;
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

// A table line: the text between its first apostrophe and the next one found from two characters
// after it; empty when there is no such pair.
QString tableLineId(const QString& line)
{
    const int first = FindCharFrom(1, line, u'\'');
    const int second = FindCharFrom(first + 2, line, u'\'');
    return CopyRange(line, first + 1, second - 1);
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

std::vector<Found> tableIds(QStringView text)
{
    std::vector<Found> found;
    const std::vector<qsizetype> markers = occurrencesIgnoringCase(text, kTableMarker);
    for (size_t m = 0; m < markers.size(); ++m) {
        const qsizetype restAt = markers[m] + kTableMarker.size();
        const qsizetype limit = m + 1 < markers.size() ? markers[m + 1] : text.size();
        const QString line =
            TrimBlanks(kTableMarker + text.sliced(restAt, pieceEnd(text, restAt, limit, true) - restAt));
        if (line.size() > kTableMarker.size())
            found.push_back({markers[m], tableLineId(line)});
    }
    return found;
}

std::vector<Found> statusIds(QStringView text)
{
    std::vector<Found> found;
    const std::vector<qsizetype> markers = occurrencesIgnoringCase(text, kStatusMarker);
    for (size_t m = 0; m < markers.size(); ++m) {
        const qsizetype restAt = markers[m] + kStatusMarker.size();
        const qsizetype limit = m + 1 < markers.size() ? markers[m + 1] : text.size();
        addStatusLine(found, markers[m],
                      TrimBlanks(text.sliced(restAt, pieceEnd(text, restAt, limit, false) - restAt)));
    }

    // A "»" of the page's own that opens a line (after blanks) starts a status line as well.
    std::vector<Found> ownMarks;
    for (qsizetype at = text.indexOf(kRowMark); at >= 0; at = text.indexOf(kRowMark, at + 1)) {
        qsizetype before = at;
        while (before > 0 && text[before - 1].unicode() <= 32 && text[before - 1] != u'\r' && text[before - 1] != u'\n')
            --before;
        if (before > 0 && text[before - 1] != u'\r' && text[before - 1] != u'\n')
            continue;
        const auto next = std::upper_bound(markers.begin(), markers.end(), at);
        const qsizetype limit = next == markers.end() ? text.size() : *next;
        addStatusLine(ownMarks, at, TrimBlanks(text.sliced(at + 1, pieceEnd(text, at, limit, false) - at - 1)));
    }
    if (!ownMarks.empty()) {
        found.insert(found.end(), ownMarks.begin(), ownMarks.end());
        std::stable_sort(found.begin(), found.end(),
                         [](const Found& a, const Found& b) { return a.position < b.position; });
    }
    return found;
}

} // namespace

QStringList CollectRowIds(ListPageKind kind, const QString& pageText)
{
    std::vector<Found> found;
    switch (kind) {
    case ListPageKind::PackageContents:
    case ListPageKind::DeclarationList:
        found = tableIds(pageText);
        break;
    case ListPageKind::PackageArchive:
    case ListPageKind::ArchiveList:
        found = statusIds(pageText);
        break;
    case ListPageKind::None:
        return {};
    }
    QStringList ids;
    ids.reserve(qsizetype(found.size()));
    for (const Found& f : found)
        ids.append(f.id);
    return SplitLines(TrimBlanks(DistinctIgnoringCase(ids).join(QStringLiteral("\r\n"))));
}

QString StatusCellLines(const QString& pageText)
{
    QString text = SplitLines(pageText).join(QStringLiteral("\r\n"));
    text.replace(kStatusMarker, QStringLiteral("\r") + kRowMark, Qt::CaseInsensitive);
    return SplitLines(text).join(QStringLiteral("\r\n"));
}
