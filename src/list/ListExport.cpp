/*
 * Turns the rows of a tree widget into tab-separated text and delivers it to the clipboard or to a
 * file, then offers to open a spreadsheet program. Both actions first fill in the hooks the caller
 * left empty, then build the text through ListToText and report through the same UserMessages
 * object. The file action needs a path before it builds anything, so a cancelled dialog leaves the
 * list unread. Exceptions thrown while the text is built or delivered end as a message to the
 * user.
 */
#include "ListExport.h"

#include "AppError.h"
#include "ExLib.h"
#include "ListExportText.h"
#include "SpreadsheetProgram.h"
#include "UserMessages.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTreeWidget>

namespace {

const QString kCrCr = QStringLiteral("\r\r");

// Reads only the display text of columns 0 to columns - 1, so data stored under other roles, such
// as the row identifier, stays out of the export. Trimming is left to AppendExportLine.
QStringList itemValues(const QTreeWidgetItem* item, int columns)
{
    QStringList values;
    for (int c = 0; c < columns; ++c)
        values.append(item->text(c));
    return values;
}

// Hooks already set are kept. The terminating hook may stay empty, because ListToText tests it
// before calling it. The defaults hold messages by reference, so the result must not outlive that
// object.
ExportHooks withDefaults(ExportHooks hooks, QWidget* parent, UserMessages& messages)
{
    if (!hooks.openInExcel)
        hooks.openInExcel = [&messages](const QString& path) { OpenInExcel(path, messages); };
    if (!hooks.askFileName)
        hooks.askFileName = [parent, &messages] {
            QFileDialog dialog(parent);
            return AskExcelFileName(dialog, messages);
        };
    return hooks;
}

QString errorText(const std::exception& error)
{
    if (const auto* appError = dynamic_cast<const AppError*>(&error))
        return appError->text();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

QString ListToText(const QTreeWidget* list, UserMessages& messages, const std::function<bool()>& terminating)
{
    if (list->topLevelItemCount() == 0) {
        messages.showMessage(QStringLiteral("Beyanname Listesi Boş Görünüyor."));
        return QString();
    }
    const int columns = list->columnCount();
    QString text;
    if (columns > 0)
        AppendExportLine(text, itemValues(list->headerItem(), columns));
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        // Asked before each row, so a text cut short still has its caption line and ends on a
        // whole row: stopping before the third row leaves three lines.
        if (terminating && terminating())
            break;
        AppendExportLine(text, itemValues(list->topLevelItem(i), columns));
    }
    return text;
}

void PanoyaKopyala(const QTreeWidget* list, QWidget* parent, UserMessages& messages, ExportHooks hooks)
{
    hooks = withDefaults(std::move(hooks), parent, messages);
    try {
        QClipboard* clipboard = QApplication::clipboard();
        clipboard->clear();
        clipboard->setText(ListToText(list, messages, hooks.terminating));
        if (messages.askYesNo(QStringLiteral("Tüm veriler panoya kopyalandı.") + kCrCr +
                              QStringLiteral("Excel i çalıştırmak istermisiniz?")))
            hooks.openInExcel(QString());
    } catch (const std::exception& error) {
        messages.showMessage(QStringLiteral("Panoya kopyalama başarısız!") + kCrCr + u'(' + errorText(error) + u')');
    }
}

void ExcelDosyasiKaydet(const QTreeWidget* list, QWidget* parent, UserMessages& messages, ExportHooks hooks)
{
    hooks = withDefaults(std::move(hooks), parent, messages);
    const QString path = hooks.askFileName();
    // The folder is checked, not the file, since a new name is allowed; a missing folder ends the
    // action without a message.
    if (path.isEmpty() || !QFileInfo(path).absoluteDir().exists())
        return;
    try {
        SaveTextFile(path, ListToText(list, messages, hooks.terminating));
        if (messages.askYesNo(QStringLiteral("Excel dosyası kayıt edildi.") + kCrCr +
                              QStringLiteral("Kayıt edilen excel dosyasını açmak istermisiniz?")))
            hooks.openInExcel(path);
    } catch (const std::exception& error) {
        messages.showMessage(QStringLiteral("Excel dosyası kayıt edilemedi!") + kCrCr + u'(' + errorText(error) + u')');
    }
}

// An existing file is replaced without a question; a name that does not exist yet is confirmed
// before it is created, and answering No returns to the dialog.
QString AskExcelFileName(QFileDialog& dialog, UserMessages& messages)
{
    dialog.setWindowTitle(QStringLiteral("Excel dosyası nereye kayıt edilsin?"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Excel Dosyaları (*.xls)"));
    // A typed "liste" comes back as "liste.xls", so the existence test below looks at the name
    // that will be written.
    dialog.setDefaultSuffix(QStringLiteral("xls"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        const QString path = dialog.selectedFiles().constFirst();
        if (QFileInfo::exists(path) ||
            messages.askYesNo(path + QStringLiteral("\r\nBu dosya yok.\r\nDosya oluşturulsun mu?")))
            return path;
    }
}
