#pragma once

#include <QString>

// Hands a file to the spreadsheet program: Excel.exe through the shell on Windows, the desktop's
// default program for the file elsewhere. The outcome is ignored.
void OpenInExcel(const QString& path);
