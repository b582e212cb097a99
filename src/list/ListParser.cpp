#include "ListParser.h"

#include "HtmlReferences.h"
#include "ListText.h"
#include "TextScan.h"

#include <algorithm>

namespace {

constexpr QStringView kCellEnd = u"</TD>";
constexpr QStringView kPlainCell = u"<TD>";
constexpr QStringView kLeftCell = u"<TD align=left>";
constexpr QStringView kAlignedCell = u"<TD align=";

// A value as cut out of the serialised markup, made into the text the portal shows (references
// decoded once, no-break spaces and control characters made blanks), then trimmed.
QString valueOf(QStringView cut)
{
    return TrimBlanks(ShownText(TrimBlanks(cut)));
}

// The list layout's status: trimmed, then shown with its no-break spaces dropped (the portal writes
// one between the icon and the text). It is not trimmed again, so a blank after the no-break space
// stays and the status filter does not take such a row for approved.
QString statusOf(QStringView cut)
{
    return ShownText(TrimBlanks(cut), NoBreakSpaces::Dropped);
}

// A stretch of the accumulated text (the row text R or the block B) searched and cut the way
// FindForward, FindCharFrom and CopyRange search and cut a text of its own, with positions counted
// from 1 inside the stretch. It works on a view, so parsing a row copies nothing but the six values,
// and looks for tags among the text's indexed "<" positions instead of scanning character by
// character.
class Span
{
public:
    using Tag = std::vector<int>::const_iterator;

    // The stretch [begin, end) of the text (0-based). `hint` is a tag at or before the stretch's
    // first tag: a row's tags are found by stepping on from its marker's tag rather than by
    // searching all tags of the text.
    Span(QStringView text, const std::vector<int>& tags, qsizetype begin, qsizetype end, Tag hint)
        : m_text(text), m_begin(begin), m_end(qMax(begin, end)), m_firstTag(stepTo(hint, tags.end(), m_begin)),
          m_endTag(stepTo(m_firstTag, tags.end(), m_end)), m_tags(tags)
    {
    }

    // The stretch that a view into this one covers.
    Span sub(QStringView part) const
    {
        if (part.isEmpty())
            return Span(m_text, m_tags, 0, 0, m_tags.end());
        const qsizetype begin = part.data() - m_text.data();
        return Span(m_text, m_tags, begin, begin + part.size(), m_firstTag);
    }

    int length() const { return int(m_end - m_begin); }

    int from(int start, QStringView pattern) const
    {
        if (length() == 0 || pattern.size() > length() || start > length())
            return 0;
        const qsizetype first = m_begin + qMax(start, 1) - 1;
        if (pattern.front() == u'<') {
            const qsizetype lastFitting = m_end - pattern.size();
            for (auto it = std::lower_bound(m_firstTag, m_endTag, first); it != m_endTag && *it <= lastFitting; ++it) {
                if (startsAt(*it, pattern))
                    return int(*it - m_begin + 1);
            }
            return 0;
        }
        const qsizetype at = view().indexOf(pattern, first - m_begin);
        return at < 0 ? 0 : int(at + 1);
    }

    int charFrom(int start, QChar ch) const
    {
        if (start > length())
            return 0;
        const qsizetype at = view().indexOf(ch, qMax(start, 1) - 1);
        return at < 0 ? 0 : int(at + 1);
    }

    QStringView range(int first, int last) const
    {
        const int begin = qMax(first, 1);
        const int end = qMin(last, length());
        return end < begin ? QStringView() : view().sliced(begin - 1, end - begin + 1);
    }

    // The cell's markup from position c: up to the next "</TD>"; empty when none follows.
    QStringView cellMarkup(int c) const { return range(c, from(c, kCellEnd) - 1); }

    // The cell text from position c, decoded and trimmed.
    QString cell(int c) const { return valueOf(cellMarkup(c)); }

private:
    QStringView view() const { return m_text.sliced(m_begin, m_end - m_begin); }

    // The first tag at or after position, from `from` on: a few steps, else a binary search.
    static Tag stepTo(Tag from, Tag last, qsizetype position)
    {
        for (int steps = 0; steps < 64 && from != last && *from < position; ++steps)
            ++from;
        return from != last && *from < position ? std::lower_bound(from, last, position) : from;
    }

    // Most tags differ from the pattern within a few characters, so a plain loop that stops at the
    // first difference beats a general comparison here.
    bool startsAt(qsizetype at, QStringView pattern) const
    {
        const QChar* text = m_text.data() + at;
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            if (text[i] != pattern[i])
                return false;
        }
        return true;
    }

    QStringView m_text;
    qsizetype m_begin;
    qsizetype m_end;
    // The "<" positions inside the stretch.
    Tag m_firstTag;
    Tag m_endTag;
    const std::vector<int>& m_tags;
};

// The row text R runs from just after the row marker to the "<" of the row's "</TR>". Searches that
// find nothing give 0 and the arithmetic goes on with it, as the portal's pages were read from the
// start.
void ListGrammar(const Span& R, RowCells& cells)
{
    if (const int f = R.from(1, kPlainCell))
        cells.Turu = R.cell(f + 4);

    if (const int g = R.from(1, kLeftCell))
        cells.VergiNo = R.cell(g + 15);

    if (const int h1 = R.from(1, kAlignedCell)) {
        const int h2 = R.from(h1 + 11, kAlignedCell);
        const int h3 = R.from(h2 + 11, kAlignedCell);
        const int q = R.charFrom(h3 + 11, u'>');
        cells.Donemi = R.cell(q + 1);
    }

    if (const int d = R.from(1, u"<TD id=durum")) {
        const int q1 = R.charFrom(d + 1, u'>');
        const int q2 = R.charFrom(q1 + 1, u'>');
        cells.Durumu = statusOf(R.cellMarkup(q2 + 1));
    }

    if (const int t = R.from(1, u"<TD title=")) {
        const int z = R.charFrom(t + 11, u'"');
        cells.AdSoyadUnvan = valueOf(R.range(t + 11, z - 1));
    } else {
        const int o1 = R.from(1, kPlainCell);
        if (const int o2 = R.from(o1 + 1, kPlainCell))
            cells.AdSoyadUnvan = R.cell(o2 + 4);
    }

    const int l1 = R.from(1, kLeftCell);
    if (const int l2 = R.from(l1 + 1, kLeftCell))
        cells.VergiDairesi = R.cell(l2 + 15);
}

void setUnlessEmpty(QString& field, QString value)
{
    if (!value.isEmpty())
        field = std::move(value);
}

// The name cell V without its leading "<": the title attribute's text when there is one, else the
// text after a bare "<TD>".
QString archiveName(const Span& V)
{
    const QStringView titleOpen = u"title=\"";
    if (const int t = V.from(1, titleOpen)) {
        const int valueAt = t + int(titleOpen.size());
        const int close = V.from(valueAt, u"\">");
        return valueOf(V.range(valueAt, close - 1));
    }
    return valueOf(V.range(4, V.length()));
}

// The block B runs from the row's "<TR" through the "<" of the comment after its status cell; the
// cells are read in sequence, each search starting where the previous cell ended.
void ArchiveGrammar(const Span& B, RowCells& cells)
{
    const int g = B.from(1, kPlainCell);
    const int e1 = B.from(g + 1, kCellEnd);
    setUnlessEmpty(cells.Turu, valueOf(B.range(g + 4, e1 - 1)));

    const int g2 = B.from(e1, kLeftCell);
    const int e2 = B.from(g2 + 1, kCellEnd);
    setUnlessEmpty(cells.VergiNo, valueOf(B.range(g2 + 15, e2 - 1)));

    const int g3 = B.from(e2, u"<TD");
    const int e3 = B.from(g3 + 1, kCellEnd);
    const QStringView V = TrimBlanks(B.range(g3 + 1, e3 - 1));
    if (!V.isEmpty())
        setUnlessEmpty(cells.AdSoyadUnvan, archiveName(B.sub(V)));

    const int g4 = B.from(e3, kAlignedCell);
    const int q4 = B.charFrom(g4 + 1, u'>');
    setUnlessEmpty(cells.VergiDairesi, B.cell(q4 + 1));
    const int e4 = B.from(q4 + 1, kCellEnd);

    const int g5 = B.from(e4, kAlignedCell);
    const int q5 = B.charFrom(g5 + 1, u'>');
    setUnlessEmpty(cells.Donemi, B.cell(q5 + 1));
    const int e5 = B.from(q5 + 1, kCellEnd);

    const int g6 = B.from(e5, u"<IMG src=");
    const int k = B.from(g6 + 1, u"\">");
    const int e6 = B.from(k + 1, kCellEnd);
    setUnlessEmpty(cells.Durumu, valueOf(B.range(k + 2, e6 - 1)));
}

// The first of the ascending 0-based positions that is at least the 1-based position start, as a
// 1-based position; 0 when there is none.
int firstAtOrAfter(const std::vector<int>& positions, int start)
{
    const auto it = std::lower_bound(positions.begin(), positions.end(), start - 1);
    return it == positions.end() ? 0 : *it + 1;
}

// The characters first to last of the text, as CopyRange cuts them.
QStringView textRange(const QString& text, int first, int last)
{
    const int begin = qMax(first, 1);
    const int end = int(qMin<qsizetype>(last, text.size()));
    return end < begin ? QStringView() : QStringView(text).sliced(begin - 1, end - begin + 1);
}

} // namespace

ListParser::ListParser(ListPageKind kind, const QString& pageText, const ListMarkup& markup)
    : m_kind(kind), m_text(pageText), m_markup(markup)
{
    m_keyStarts.reserve(markup.rowMarkerTags.size());
    for (const int tag : markup.rowMarkerTags)
        m_keyStarts.push_back(markup.tags[tag] + int(markup.rowMarkerSize));
    m_firstMarkers.emplace(m_text, m_keyStarts);
}

// The index (into the row markers) of the first occurrence of the row marker followed by key, -1
// when there is none. Every such occurrence begins with the marker's fixed start, so it is enough to
// look up the text after each indexed start.
int ListParser::firstRowMarker(const QString& key)
{
    return m_firstMarkers->find(key);
}

// Rows are mostly asked for in the order of the text, and the text of a long list is far larger than
// the processor's cache: asking for the next row's text while this one is parsed hides most of the
// wait for memory. A row asked for out of order costs only the wasted request.
void ListParser::prefetchNextRow(int marker, qsizetype charsBefore, qsizetype charsAfter) const
{
    if (marker + 1 >= int(m_keyStarts.size()))
        return;
    const qsizetype first = qMax<qsizetype>(0, m_keyStarts[marker + 1] - charsBefore);
    const qsizetype end = qMin(m_text.size(), m_keyStarts[marker + 1] + charsAfter);
    constexpr qsizetype charsPerLine = 64 / sizeof(QChar);
    for (qsizetype at = first; at < end; at += charsPerLine)
        PrefetchMemory(m_text.constData() + at);
}

// The 1-based position of a row marker.
int ListParser::rowMarkerPosition(int marker) const
{
    return m_markup.tags[m_markup.rowMarkerTags[marker]] + 1;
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
    const int marker = firstRowMarker(rowId);
    if (marker < 0)
        return false;
    // A list row's cells stand in the first few hundred characters after its marker.
    prefetchNextRow(marker, 0, 512);
    const int a = rowMarkerPosition(marker) + int(m_markup.rowMarkerSize + rowId.size());
    const int e = firstAtOrAfter(m_markup.rowEnds, a + 1);
    const QStringView R = TrimBlanks(textRange(m_text, a, e));
    if (R.isEmpty())
        return false;
    const qsizetype begin = R.data() - m_text.constData();
    const std::vector<int>& tags = m_markup.tags;
    ListGrammar(Span(m_text, tags, begin, begin + R.size(), tags.begin() + m_markup.rowMarkerTags[marker]), cells);
    return true;
}

bool ListParser::parseArchiveRow(const QString& rowId, RowCells& cells)
{
    const int marker = firstRowMarker(rowId + u'>');
    if (marker < 0)
        return false;
    // An archive row's cells stand in the few hundred characters before its status cell, and its
    // comment right after it.
    prefetchNextRow(marker, 320, 160);
    const std::vector<int>& tags = m_markup.tags;
    const int c = firstAtOrAfter(m_markup.statusComments, rowMarkerPosition(marker) + 1);
    if (c == 0) {
        ArchiveGrammar(Span(m_text, tags, 0, 0, tags.end()), cells);
        return true;
    }
    // The row's start: the last "<TR" at or before the comment, or the text's start without one.
    const std::vector<int>& starts = m_markup.rowStartTags;
    const auto rowStart = std::upper_bound(starts.begin(), starts.end(), c,
                                           [&tags](int position, int tag) { return position < tags[tag] + 1; });
    const bool started = rowStart != starts.begin();
    const int s = started ? tags[*(rowStart - 1)] + 1 : 0;
    const auto hint = started ? tags.begin() + *(rowStart - 1) : tags.begin();
    const QStringView B = textRange(m_text, s, c);
    const qsizetype begin = B.data() - m_text.constData();
    ArchiveGrammar(Span(m_text, tags, begin, begin + B.size(), hint), cells);
    return true;
}

bool ParseDeclarationRow(ListPageKind kind, const QString& pageText, const QString& rowId, RowCells& cells)
{
    const ListMarkup markup(kind, pageText);
    return ListParser(kind, pageText, markup).parseRow(rowId, cells);
}
