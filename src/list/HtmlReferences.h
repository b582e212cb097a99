#pragma once

#include <QString>
#include <QStringView>

// The text with its HTML character references replaced by the characters they stand for, once, as
// browsers read them: named references (the markup's own "&amp; &quot; &apos; &lt; &gt;", the
// no-break space "&nbsp;", and the letters and signs of the Turkish code page, such as "&Ccedil;" or
// "&scedil;"), decimal ("&#39;") and hexadecimal ("&#x15F;") ones. A numeric reference from 128 to
// 159 stands for the Windows-1252 character of that byte ("&#150;" is "–", "&#146;" is "’"), as in
// every browser; the five bytes that code page leaves free keep their control character. A reference
// that is unknown, malformed (no ";", no digits, a code point that no character has) or cut off at
// the text's end stays as written. Linear in the text's length.
QString DecodeHtmlReferences(QStringView text);

// What becomes of the no-break spaces of a shown text.
enum class NoBreakSpaces
{
    Blanks, // each a plain blank, which trimming takes off the ends like the page's own blanks
    Dropped,
};

// A text cut out of the markup as the page shows it: its references decoded once, and every
// control character (a tab or a line break too, raw or written as "&#9;" or "&#10;") a plain blank,
// so that no value breaks the columns or the rows of the tab-separated export. The no-break space,
// raw or written in any form ("&nbsp;", "&#160;", "&#xA0;"), is one character for this: one name on
// the screen gives one value. Not trimmed.
QString ShownText(QStringView markupText, NoBreakSpaces noBreakSpaces = NoBreakSpaces::Blanks);
