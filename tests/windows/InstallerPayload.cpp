// A stand-in Kandil.exe for the installer test only: the real program cannot be built without Qt
// WebEngine here. It carries Kandil's version record (linked in by the test) and writes, as UTF-8
// lines, its own path, its working folder, the version read back from its version record and each
// argument to the file %KANDIL_PAYLOAD_OUT% (or %TEMP%\kandil-installer-payload.txt), then exits, or
// stays while the test holds it.
#include <windows.h>
// shellapi.h needs the types windows.h declares.
#include <shellapi.h>
#include <string>
#include <vector>

namespace {

std::wstring environmentValue(const wchar_t* name)
{
    std::wstring value(32768, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), DWORD(value.size()));
    value.resize(length < value.size() ? length : 0);
    return value;
}

std::wstring outputPath()
{
    const std::wstring chosen = environmentValue(L"KANDIL_PAYLOAD_OUT");
    if (!chosen.empty())
        return chosen;
    return environmentValue(L"TEMP") + L"\\kandil-installer-payload.txt";
}

std::wstring modulePath()
{
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), DWORD(path.size())));
    return path;
}

std::wstring currentFolder()
{
    std::wstring folder(32768, L'\0');
    folder.resize(GetCurrentDirectoryW(DWORD(folder.size()), folder.data()));
    return folder;
}

// The FILEVERSION numbers of the executable's own version record, as the installer reads them.
std::wstring recordedVersion(const std::wstring& exe)
{
    DWORD ignored = 0;
    std::vector<char> record(GetFileVersionInfoSizeW(exe.c_str(), &ignored));
    VS_FIXEDFILEINFO* info = nullptr;
    UINT size = 0;
    if (record.empty() || !GetFileVersionInfoW(exe.c_str(), 0, DWORD(record.size()), record.data()) ||
        !VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&info), &size) || !info)
        return L"none";
    return std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionMS)) +
           L"." + std::to_wstring(HIWORD(info->dwFileVersionLS)) + L"." +
           std::to_wstring(LOWORD(info->dwFileVersionLS));
}

std::string utf8(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// With %KANDIL_PAYLOAD_HOLD% set, the program keeps running, as a user's open Kandil does, until a
// file of that name exists (two minutes at most).
void stayUntilReleased()
{
    const std::wstring release = environmentValue(L"KANDIL_PAYLOAD_HOLD");
    for (int tick = 0; !release.empty() && tick < 1200; ++tick) {
        if (GetFileAttributesW(release.c_str()) != INVALID_FILE_ATTRIBUTES)
            return;
        Sleep(100);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    const std::wstring exe = modulePath();
    std::wstring report =
        L"exe=" + exe + L"\r\ncwd=" + currentFolder() + L"\r\nversion=" + recordedVersion(exe) + L"\r\n";
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i < count; ++i)
        report += L"arg=" + std::wstring(arguments[i]) + L"\r\n";
    LocalFree(arguments);

    const std::string bytes = utf8(report);
    const HANDLE file =
        CreateFileW(outputPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 2;
    DWORD written = 0;
    const bool complete =
        WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    stayUntilReleased();
    return complete ? 0 : 3;
}
