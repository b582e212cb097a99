#pragma once

#include <QString>

// Whether a downloaded file is of a type that the desktop would run rather than show: programs,
// installers, scripts, shortcuts and the like. Such a file is stored but never opened for the user.
// A name without any type counts as well, since the desktop would then guess the type from the
// content. Letter case, and the blanks, dots and quotes a name may end with, are ignored.
bool IsProgramOrScriptFile(const QString& fileName);
