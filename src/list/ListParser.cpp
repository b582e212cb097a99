#include "ListParser.h"

#include "ExLib.h"
#include "ListText.h"

#include <algorithm>

namespace {

const QString kListRowMarker = QStringLiteral("<TR id=row");
const QString kArchiveStatusMarker = QStringLiteral("<TD id=durumTD");
const QString kRowEnd = QStringLiteral("</TR>");
const QString kRowStart = QStringLiteral("<TR");
const QString kStatusComment = QStringLiteral("<!--bu alanlar onaySonuc.jsp icinde de guncelleniyor-->");
const QString kCellEnd = QStringLiteral("</TD>");
const QString kPlainCell = QStringLiteral("<TD>");
const QString kLeftCell = QStringLiteral("<TD align=left>");
const QString kAlignedCell = QStringLiteral("<TD align=");

int first(const QString& marker, const QString& text)
{
    return FindForward(1, text, marker);
}

// The text of the cell whose content starts at position c: up to the next "</TD>", trimmed; empty
// when no "</TD>" follows.
QString cell(const QString& text, int c)
{
    const int e = FindForward(c, text, kCellEnd);
    return TrimBlanks(CopyRange(text, c, e - 1));
}

// The row text R runs from just after the row marker to the "<" of the row's "</TR>". Searches that
// find nothing give 0 and the arithmetic goes on with it, as the portal's pages were read from the
// start.
void ListGrammar(const QString& R, RowCells& cells)
{
    if (const int f = first(kPlainCell, R))
        cells.Turu = cell(R, f + 4);

    if (const int g = first(kLeftCell, R))
        cells.VergiNo = cell(R, g + 15);

    if (const int h1 = first(kAlignedCell, R)) {
        const int h2 = FindForward(h1 + 11, R, kAlignedCell);
        const int h3 = FindForward(h2 + 11, R, kAlignedCell);
        const int q = FindCharFrom(h3 + 11, R, u'>');
        cells.Donemi = cell(R, q + 1);
    }

    if (const int d = first(QStringLiteral("<TD id=durum"), R)) {
        const int q1 = FindCharFrom(d + 1, R, u'>');
        const int q2 = FindCharFrom(q1 + 1, R, u'>');
        cells.Durumu = cell(R, q2 + 1).remove(QStringLiteral("&nbsp;"));
    }

    if (const int t = first(QStringLiteral("<TD title="), R)) {
        const int z = FindCharFrom(t + 11, R, u'"');
        cells.AdSoyadUnvan = TrimBlanks(CopyRange(R, t + 11, z - 1));
    } else {
        const int o1 = first(kPlainCell, R);
        if (const int o2 = FindForward(o1 + 1, R, kPlainCell))
            cells.AdSoyadUnvan = cell(R, o2 + 4);
    }

    const int l1 = first(kLeftCell, R);
    if (const int l2 = FindForward(l1 + 1, R, kLeftCell))
        cells.VergiDairesi = cell(R, l2 + 15);
}

void setUnlessEmpty(QString& field, const QString& value)
{
    if (!value.isEmpty())
        field = value;
}

// The name cell V without its leading "<": the title attribute's text when there is one, else the
// text after a bare "<TD>".
QString archiveName(const QString& V)
{
    const QString titleOpen = QStringLiteral("title=\"");
    if (const int t = first(titleOpen, V)) {
        const int valueAt = t + int(titleOpen.size());
        const int close = FindForward(valueAt, V, QStringLiteral("\">"));
        return TrimBlanks(CopyRange(V, valueAt, close - 1));
    }
    return TrimBlanks(CopyRange(V, 4, int(V.size())));
}

// The block B runs from the row's "<TR" through the "<" of the comment after its status cell; the
// cells are read in sequence, each search starting where the previous cell ended.
void ArchiveGrammar(const QString& B, RowCells& cells)
{
    const int g = FindForward(1, B, kPlainCell);
    const int e1 = FindForward(g + 1, B, kCellEnd);
    setUnlessEmpty(cells.Turu, TrimBlanks(CopyRange(B, g + 4, e1 - 1)));

    const int g2 = FindForward(e1, B, kLeftCell);
    const int e2 = FindForward(g2 + 1, B, kCellEnd);
    setUnlessEmpty(cells.VergiNo, TrimBlanks(CopyRange(B, g2 + 15, e2 - 1)));

    const int g3 = FindForward(e2, B, QStringLiteral("<TD"));
    const int e3 = FindForward(g3 + 1, B, kCellEnd);
    const QString V = TrimBlanks(CopyRange(B, g3 + 1, e3 - 1));
    if (!V.isEmpty())
        setUnlessEmpty(cells.AdSoyadUnvan, archiveName(V));

    const int g4 = FindForward(e3, B, kAlignedCell);
    const int q4 = FindCharFrom(g4 + 1, B, u'>');
    setUnlessEmpty(cells.VergiDairesi, cell(B, q4 + 1));
    const int e4 = FindForward(q4 + 1, B, kCellEnd);

    const int g5 = FindForward(e4, B, kAlignedCell);
    const int q5 = FindCharFrom(g5 + 1, B, u'>');
    setUnlessEmpty(cells.Donemi, cell(B, q5 + 1));
    const int e5 = FindForward(q5 + 1, B, kCellEnd);

    const int g6 = FindForward(e5, B, QStringLiteral("<IMG src="));
    const int k = FindForward(g6 + 1, B, QStringLiteral("\">"));
    const int e6 = FindForward(k + 1, B, kCellEnd);
    setUnlessEmpty(cells.Durumu, TrimBlanks(CopyRange(B, k + 2, e6 - 1)));
}

// The first of the ascending positions that is at least start; 0 when there is none.
int firstAtOrAfter(const std::vector<int>& positions, int start)
{
    const auto it = std::lower_bound(positions.begin(), positions.end(), start);
    return it == positions.end() ? 0 : *it;
}

// The last of the ascending positions that is at most start; 0 when there is none.
int lastAtOrBefore(const std::vector<int>& positions, int start)
{
    const auto it = std::upper_bound(positions.begin(), positions.end(), start);
    return it == positions.begin() ? 0 : *(it - 1);
}

bool isArchiveKind(ListPageKind kind)
{
    return kind == ListPageKind::PackageArchive || kind == ListPageKind::ArchiveList;
}

} // namespace

ListParser::ListParser(ListPageKind kind, const QString& pageText)
    : m_kind(kind), m_text(pageText), m_rowMarker(isArchiveKind(kind) ? kArchiveStatusMarker : kListRowMarker)
{
    if (kind != ListPageKind::None)
        indexMarkers();
}

// Every marker starts with "<", so one pass over the "<" characters finds them all.
void ListParser::indexMarkers()
{
    const QStringView text(m_text);
    const bool archive = isArchiveKind(m_kind);
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        const QStringView rest = text.sliced(at);
        const int position = int(at + 1);
        if (rest.startsWith(m_rowMarker))
            m_rowMarkers.push_back(position);
        if (archive) {
            if (rest.startsWith(kRowStart))
                m_rowStarts.push_back(position);
            if (rest.startsWith(kStatusComment))
                m_statusComments.push_back(position);
        } else if (rest.startsWith(kRowEnd)) {
            m_rowEnds.push_back(position);
        }
    }
}

// The position of the first occurrence of the row marker followed by key, 0 when there is none.
// Every such occurrence begins with the marker's fixed start, so it is enough to compare the text
// after each indexed start; keys are grouped by length and looked up by hash.
int ListParser::firstRowMarker(const QString& key)
{
    auto [entry, added] = m_firstMarkerByKey.try_emplace(key.size());
    QHash<QStringView, int>& firstByKey = entry->second;
    if (added) {
        const QStringView text(m_text);
        const qsizetype offset = m_rowMarker.size();
        // From the last to the first, so that the first occurrence of each key stays.
        for (auto it = m_rowMarkers.rbegin(); it != m_rowMarkers.rend(); ++it) {
            const qsizetype keyAt = *it - 1 + offset;
            if (keyAt + key.size() <= text.size())
                firstByKey.insert(text.sliced(keyAt, key.size()), *it);
        }
    }
    return firstByKey.value(QStringView(key), 0);
}

bool ListParser::parseRow(const QString& rowId, RowCells& cells)
{
    cells = RowCells();
    switch (m_kind) {
    case ListPageKind::PackageContents:
    case ListPageKind::DeclarationList:
        return parseListRow(rowId, cells);
    case ListPageKind::PackageArchive:
    case ListPageKind::ArchiveList:
        return parseArchiveRow(rowId, cells);
    case ListPageKind::None:
        break;
    }
    return false;
}

bool ListParser::parseListRow(const QString& rowId, RowCells& cells)
{
    // The identifier is matched as a prefix: "12" finds the row "123" when that comes first.
    const int p = firstRowMarker(rowId);
    if (p == 0)
        return false;
    const int a = p + int(m_rowMarker.size() + rowId.size());
    const int e = firstAtOrAfter(m_rowEnds, a + 1);
    const QString R = TrimBlanks(CopyRange(m_text, a, e));
    if (R.isEmpty())
        return false;
    ListGrammar(R, cells);
    return true;
}

bool ListParser::parseArchiveRow(const QString& rowId, RowCells& cells)
{
    const int p = firstRowMarker(rowId + u'>');
    if (p == 0)
        return false;
    const int c = firstAtOrAfter(m_statusComments, p + 1);
    const int s = c == 0 ? 0 : lastAtOrBefore(m_rowStarts, c);
    ArchiveGrammar(CopyRange(m_text, s, c), cells);
    return true;
}

bool ParseDeclarationRow(ListPageKind kind, const QString& pageText, const QString& rowId, RowCells& cells)
{
    return ListParser(kind, pageText).parseRow(rowId, cells);
}
