#include "ListExport.h"

#include "AppError.h"
#include "ExLib.h"
#include "ListText.h"
#include "ListViewRows.h"
#include "MessageBoxes.h"
#include "ProcessHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTreeWidget>

namespace {

const QString kCrCr = QStringLiteral("\r\r");

void appendLine(QString& text, const QStringList& values)
{
    for (const QString& value : values) {
        text += TrimBlanks(value);
        text += u'\t';
    }
    text += QStringLiteral("\r\n");
}

QStringList itemValues(const QTreeWidgetItem* item, int columns)
{
    QStringList values;
    for (int c = 0; c < columns; ++c)
        values.append(item->text(c));
    return values;
}

ExportHooks withDefaults(ExportHooks hooks, QWidget* parent)
{
    if (!hooks.openInExcel)
        hooks.openInExcel = OpenInExcel;
    if (!hooks.askFileName)
        hooks.askFileName = [parent] { return AskExcelFileName(parent); };
    if (!hooks.terminating)
        hooks.terminating = TerminationRequested;
    return hooks;
}

QString errorText(const std::exception& error)
{
    if (const auto* appError = dynamic_cast<const AppError*>(&error))
        return appError->text();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

QString ListToText(const QTreeWidget* list, const std::function<bool()>& terminating)
{
    if (list->topLevelItemCount() == 0) {
        MessageBoxes::showMessage(QStringLiteral("Beyanname Listesi Boş Görünüyor."));
        return QString();
    }
    const int columns = list->columnCount();
    QString text;
    if (columns > 0)
        appendLine(text, itemValues(list->headerItem(), columns));
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (terminating && terminating())
            break;
        appendLine(text, itemValues(list->topLevelItem(i), columns));
    }
    return text;
}

QString DeclarationRowsToText(const QList<DeclarationRow>& rows)
{
    QString text;
    appendLine(text, ListColumnCaptions());
    for (const DeclarationRow& row : rows) {
        appendLine(text, {row.SiraNo, row.BIndir, row.TIndir, row.AdSoyadUnvan, row.Durumu, row.Turu, row.Donemi,
                          row.VergiNo, row.VergiDairesi});
    }
    return text;
}

void PanoyaKopyala(const QTreeWidget* list, QWidget* parent, ExportHooks hooks)
{
    hooks = withDefaults(std::move(hooks), parent);
    try {
        QClipboard* clipboard = QApplication::clipboard();
        clipboard->clear();
        clipboard->setText(ListToText(list, hooks.terminating));
        if (MessageBoxes::askYesNo(QStringLiteral("Tüm veriler panoya kopyalandı.") + kCrCr +
                                   QStringLiteral("Excel i çalıştırmak istermisiniz?")))
            hooks.openInExcel(QString());
    } catch (const std::exception& error) {
        MessageBoxes::showMessage(QStringLiteral("Panoya kopyalama başarısız!") + kCrCr + u'(' + errorText(error) +
                                  u')');
    }
}

void ExcelDosyasiKaydet(const QTreeWidget* list, QWidget* parent, ExportHooks hooks)
{
    hooks = withDefaults(std::move(hooks), parent);
    const QString path = hooks.askFileName();
    if (path.isEmpty() || !QFileInfo(path).absoluteDir().exists())
        return;
    try {
        SaveTextFile(path, ListToText(list, hooks.terminating));
        if (MessageBoxes::askYesNo(QStringLiteral("Excel dosyası kayıt edildi.") + kCrCr +
                                   QStringLiteral("Kayıt edilen excel dosyasını açmak istermisiniz?")))
            hooks.openInExcel(path);
    } catch (const std::exception& error) {
        MessageBoxes::showMessage(QStringLiteral("Excel dosyası kayıt edilemedi!") + kCrCr + u'(' + errorText(error) +
                                  u')');
    }
}

// An existing file is replaced without a question; a name that does not exist yet is confirmed
// before it is created, and answering No returns to the dialog.
QString AskExcelFileName(QWidget* parent)
{
    QFileDialog dialog(parent, QStringLiteral("Excel dosyası nereye kayıt edilsin?"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Excel Dosyaları (*.xls)"));
    dialog.setDefaultSuffix(QStringLiteral("xls"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        const QString path = dialog.selectedFiles().constFirst();
        if (QFileInfo::exists(path) ||
            MessageBoxes::askYesNo(path + QStringLiteral("\r\nBu dosya yok.\r\nDosya oluşturulsun mu?")))
            return path;
    }
}
