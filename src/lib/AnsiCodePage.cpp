/*
 * Converts between UTF-16 text and single-byte text. On Windows the system's conversion calls do
 * the work; elsewhere one table serves both directions, indexed by byte when widening and searched
 * by character when narrowing. Below 0x80 a byte and its character have the same number, so the
 * table holds just the upper half.
 */
#include "AnsiCodePage.h"

#include <array>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

#ifndef Q_OS_WIN
// windows-1254, bytes 80..FF. The seven unassigned bytes (81, 8D, 8E, 8F, 90, 9D, 9E) map to the
// control characters of the same number, as Windows does, so no byte is lost.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x008E, 0x008F, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178, // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, // C8
    0x011E, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0130, 0x015E, 0x00DF, // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, // E8
    0x011F, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7, // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0131, 0x015F, 0x00FF, // F8
};

// Searches the upper half for the character and turns its index back into a byte: U+011E stands at
// index 0x50 and gives D0. The table's entries are distinct, so a byte widened by toUnicode comes
// back unchanged.
char narrow(char16_t unit)
{
    if (unit < 0x80)
        return static_cast<char>(unit);
    for (int i = 0; i < 128; ++i) {
        if (kHighHalf[i] == unit)
            return static_cast<char>(0x80 + i);
    }
    // Works on one UTF-16 unit, so a character stored as a surrogate pair becomes two question
    // marks.
    return '?';
}
#endif

} // namespace

namespace AnsiCodePage {

QByteArray fromUnicode(const QString& text)
{
#ifdef Q_OS_WIN
    // The system call rejects a length of zero, so an empty text is answered here.
    if (text.isEmpty())
        return {};
    const auto wide = reinterpret_cast<const wchar_t*>(text.utf16());
    // With no output buffer the call returns the size needed; the second call fills a buffer of
    // that size.
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, int(text.size()), nullptr, 0, nullptr, nullptr);
    QByteArray bytes(size, Qt::Uninitialized);
    WideCharToMultiByte(CP_ACP, 0, wide, int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
#else
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text)
        bytes.append(narrow(ch.unicode()));
    return bytes;
#endif
}

QString toUnicode(const QByteArray& bytes)
{
#ifdef Q_OS_WIN
    if (bytes.isEmpty())
        return {};
    const int size = MultiByteToWideChar(CP_ACP, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    QString text(size, Qt::Uninitialized);
    MultiByteToWideChar(CP_ACP, 0, bytes.constData(), int(bytes.size()), reinterpret_cast<wchar_t*>(text.data()),
                        size);
    return text;
#else
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // A plain char may be signed: D0 would then be negative, pass the test for values below
        // 0x80 and miss the table.
        const auto value = static_cast<unsigned char>(byte);
        text.append(QChar(value < 0x80 ? char16_t(value) : kHighHalf[value - 0x80]));
    }
    return text;
#endif
}

} // namespace AnsiCodePage
