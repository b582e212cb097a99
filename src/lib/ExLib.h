#pragma once

#include "SystemError.h"

#include <QString>
#include <QStringView>

class QIODevice;

// Text and path helpers. Positions count characters from 1; 0 means "not found". The list parser
// and the service commands were written against these exact edge behaviours.

// Removes the leading and trailing characters whose code is 32 or less: blanks and control
// characters, which QString::trimmed does not treat alike.
QStringView TrimBlanks(QStringView text);
QString TrimBlanks(const QString& text);

QString GetField(const QString& separator, const QString& source, int index);
int FindCharFrom(int start, const QString& text, QChar ch);
QString CopyRange(const QString& text, int first, int last);
int FindForward(int start, const QString& text, const QString& pattern);
int FindBackward(int start, const QString& text, const QString& pattern);
QString ExtractLineValue(const QString& source, const QString& marker);
QString KeepLettersDigits(const QString& source, const QString& replacement);
// Whether Windows takes the name for a device (CON, NUL.pdf, "LPT1 .x"), whatever its extension.
bool IsWindowsDeviceName(const QString& name);
QString ExpandRandomToken(const QString& text);
QString ZeroPad(int value, int width);
QString GetTempFolder();
QString MakeTempFileName(const QString& ending);
// Who may read a file the program writes: anyone the umask lets, or its owner alone (PrivateFiles).
enum class FileRights
{
    Usual,
    OwnerOnly,
};
// Writes the bytes whole: beside the path first, then renamed over it, so the file is either the old
// one or all of the new one. Unbuffered and its stored size checked afterwards: Qt 6.4's QSaveFile
// commits a file whose buffered last bytes could not be written out (a full disk). Where no file can
// be made beside it, inPlaceAllowed writes the file itself instead. False with the system's error.
bool WriteFileWhole(const QString& path, const QByteArray& bytes, FileRights rights, SystemError* error,
                    bool inPlaceAllowed = false);
// Both throw AppError with the file system's message when the file cannot be created or opened.
void SaveTextFile(const QString& path, const QString& text, FileRights rights = FileRights::Usual);
QString LoadTextFile(const QString& path);

// Base64 of the text's UTF-8 bytes, CR LF after every 76 output characters.
QString Base64EncodeText(const QString& text);
// Skips every character outside the Base64 alphabet; the bytes are read as UTF-8.
QString Base64DecodeText(const QString& text);
void Base64EncodeStream(QIODevice& input, QIODevice& output);
void Base64DecodeStream(QIODevice& input, QIODevice& output);

// Process, wait and message helpers.

struct FileVersion
{
    quint16 major = 0;
    quint16 minor = 0;
    quint16 release = 0;
    quint16 build = 0;
};

FileVersion GetFileVersionNumbers();
QString GetVersionText();
// The running executable's folder with a trailing separator.
QString GetAppFolder();
