/*
 * Records a failed call's code and tests whether a file is in use elsewhere, on Windows by trying
 * to open it with delete access.
 */
#include "SystemError.h"

#include <QDir>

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

int SystemError::heldByAnotherProgram()
{
#ifdef Q_OS_WIN
    return ERROR_SHARING_VIOLATION;
#else
    return ETXTBSY;
#endif
}

bool IsHeldByAnotherProgram(const QString& path)
{
#ifdef Q_OS_WIN
    const QString native = QDir::toNativeSeparators(path);
    // DELETE access is refused while another handle does not share deletion; sharing everything
    // here tolerates existing readers and writers, and OPEN_EXISTING creates nothing.
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(native.utf16()), DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return false;
    }
    // Other failures, such as a missing file, give false.
    return GetLastError() == ERROR_SHARING_VIOLATION;
#else
    Q_UNUSED(path);
    return false;
#endif
}
