#pragma once

#include <QStringList>
#include <QTranslator>

// Qt's own texts in Turkish: the buttons of the message boxes ("Evet", "Hayır", "Tamam") and the
// folder and file dialogs. They come from Qt's Turkish catalog, qtbase_tr.qm: in the "translations"
// folder beside the program where the Windows build lays it out, else in Qt's own translations folder
// (Debian's qt6-translations-l10n). That catalog was made for an older Qt, which asked the names of
// file types ("Folder", "Drive") under the file dialog; they are found there too.
class QtTurkish : public QTranslator
{
    Q_OBJECT

public:
    using QTranslator::QTranslator;

    // The folders looked in, in order.
    static QStringList folders();

    // Loads the catalog from the first of the folders that holds it. False when none does.
    bool loadFrom(const QStringList& folders = QtTurkish::folders());

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
};
