// Shows what a Windows console shows of a program's output: for the Windows check, which runs it
// under Wine on a terminal of its own (Wine gives a program started on a terminal a console). It sets
// its console to the Turkish OEM code page (857), as a Turkish Windows has it, runs the program with
// its output on that console, and compares the console's text with the expected text (UTF-8 in a
// file); the console must have its code page back when the program ends.
//
//   ConsoleOutput.exe REPORT_FILE EXPECTED_FILE PROGRAM [ARGUMENTS...]
//
// Writes "ok ..." or "FAIL ..." lines, UTF-8, into REPORT_FILE; exits 0 when all were ok.
#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>

namespace {

constexpr UINT kTurkishOem = 857;
constexpr SHORT kColumns = 200;
constexpr SHORT kRows = 50;

std::string utf8(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::wstring wide(const std::string& bytes)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring text(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), text.data(), size);
    return text;
}

std::wstring fileText(const wchar_t* path)
{
    std::string bytes;
    if (FILE* file = _wfopen(path, L"rb")) {
        char buffer[4096];
        for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, got);
        fclose(file);
    }
    return wide(bytes);
}

// One argument as CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& argument)
{
    std::wstring result = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    result.append(backslashes * 2, L'\\');
    return result + L"\"";
}

// The console's text, a line a row up to the cursor, without the blanks that fill each row.
std::wstring consoleText(HANDLE console)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(console, &info);
    std::wstring text;
    for (SHORT row = 0; row < info.dwCursorPosition.Y; ++row) {
        std::wstring line(size_t(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, line.data(), DWORD(line.size()), COORD{0, row}, &read);
        line.resize(read);
        line.erase(line.find_last_not_of(L' ') + 1);
        text += line + L"\n";
    }
    return text;
}

class Report
{
public:
    explicit Report(HANDLE out) : m_out(out) {}
    void check(bool ok, const std::wstring& what, std::wstring detail = {})
    {
        for (size_t at = 0; (at = detail.find(L'\n', at)) != std::wstring::npos;)
            detail.replace(at, 1, L"\\n");
        const std::string line = utf8((ok ? L"ok   " : L"FAIL ") + what + (ok ? L"" : L": " + detail) + L"\n");
        DWORD written = 0;
        WriteFile(m_out, line.data(), DWORD(line.size()), &written, nullptr);
        m_failed = m_failed || !ok;
    }
    bool failed() const { return m_failed; }

private:
    HANDLE m_out;
    bool m_failed = false;
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4)
        return 2;
    const HANDLE reportFile =
        CreateFileW(argv[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    Report report(reportFile);
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inherited, OPEN_EXISTING, 0, nullptr);
    if (!GetConsoleOutputCP() || !SetConsoleOutputCP(kTurkishOem)) {
        report.check(false, L"a console", L"none: run it on a terminal");
        return 1;
    }
    SetConsoleScreenBufferSize(console, COORD{kColumns, kRows});

    std::wstring commandLine = quoted(argv[3]);
    for (int i = 4; i < argc; ++i)
        commandLine += L" " + quoted(argv[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = startup.hStdError = console;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[3], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        report.check(false, L"program started", L"error " + std::to_wstring(GetLastError()));
        return 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    const std::wstring expected = fileText(argv[2]);
    const std::wstring shown = consoleText(console);
    report.check(shown == expected, L"the console shows the program's Turkish text",
                 L"shown \"" + shown + L"\", expected \"" + expected + L"\"");
    const UINT after = GetConsoleOutputCP();
    report.check(after == kTurkishOem, L"the console has its code page 857 back",
                 L"code page " + std::to_wstring(after));
    return report.failed() ? 1 : 0;
}
