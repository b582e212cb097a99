#include "SystemError.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#endif

SystemError SystemError::last(const QString& text)
{
#ifdef Q_OS_WIN
    const int code = int(GetLastError());
#else
    const int code = errno;
#endif
    return {code, text};
}
