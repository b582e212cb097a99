#pragma once

#include <QString>

class UserMessages;

// What is handed to the desktop; the message when nothing opens it names it as such.
enum class DesktopItem
{
    File,
    Folder
};

// Hands a file or folder to the desktop's program for it and, when no program takes it, says so,
// naming it, so that the user can open it themselves. Windows opens it through the shell. Elsewhere
// xdg-open opens it: it ends at once with a failure when no program handles the item, and otherwise
// may run as long as the program does, so its end is awaited without blocking and the message may
// come a moment after the call: messages must outlive xdg-open's start (the window's boxes do).
// Without xdg-open the desktop services of Qt are asked.
void OpenWithDesktop(const QString& path, DesktopItem item, UserMessages& messages);

// The message for an item that no program opened.
QString NothingOpensMessage(const QString& path, DesktopItem item);
