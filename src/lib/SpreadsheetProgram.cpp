#include "SpreadsheetProgram.h"

#include "DesktopOpen.h"
#include "UserMessages.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shellapi.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// "Panoya Kopyala." offers the program without a file: the list waits on the clipboard.
const QString kNoProgramForTheClipboard =
    u"Excel bu bilgisayarda başlatılamadı. Liste panoda; bir elektronik tablo programına yapıştırabilirsiniz."_s;

} // namespace

void OpenInExcel(const QString& path, UserMessages& messages)
{
#ifdef Q_OS_WIN
    const QString parameter = u'"' + path + u'"';
    const auto started = reinterpret_cast<INT_PTR>(ShellExecuteW(
        nullptr, L"open", L"Excel.exe", reinterpret_cast<const wchar_t*>(parameter.utf16()), nullptr, SW_SHOWNORMAL));
    // The shell's codes of 32 and below are its failures.
    if (started <= 32)
        messages.showMessage(path.isEmpty() ? kNoProgramForTheClipboard : NothingOpensMessage(path, DesktopItem::File));
#else
    if (path.isEmpty())
        messages.showMessage(kNoProgramForTheClipboard);
    else
        OpenWithDesktop(path, DesktopItem::File, messages);
#endif
}
