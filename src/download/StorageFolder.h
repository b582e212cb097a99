#pragma once

#include <QString>
#include <functional>

class QLineEdit;
class QWidget;
class UserMessages;

// The storage folder field Edit_DepolamaKonumu and its two buttons, "KLASÖR SEÇ" and "KLASÖRÜ AÇ".
class StorageFolder
{
public:
    // Hands a folder to the desktop's file manager.
    using Opener = std::function<void(const QString& folder)>;

    // What every start puts into the field: the data folder (with its trailing separator) followed by
    // "Veri", "$YIL" and a separator.
    static QString defaultText(const QString& dataFolder);

    // A chosen text made usable: a text that names no existing folder becomes the default, and the
    // text ends with a separator.
    static QString checkedText(const QString& text, const QString& dataFolder);

    // The folder "KLASÖRÜ AÇ" opens: the text trimmed, every "$YIL" folder step removed.
    static QString folderToOpen(const QString& text);

    // The default folder "Veri" holds tax documents with names and tax numbers: when the field names
    // it or a folder inside it and it is missing, it is made for this user alone (PrivateFiles). A
    // folder the user chose keeps its own rights. A "Veri" that cannot be made is reported by those who
    // write into it.
    static void makeDefaultFolderPrivate(const QString& storageFolderText, const QString& dataFolder);

    // "KLASÖR SEÇ": asks for a folder and puts the checked result into the field.
    static void chooseFolder(QWidget* parent, QLineEdit* storageFolderEdit, const QString& dataFolder);

    // "KLASÖRÜ AÇ": creates the folder when it is missing and opens it (with the desktop's file manager
    // unless an opener is given); a folder that cannot be created or opened is reported.
    static void openFolder(const QString& storageFolderText, UserMessages& messages, const Opener& opener = {});
};
