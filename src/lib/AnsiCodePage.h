#pragma once

#include <QByteArray>
#include <QString>

// The single-byte "ANSI" code page in which settings values and text files without a byte-order
// mark are kept: windows-1254, the page of the Turkish systems Kandil serves, on every system and
// whatever code page a Windows machine is set to. The settings file stores its enciphered bytes
// widened through this page, so the page is part of the file format: a file written on a Turkish
// system must read the same on a Windows set to windows-1252 (which would turn bytes such as D0 or
// FE into other letters or '?') or to UTF-8 (no single-byte page at all), and on Linux. Our own
// table maps every byte one to one, the seven bytes 1254 leaves unassigned included.
namespace AnsiCodePage {

// Narrows a text to code-page bytes; characters the page lacks become '?'.
QByteArray fromUnicode(const QString& text);

// Widens code-page bytes to a text, one UTF-16 unit a byte.
QString toUnicode(const QByteArray& bytes);

} // namespace AnsiCodePage
