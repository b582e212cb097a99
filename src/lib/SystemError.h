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
};
