#pragma once

#include <QString>

class QApplication;
class UserMessages;

// How the program's windows look: the "Turquoise Gray" style sheet and the form's font. The form is
// laid out for Tahoma at 11 pixels. Debian and Pardus have no Tahoma, and their fallback font is
// wider, which cuts the captions. The program brings its own font with Tahoma's metrics, "Kandil
// Tahoma" (derived from the Wine fonts package's, with a whole "İ" and Windows' line metrics, which
// hold the marks of the Turkish capitals), in the "fonts" folder beside it; where no real Tahoma is
// installed it is loaded for this program alone and stands in for "Tahoma", leaving other programs'
// fonts as they are.
class FormLook
{
public:
    // The family that stands in for a missing Tahoma.
    static QString standInFamily();
    // The "fonts" folder beside the program.
    static QString fontFolder();

    // Makes Tahoma available (from the folder given) and applies the style sheet.
    static void apply(QApplication& app, UserMessages& messages, const QString& fonts = fontFolder());

    // Where the system knows no Tahoma, loads the stand-in (regular and bold) from the folder and
    // lets it answer every request for "Tahoma". True when Tahoma is available afterwards.
    static bool makeTahomaAvailable(const QString& fonts = fontFolder());
};
