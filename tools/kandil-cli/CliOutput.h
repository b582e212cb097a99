#pragma once

#include <QString>
#include <cstdio>

// Writes a text to standard output or error. Into a file or a pipe it goes as UTF-8 bytes with LF
// line ends on every system, byte for byte what the Linux tool writes, so that scripts read it
// alike. A Windows console is given the text itself (wide characters): it shows the Turkish letters
// whatever its code page, and the user's console keeps the code page it has.
void WriteText(FILE* stream, const QString& text);
