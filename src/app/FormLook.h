#pragma once

#include <QString>
#include <QStringList>

class QApplication;
class UserMessages;

// How the program's windows look: the "Turquoise Gray" style sheet and the form's font. The form is
// laid out for Tahoma at 11 pixels; Debian and Pardus have no Tahoma, and their fallback font is
// wider, which cuts the captions. The Wine fonts package ships a replacement with Tahoma's metrics
// that fontconfig does not list; it is loaded for this program alone, whether installed, portable
// or built from source, and leaves other programs' fonts as they are.
class FormLook
{
public:
    // Where the Tahoma replacement is looked for: the Wine fonts package's folder.
    static QStringList tahomaFolders();

    // Loads the Tahoma replacement when the system knows no Tahoma, and applies the style sheet.
    static void apply(QApplication& app, UserMessages& messages);

    // Loads the replacement (regular and bold) from the first folder that has it when no font
    // family "Tahoma" is known. True when Tahoma is available afterwards.
    static bool makeTahomaAvailable(const QStringList& folders = tahomaFolders());
};
