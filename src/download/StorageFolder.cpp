/*
 * Turns the text of the storage folder field, which may hold "$YIL" as a folder step, into folders
 * to create and open. The checks for a private default and the opening both go through
 * folderToOpen, so they work on the folder above the year step. Choosing a folder ends in
 * checkedText, which falls back to the default text.
 */
#include "StorageFolder.h"

#include "DesktopOpen.h"
#include "ExLib.h"
#include "PrivateFiles.h"
#include "UserMessages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

bool endsWithSeparator(const QString& text)
{
    return text.endsWith(u'\\') || text.endsWith(u'/');
}

} // namespace

QString StorageFolder::defaultText(const QString& dataFolder)
{
    return QDir::toNativeSeparators(dataFolder + u"Veri/$YIL/"_s);
}

QString StorageFolder::checkedText(const QString& text, const QString& dataFolder)
{
    QString checked = text;
    if (checked.isEmpty() || !QFileInfo(checked).isDir())
        checked = defaultText(dataFolder);
    // The default already ends with a separator, so this completes an existing folder's text, such
    // as a picked "/home/a/Belge".
    if (!endsWithSeparator(checked))
        checked += QDir::separator();
    return checked;
}

QString StorageFolder::folderToOpen(const QString& text)
{
    QString folder = text.trimmed();
    // Both separators are tried, as the field may hold either: "/home/a/Veri/$YIL/" becomes
    // "/home/a/Veri/".
    folder.remove(u"$YIL\\"_s, Qt::CaseInsensitive);
    folder.remove(u"$YIL/"_s, Qt::CaseInsensitive);
    return folder;
}

void StorageFolder::makeDefaultFolderPrivate(const QString& storageFolderText, const QString& dataFolder)
{
    const QString defaultFolder = QDir::cleanPath(folderToOpen(defaultText(dataFolder)));
    const QString folder = QDir::cleanPath(folderToOpen(storageFolderText));
    // The added slash keeps a sibling such as "Veri2" from counting as inside "Veri".
    if (folder == defaultFolder || folder.startsWith(defaultFolder + u'/'))
        PrivateFiles::makeFolder(defaultFolder);
}

void StorageFolder::chooseFolder(QWidget* parent, QLineEdit* storageFolderEdit, const QString& dataFolder)
{
    const QString chosen = QFileDialog::getExistingDirectory(parent, u"Lütfen Depolama Klasörünü Belirtin."_s);
    if (!chosen.isEmpty())
        storageFolderEdit->setText(QDir::toNativeSeparators(chosen));
    // Runs after a cancelled dialog too, so the text already there is also checked.
    storageFolderEdit->setText(checkedText(storageFolderEdit->text(), dataFolder));
}

void StorageFolder::openFolder(const QString& storageFolderText, UserMessages& messages, const Opener& opener)
{
    const QString folder = folderToOpen(storageFolderText);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        messages.showMessage(u"Depolama klasörü oluşturulamadı.\r\r"_s + folder);
        return;
    }
    if (opener)
        opener(folder);
    else
        OpenWithDesktop(folder, DesktopItem::Folder, messages);
}
