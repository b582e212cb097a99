/*
 * Passes one path to the platform's launcher and does not wait for the program to close.
 */
#include "SpreadsheetProgram.h"

#include <QDesktopServices>
#include <QUrl>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shellapi.h>
#endif

void OpenInExcel(const QString& path)
{
#ifdef Q_OS_WIN
    // Quotes keep a path with spaces one argument.
    const QString parameter = u'"' + path + u'"';
    ShellExecuteW(nullptr, L"open", L"Excel.exe", reinterpret_cast<const wchar_t*>(parameter.utf16()), nullptr,
                  SW_SHOWNORMAL);
#else
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
}
