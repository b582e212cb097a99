#pragma once

#include "ExLib.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// Small text steps shared by the list code.

// Splits at every CR LF, lone CR and lone LF; a line break at the very end starts no further line
// and an empty text has no lines.
QStringList SplitLines(QStringView text);
