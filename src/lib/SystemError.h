#pragma once

#include <QString>

// A failed system call as the system reported it: its error code (errno on POSIX systems,
// GetLastError() on Windows, where the same numbers mean other things) and Qt's text for it. The code
// says what happened; the text is only shown.
struct SystemError
{
    int code = 0;
    QString text;

    // Takes the calling thread's last error code: call it straight after the call that failed, before
    // anything else can set another one.
    static SystemError last(const QString& text);
    // The code of a file another program holds open: ERROR_SHARING_VIOLATION on Windows, ETXTBSY
    // elsewhere.
    static int heldByAnotherProgram();
};

// Whether another program holds the file open so that it can be neither replaced nor removed. Windows
// says "access denied" when a file is renamed over such a file; asking for the file itself tells the
// two apart. Never so outside Windows, where an open file can be replaced.
bool IsHeldByAnotherProgram(const QString& path);
