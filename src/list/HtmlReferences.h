#pragma once

#include <QString>
#include <QStringView>

// The text with its HTML character references replaced by the characters they stand for, once:
// named references (the markup's own "&amp; &quot; &apos; &lt; &gt;", and the letters and signs of
// the Turkish code page, such as "&Ccedil;" or "&scedil;"), decimal ("&#39;") and hexadecimal
// ("&#x15F;") ones. "&nbsp;" becomes a plain space, so that trimming takes it off the ends as the
// page's own blanks. A reference that is unknown, malformed (no ";", no digits, a code point that no
// character has) or cut off at the text's end stays as written. Linear in the text's length.
QString DecodeHtmlReferences(QStringView text);
