/*
 * Indexes a page's markup in one scan, so that later steps can work from recorded positions
 * instead of searching the text again. The page kind picks the pair of characters to stop at and
 * the helper that sorts each hit into the lists. Some lists hold text positions, while
 * rowMarkerTags and rowStartTags hold indexes into tags. Positions are stored as int, which bounds
 * the text length.
 */
#include "ListMarkup.h"

#include "TextScan.h"

namespace {

constexpr QStringView kListRowMarker = u"<TR id=row";
constexpr QStringView kRowEnd = u"</TR>";
constexpr QStringView kTableMarker = u"beyannameTipleri[";
constexpr QStringView kRowStart = u"<TR";
constexpr QStringView kStatusCell = u"<TD id=durumTD";
constexpr QStringView kStatusComment = u"<!--bu alanlar onaySonuc.jsp icinde de guncelleniyor-->";
constexpr char16_t kRowMark = u'»';

bool isAsciiLetter(char16_t ch)
{
    return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z');
}

// Needs at to be no greater than the text's size. The length is tested first because sliced() must
// not reach past the end.
bool startsWith(QStringView text, qsizetype at, QStringView pattern)
{
    return text.size() - at >= pattern.size() && text.sliced(at, pattern.size()) == pattern;
}

// Records the tag at `at` and returns its index; `second` is its character after the "<", which
// rules out most tags before a marker is compared.
int addTag(ListMarkup& markup, QStringView text, qsizetype at, char16_t& second)
{
    // Zero stands for a "<" at the very end of the text and matches none of the markers.
    second = at + 1 < text.size() ? text[at + 1].unicode() : 0;
    markup.tags.push_back(int(at));
    return int(markup.tags.size()) - 1;
}

void addListTag(ListMarkup& markup, QStringView text, qsizetype at)
{
    char16_t second;
    const int tag = addTag(markup, text, at, second);
    if (second == u'T' && startsWith(text, at, kListRowMarker))
        markup.rowMarkerTags.push_back(tag);
    else if (second == u'/' && startsWith(text, at, kRowEnd))
        markup.rowEnds.push_back(int(at));
}

void addArchiveTag(ListMarkup& markup, QStringView text, qsizetype at)
{
    char16_t second;
    const int tag = addTag(markup, text, at, second);
    if (second == u'T' && startsWith(text, at, kRowStart))
        markup.rowStartTags.push_back(tag);
    // A separate test rather than an else, because row starts and status cells both begin with
    // "<T". Status cells count in any letter case, but only the exact spelling also becomes a row
    // marker.
    if ((second == u'T' || second == u't') && StartsWithIgnoringAsciiCase(text, at, kStatusCell)) {
        markup.statusCells.push_back(int(at));
        if (startsWith(text, at, kStatusCell))
            markup.rowMarkerTags.push_back(tag);
    } else if (second == u'!' && startsWith(text, at, kStatusComment)) {
        markup.statusComments.push_back(int(at));
    }
}

// The table marker ends with its "[", the one character of it that is not a letter.
void addTableEntry(ListMarkup& markup, QStringView text, qsizetype bracket)
{
    // The marker has 17 characters, so a bracket at 100 gives a start of 84. A bracket at 5 gives
    // -11, which the next check rejects before the text is read.
    const qsizetype start = bracket - (kTableMarker.size() - 1);
    if (start >= 0 && StartsWithIgnoringAsciiCase(text, start, kTableMarker))
        markup.tableEntries.push_back(int(start));
}

} // namespace

ListMarkup::ListMarkup(ListPageKind kind, QStringView text)
{
    // Leaves the lists empty for a page that is no list.
    if (kind == ListPageKind::None)
        return;
    // A guess of one tag per 24 characters, 100 entries for 2400; a wrong guess costs only memory
    // or regrowth.
    tags.reserve(size_t(text.size() / 24));
    if (IsArchiveKind(kind)) {
        rowMarkerSize = kStatusCell.size();
        ForEachOfTwoChars(text, u'<', kRowMark, [&](qsizetype at, char16_t ch) {
            if (ch == u'<')
                addArchiveTag(*this, text, at);
            else
                rowMarks.push_back(int(at));
        });
    } else {
        rowMarkerSize = kListRowMarker.size();
        ForEachOfTwoChars(text, u'<', u'[', [&](qsizetype at, char16_t ch) {
            if (ch == u'<')
                addListTag(*this, text, at);
            else
                addTableEntry(*this, text, at);
        });
    }
}

bool IsArchiveKind(ListPageKind kind)
{
    return kind == ListPageKind::PackageArchive || kind == ListPageKind::ArchiveList;
}

bool StartsWithIgnoringAsciiCase(QStringView text, qsizetype at, QStringView pattern)
{
    if (text.size() - at < pattern.size())
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const char16_t a = text[at + i].unicode();
        const char16_t b = pattern[i].unicode();
        // Setting bit 0x20 lowers an ASCII letter: T (0x54) becomes t (0x74). Both must be
        // letters, or "[" (0x5B) would equal "{" (0x7B).
        if (a != b && !(isAsciiLetter(a) && isAsciiLetter(b) && (a | 0x20) == (b | 0x20)))
            return false;
    }
    return true;
}
