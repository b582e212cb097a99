#include "HtmlReferences.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

struct NamedReference
{
    QStringView name;
    char32_t codePoint;
};

// The names of U+00A0 to U+00FF, in the order of their code points.
constexpr std::array<QStringView, 96> kLatin1Names = {
    u"nbsp",   u"iexcl",  u"cent",   u"pound",  u"curren", u"yen",    u"brvbar", u"sect",   u"uml",    u"copy",
    u"ordf",   u"laquo",  u"not",    u"shy",    u"reg",    u"macr",   u"deg",    u"plusmn", u"sup2",   u"sup3",
    u"acute",  u"micro",  u"para",   u"middot", u"cedil",  u"sup1",   u"ordm",   u"raquo",  u"frac14", u"frac12",
    u"frac34", u"iquest", u"Agrave", u"Aacute", u"Acirc",  u"Atilde", u"Auml",   u"Aring",  u"AElig",  u"Ccedil",
    u"Egrave", u"Eacute", u"Ecirc",  u"Euml",   u"Igrave", u"Iacute", u"Icirc",  u"Iuml",   u"ETH",    u"Ntilde",
    u"Ograve", u"Oacute", u"Ocirc",  u"Otilde", u"Ouml",   u"times",  u"Oslash", u"Ugrave", u"Uacute", u"Ucirc",
    u"Uuml",   u"Yacute", u"THORN",  u"szlig",  u"agrave", u"aacute", u"acirc",  u"atilde", u"auml",   u"aring",
    u"aelig",  u"ccedil", u"egrave", u"eacute", u"ecirc",  u"euml",   u"igrave", u"iacute", u"icirc",  u"iuml",
    u"eth",    u"ntilde", u"ograve", u"oacute", u"ocirc",  u"otilde", u"ouml",   u"divide", u"oslash", u"ugrave",
    u"uacute", u"ucirc",  u"uuml",   u"yacute", u"thorn",  u"yuml",
};

// The markup's own references, and the letters and signs of the Turkish code page above Latin-1.
constexpr std::array<NamedReference, 41> kOtherNames = {{
    {u"quot", 0x22},     {u"amp", 0x26},      {u"apos", 0x27},     {u"lt", 0x3C},      {u"gt", 0x3E},
    {u"Gbreve", 0x11E},  {u"gbreve", 0x11F},  {u"Idot", 0x130},    {u"imath", 0x131},  {u"inodot", 0x131},
    {u"OElig", 0x152},   {u"oelig", 0x153},   {u"Scedil", 0x15E},  {u"scedil", 0x15F}, {u"Scaron", 0x160},
    {u"scaron", 0x161},  {u"Yuml", 0x178},    {u"fnof", 0x192},    {u"circ", 0x2C6},   {u"tilde", 0x2DC},
    {u"ensp", 0x2002},   {u"emsp", 0x2003},   {u"thinsp", 0x2009}, {u"ndash", 0x2013}, {u"mdash", 0x2014},
    {u"lsquo", 0x2018},  {u"rsquo", 0x2019},  {u"sbquo", 0x201A},  {u"ldquo", 0x201C}, {u"rdquo", 0x201D},
    {u"bdquo", 0x201E},  {u"dagger", 0x2020}, {u"Dagger", 0x2021}, {u"bull", 0x2022},  {u"hellip", 0x2026},
    {u"permil", 0x2030}, {u"lsaquo", 0x2039}, {u"rsaquo", 0x203A}, {u"euro", 0x20AC},  {u"trade", 0x2122},
    {u"minus", 0x2212},
}};

// The characters of the Windows-1252 bytes 128 to 159, which a numeric reference in that range
// stands for; 0 where the code page has none.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

constexpr char16_t kNoBreakSpace = 0xA0;

// Every name with its character, sorted by name (letter case counts) for a binary search.
const std::vector<NamedReference>& namedReferences()
{
    static const std::vector<NamedReference> table = [] {
        std::vector<NamedReference> all(kOtherNames.begin(), kOtherNames.end());
        for (std::size_t i = 0; i < kLatin1Names.size(); ++i)
            all.push_back({kLatin1Names[i], char32_t(0xA0 + i)});
        std::sort(all.begin(), all.end(),
                  [](const NamedReference& a, const NamedReference& b) { return a.name.compare(b.name) < 0; });
        return all;
    }();
    return table;
}

bool isAsciiLetterOrDigit(QChar ch)
{
    const char16_t c = ch.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

int digitValue(QChar ch, int base)
{
    const char16_t c = ch.unicode();
    int value = 16;
    if (c >= u'0' && c <= u'9')
        value = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
        value = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
        value = c - u'A' + 10;
    return value < base ? value : -1;
}

bool isCharacter(char32_t codePoint)
{
    return codePoint != 0 && codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
}

struct Reference
{
    char32_t codePoint;
    qsizetype length; // from the "&" through the ";"
};

// "&#…;" or "&#x…;" at `at` (which holds the "&").
std::optional<Reference> numericReference(QStringView text, qsizetype at)
{
    qsizetype i = at + 2;
    int base = 10;
    if (i < text.size() && (text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    }
    const qsizetype digitsFrom = i;
    char32_t value = 0;
    for (int digit; i < text.size() && (digit = digitValue(text[i], base)) >= 0; ++i) {
        // Past the last code point the value stays there: the reference is then malformed.
        value = qMin<char32_t>(value * base + char32_t(digit), 0x110000);
    }
    if (i == digitsFrom || i >= text.size() || text[i] != u';' || !isCharacter(value))
        return std::nullopt;
    if (value >= 0x80 && value <= 0x9F && kWindows1252High[value - 0x80] != 0)
        value = kWindows1252High[value - 0x80];
    return Reference{value, i + 1 - at};
}

// "&name;" at `at` (which holds the "&").
std::optional<Reference> namedReference(QStringView text, qsizetype at)
{
    // No known name is longer than this; a longer run of letters is no reference.
    constexpr qsizetype kLongestName = 8;
    qsizetype i = at + 1;
    while (i < text.size() && i - at - 1 <= kLongestName && isAsciiLetterOrDigit(text[i]))
        ++i;
    if (i == at + 1 || i - at - 1 > kLongestName || i >= text.size() || text[i] != u';')
        return std::nullopt;
    const QStringView name = text.sliced(at + 1, i - at - 1);
    const std::vector<NamedReference>& table = namedReferences();
    const auto found =
        std::lower_bound(table.begin(), table.end(), name,
                         [](const NamedReference& entry, QStringView key) { return entry.name.compare(key) < 0; });
    if (found == table.end() || found->name != name)
        return std::nullopt;
    return Reference{found->codePoint, i + 1 - at};
}

std::optional<Reference> referenceAt(QStringView text, qsizetype at)
{
    if (at + 1 < text.size() && text[at + 1] == u'#')
        return numericReference(text, at);
    return namedReference(text, at);
}

} // namespace

QString DecodeHtmlReferences(QStringView text)
{
    qsizetype ampersand = text.indexOf(u'&');
    if (ampersand < 0)
        return text.toString();
    QString decoded;
    decoded.reserve(text.size());
    qsizetype copied = 0;
    // Each attempt looks at a bounded stretch after its "&" (a name) or at digits, which hold no
    // further "&": every character is looked at a bounded number of times.
    while (ampersand >= 0) {
        decoded += text.sliced(copied, ampersand - copied);
        copied = ampersand;
        if (const std::optional<Reference> reference = referenceAt(text, ampersand)) {
            const char32_t codePoint = reference->codePoint;
            decoded += QStringView(QChar::fromUcs4(codePoint));
            copied += reference->length;
        }
        ampersand = text.indexOf(u'&', qMax(copied, ampersand + 1));
    }
    decoded += text.sliced(copied);
    return decoded;
}

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool changesWhenShown(QChar ch)
{
    const char16_t c = ch.unicode();
    return c == u'&' || c == kNoBreakSpace || isControl(c);
}

} // namespace

QString ShownText(QStringView markupText, NoBreakSpaces noBreakSpaces)
{
    // Most values hold nothing to decode or to blank: they are only copied.
    if (std::none_of(markupText.begin(), markupText.end(), changesWhenShown))
        return markupText.toString();
    QString shown = DecodeHtmlReferences(markupText);
    if (noBreakSpaces == NoBreakSpaces::Dropped)
        shown.remove(QChar(kNoBreakSpace));
    for (QChar& ch : shown) {
        if (ch.unicode() == kNoBreakSpace || isControl(ch.unicode()))
            ch = u' ';
    }
    return shown;
}
