#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Small text steps shared by the list code.

// Removes the leading and trailing characters whose code is 32 or less (the portal's notion of
// blank, which QString::trimmed does not share).
QStringView TrimBlanks(QStringView text);
QString TrimBlanks(const QString& text);

// Splits at every CR LF, lone CR and lone LF; a line break at the very end starts no further line
// and an empty text has no lines.
QStringList SplitLines(QStringView text);
