#pragma once

#include <QString>
#include <functional>

class QFileDialog;
class QTreeWidget;
class QWidget;
class UserMessages;

// The list as tab-separated text that a spreadsheet program reads as a table: the trimmed column
// captions, then one line per row (caption and the eight shown sub-items, trimmed; the row
// identifier is never exported), every value followed by a tab and every line by CR LF.
// An empty list shows "Beyanname Listesi Boş Görünüyor." and gives an empty text. Stops early,
// with what it has built, when the application is ending.
QString ListToText(const QTreeWidget* list, UserMessages& messages, const std::function<bool()>& terminating = {});

// How the two export actions reach the outside: the spreadsheet program and the save dialog. The
// main window uses the defaults; tests record.
struct ExportHooks
{
    std::function<void(const QString& path)> openInExcel; // OpenInExcel unless set
    std::function<QString()> askFileName;                 // a ".xls" save dialog of its own unless set
    std::function<bool()> terminating;                    // the process is ending; never unless set
};

// "Panoya Kopyala.": the list onto the clipboard, then the offer to start Excel.
void PanoyaKopyala(const QTreeWidget* list, QWidget* parent, UserMessages& messages, ExportHooks hooks = {});

// "Excel Formatinda Kaydet.": the list into a chosen ".xls" file (plain tab-separated text), then
// the offer to open it in Excel.
void ExcelDosyasiKaydet(const QTreeWidget* list, QWidget* parent, UserMessages& messages, ExportHooks hooks = {});

// The save dialog of "Excel Formatinda Kaydet.", set up on the dialog given; empty when the user
// cancels.
QString AskExcelFileName(QFileDialog& dialog, UserMessages& messages);
