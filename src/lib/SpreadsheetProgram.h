#pragma once

#include <QString>

class UserMessages;

// Hands a file to the spreadsheet program: Excel.exe through the shell on Windows, the desktop's
// default program for the file elsewhere. An empty path starts the program without a file, which only
// Windows can do. When nothing starts, the user is told (naming the file) instead of nothing happening.
void OpenInExcel(const QString& path, UserMessages& messages);
