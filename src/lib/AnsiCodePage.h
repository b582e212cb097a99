#pragma once

#include <QByteArray>
#include <QString>

// The single-byte "ANSI" code page in which settings values and text files without a byte-order
// mark are kept. Windows uses the system code page; elsewhere we stand in windows-1254, the page of
// the Turkish systems Kandil serves, so every byte value survives a round trip.
namespace AnsiCodePage {

// Narrows a text to code-page bytes; characters the page lacks become '?'.
QByteArray fromUnicode(const QString& text);

// Widens code-page bytes to a text, one UTF-16 unit a byte.
QString toUnicode(const QByteArray& bytes);

} // namespace AnsiCodePage
