/*
 * Shared helpers for text searching, text files, Base64, temporary names and trimming. The search
 * functions count positions from 1 and return 0 for "not found", so their results feed each other
 * and CopyRange, whose two ends are inclusive. Text files pass through one line splitter and
 * joiner on loading and saving, so both sides see CR LF line ends. Saving goes through
 * WriteFileWhole, which reports errors to its caller, while the text file functions throw
 * AppError. The Base64 text functions wrap the stream ones.
 */
#include "ExLib.h"

#include "AnsiCodePage.h"
#include "AppError.h"
#include "KandilVersion.h"
#include "PrivateFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <optional>

namespace {

constexpr int kBase64LineLength = 76;
// A multiple of three, so a full piece makes 256 whole groups and leaves nothing to carry over.
constexpr qint64 kBase64EncodePiece = 768;
constexpr qint64 kBase64DecodePiece = 4096;
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Callers append a file name directly to the result, so the separator must be there.
QString ensureTrailingSeparator(const QString& folder)
{
    const QString native = QDir::toNativeSeparators(folder);
    if (native.endsWith(QDir::separator()))
        return native;
    return native + QDir::separator();
}

QString randomNumberText()
{
    return QString::number(QRandomGenerator::global()->bounded(2147483647));
}

// Splits at CR LF, a lone CR or a lone LF; a break at the very end starts no further line.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == u'\r' || ch == u'\n') {
            lines.append(current);
            current.clear();
            // Takes the LF of a CR LF pair together with its CR; otherwise each pair would add an
            // empty line.
            if (ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            current.append(ch);
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

// The last line gets its CR LF too, so "a" is stored as "a" with a line end, while a text without
// lines stays empty.
QString joinLinesWithCrLf(const QStringList& lines)
{
    QString joined;
    for (const QString& line : lines)
        joined += line + QLatin1String("\r\n");
    return joined;
}

// The byte-order marks a text file may start with, and the encodings they select.
struct ByteOrderMark
{
    QByteArray bytes;
    QStringConverter::Encoding encoding;
};

const ByteOrderMark kMarks[] = {
    {QByteArray("\xEF\xBB\xBF", 3), QStringConverter::Utf8},
    {QByteArray("\xFF\xFE", 2), QStringConverter::Utf16LE},
    {QByteArray("\xFE\xFF", 2), QStringConverter::Utf16BE},
};

std::optional<ByteOrderMark> markAtStart(const QByteArray& bytes)
{
    for (const ByteOrderMark& mark : kMarks) {
        if (bytes.startsWith(mark.bytes))
            return mark;
    }
    return std::nullopt;
}

// A missing or unreadable file counts as one without a mark. Three bytes are enough for the
// longest mark.
std::optional<ByteOrderMark> markOfExistingFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return markAtStart(file.read(3));
}

QString fileErrorText(const QString& path, const QString& reason)
{
    // Both values go into one arg call, which replaces them in a single pass: a "%2" inside the
    // path stays as it is.
    return QStringLiteral("\"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
}

// Gives -1 for a character outside the alphabet, the padding sign included; the decoder skips
// those.
int base64Value(char ch)
{
    if (ch >= 'A' && ch <= 'Z')
        return ch - 'A';
    if (ch >= 'a' && ch <= 'z')
        return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9')
        return ch - '0' + 52;
    if (ch == '+')
        return 62;
    if (ch == '/')
        return 63;
    return -1;
}

// Needs a count from 1 to 3 and reads no byte beyond it. The missing bytes count as zero bits and
// their places become "=": the single byte 4D gives 19 and 16, written "TQ==".
void appendBase64Group(QByteArray& out, const unsigned char* bytes, int count)
{
    const quint32 value =
        (quint32(bytes[0]) << 16) | (count > 1 ? quint32(bytes[1]) << 8 : 0) | (count > 2 ? quint32(bytes[2]) : 0);
    out.append(kBase64Alphabet[(value >> 18) & 63]);
    out.append(kBase64Alphabet[(value >> 12) & 63]);
    out.append(count > 1 ? kBase64Alphabet[(value >> 6) & 63] : '=');
    out.append(count > 2 ? kBase64Alphabet[value & 63] : '=');
}

} // namespace

// Fields count from 0, and an index past the end gives the last field: in "a;b;c" index 1 is "b"
// and index 5 is "c". Text after a NUL character is ignored.
QString GetField(const QString& separator, const QString& source, int index)
{
    const qsizetype nul = source.indexOf(QChar(u'\0'));
    QString rest = nul < 0 ? source : source.left(nul);
    // An empty separator matches at position 0 without moving on, so it must not reach the loop.
    if (separator.isEmpty())
        return rest;
    for (int n = 0;; ++n) {
        const qsizetype at = rest.indexOf(separator);
        if (at < 0)
            return rest;
        if (n == index)
            return rest.left(at);
        rest = rest.mid(at + separator.size());
    }
}

// A start below 1 searches from the first character; one past the end finds nothing.
int FindCharFrom(int start, const QString& text, QChar ch)
{
    if (start > text.size())
        return 0;
    const qsizetype at = text.indexOf(ch, qMax(start, 1) - 1);
    return at < 0 ? 0 : int(at + 1);
}

// Ends outside the text are pulled in, and a range that is then empty gives a null string. For
// "abcdef", 2 to 4 is "bcd".
QString CopyRange(const QString& text, int first, int last)
{
    const int from = qMax(first, 1);
    const int to = qMin<qsizetype>(last, text.size());
    if (to < from)
        return QString();
    return text.mid(from - 1, to - from + 1);
}

int FindForward(int start, const QString& text, const QString& pattern)
{
    if (text.isEmpty() || pattern.size() > text.size() || start > text.size())
        return 0;
    const int from = qMax(start, 1);
    // An empty pattern matches where the search starts.
    if (pattern.isEmpty())
        return from;
    const qsizetype at = text.indexOf(pattern, from - 1);
    return at < 0 ? 0 : int(at + 1);
}

// Finds the last match that begins at or before the start: for "bc" in "abcabc", start 6 gives 5
// and start 4 gives 2.
int FindBackward(int start, const QString& text, const QString& pattern)
{
    // A start below 1 must stop here, since lastIndexOf reads a negative position as counted from
    // the end.
    if (text.isEmpty() || pattern.size() > text.size() || start < 1)
        return 0;
    if (pattern.isEmpty())
        return start;
    // A candidate that would run past the end cannot match, so begin at the last one that fits.
    const qsizetype lastFitting = text.size() - pattern.size() + 1;
    const qsizetype from = qMin<qsizetype>(start, lastFitting);
    const qsizetype at = text.lastIndexOf(pattern, from - 1);
    return at < 0 ? 0 : int(at + 1);
}

// Returns the text between the marker and the next carriage return: "Ad=Ali" with a CR after it
// gives "Ali" for "Ad=". Without the marker, or without a CR after the value, the result is empty.
QString ExtractLineValue(const QString& source, const QString& marker)
{
    const int markerAt = FindForward(1, source, marker);
    if (markerAt == 0)
        return QString();
    const int valueAt = markerAt + int(marker.size());
    // The search for the line end starts one character after the value's start, so a marker
    // directly followed by its carriage return takes in the next line: readers rely on this.
    const int lineEnd = FindCharFrom(valueAt + 1, source, QChar(u'\r'));
    if (lineEnd == 0)
        return QString();
    return CopyRange(source, valueAt, lineEnd - 1);
}

bool IsWindowsDeviceName(const QString& name)
{
    // Windows reserves these names with an extension as well, so "con.txt" is judged by "CON".
    const QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QStringList devices = {QStringLiteral("CON"),   QStringLiteral("PRN"),    QStringLiteral("AUX"),
                                        QStringLiteral("NUL"),   QStringLiteral("CONIN$"), QStringLiteral("CONOUT$"),
                                        QStringLiteral("CLOCK$")};
    if (devices.contains(stem))
        return true;
    return stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))) &&
           stem.at(3) >= u'0' && stem.at(3) <= u'9';
}

// With "_" as the replacement, "A--B" becomes "A_B". Runs collapse by comparing the last written
// character with the whole replacement, so a replacement of several characters is written once for
// each disallowed one.
QString KeepLettersDigits(const QString& source, const QString& replacement)
{
    static const QString allowed =
        QStringLiteral("qwertyuıopğüasdfghjklşizxcvbnmöçQWERTYUIOPĞÜASDFGHJKLŞİZXCVBNMÖÇ0123456789");
    QString result;
    for (const QChar ch : source) {
        if (allowed.contains(ch)) {
            result.append(ch);
        } else if (result.isEmpty() || QString(result.back()) != replacement) {
            // Before the first kept character the replacement is written too: a run of
            // disallowed characters stands for one separator wherever it occurs.
            result.append(replacement);
        }
    }
    return result;
}

// The number is drawn once, so several tokens in one text get the same value.
QString ExpandRandomToken(const QString& text)
{
    const QString token = QStringLiteral("{Random}");
    if (!text.contains(token, Qt::CaseInsensitive))
        return text;
    QString expanded = text;
    return expanded.replace(token, randomNumberText(), Qt::CaseInsensitive);
}

// Pads but does not cut: 7 at width 2 is "07", 123 at width 2 stays "123".
QString ZeroPad(int value, int width)
{
    QString digits = QString::number(value);
    if (digits.size() < width)
        digits.prepend(QString(width - digits.size(), u'0'));
    return digits;
}

QString GetTempFolder()
{
    return ensureTrailingSeparator(QDir::tempPath());
}

// Returns a path without creating the file; a file already there under that name is removed first.
QString MakeTempFileName(const QString& ending)
{
    const QString path = GetTempFolder() + randomNumberText() + ending;
    if (QFile::exists(path))
        QFile::remove(path);
    return path;
}

void SaveTextFile(const QString& path, const QString& text, FileRights rights)
{
    // Must be read before the write replaces the file: an existing file keeps its encoding, and a
    // new one gets the code page.
    const std::optional<ByteOrderMark> mark = markOfExistingFile(path);
    const QString content = joinLinesWithCrLf(splitLines(text));
    QByteArray bytes;
    if (mark) {
        // The encoder writes no mark by default, so the mark goes in front by hand.
        QStringEncoder encoder(mark->encoding);
        bytes = mark->bytes + QByteArray(encoder.encode(content));
    } else {
        bytes = AnsiCodePage::fromUnicode(content);
    }

    SystemError error;
    if (!WriteFileWhole(path, bytes, rights, &error, true))
        throw AppError(fileErrorText(path, error.text));
}

// QSaveFile writes to a temporary file and puts it in place at commit, so a failure before that
// leaves the old file as it was. The in-place fallback, used when no temporary file can be
// created, gives that up. The error pointer must not be null, since each failure path writes
// through it.
bool WriteFileWhole(const QString& path, const QByteArray& bytes, FileRights rights, SystemError* error,
                    bool inPlaceAllowed)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(inPlaceAllowed);
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    if (!(rights == FileRights::OwnerOnly ? PrivateFiles::openOwnerOnly(file, mode) : file.open(mode))) {
        *error = SystemError::last(file.errorString());
        return false;
    }
    // The system's error is taken before the check for another program, whose own calls could
    // change it. That check replaces the code and leaves the text.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *error = SystemError::last(file.errorString());
        if (IsHeldByAnotherProgram(path))
            error->code = SystemError::heldByAnotherProgram();
        return false;
    }
    // Compares the size on disk with what was asked for; a file of another size is removed, so it
    // cannot pass for a complete one.
    const qint64 stored = QFileInfo(path).size();
    if (stored != bytes.size()) {
        QFile::remove(path);
        *error = {0, QStringLiteral("Kaydedilen dosya %1 bayt yerine %2 bayt.").arg(bytes.size()).arg(stored)};
        return false;
    }
    return true;
}

// Uses the encoding its mark names, else the code page. The line ends come out as CR LF whatever
// the file had, and a last line without one gains it.
QString LoadTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(fileErrorText(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    QString text;
    if (const std::optional<ByteOrderMark> mark = markAtStart(bytes)) {
        QStringDecoder decoder(mark->encoding); // drops the mark itself
        text = decoder.decode(bytes);
    } else {
        text = AnsiCodePage::toUnicode(bytes);
    }
    return joinLinesWithCrLf(splitLines(text));
}

QString Base64EncodeText(const QString& text)
{
    QByteArray input = text.toUtf8();
    QBuffer in(&input);
    QByteArray encoded;
    QBuffer out(&encoded);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    Base64EncodeStream(in, out);
    return QString::fromLatin1(encoded);
}

QString Base64DecodeText(const QString& text)
{
    QByteArray input = text.toUtf8();
    QBuffer in(&input);
    QByteArray decoded;
    QBuffer out(&decoded);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    Base64DecodeStream(in, out);
    // A leading U+FEFF is part of the encoded text, not a byte-order mark to drop.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8.decode(decoded);
}

// Breaks the line after 76 characters, which is 19 groups or 57 bytes. The break comes as soon as
// the line is full, so 57 bytes end with CR LF; a padded last group adds none.
void Base64EncodeStream(QIODevice& input, QIODevice& output)
{
    QByteArray pending; // fewer than three bytes carried over from the previous piece
    int lineLength = 0;
    QByteArray out;
    auto encodeGroups = [&](bool final) {
        const auto* data = reinterpret_cast<const unsigned char*>(pending.constData());
        qsizetype at = 0;
        for (; pending.size() - at >= 3; at += 3) {
            appendBase64Group(out, data + at, 3);
            lineLength += 4;
            if (lineLength == kBase64LineLength) {
                out.append("\r\n");
                lineLength = 0;
            }
        }
        // Padding may stand only at the very end, so one or two left-over bytes wait for the final
        // call.
        if (final && at < pending.size()) {
            appendBase64Group(out, data + at, int(pending.size() - at));
            at = pending.size();
        }
        // Keeps the unfinished group for the next piece, which a short read can leave behind.
        pending.remove(0, at);
        output.write(out);
        out.clear();
    };
    while (true) {
        const QByteArray piece = input.read(kBase64EncodePiece);
        if (piece.isEmpty())
            break;
        pending += piece;
        encodeGroups(false);
    }
    encodeGroups(true);
}

// Collects six bits a character and writes a byte once eight are there. The bit store outlives the
// pieces, so a group may be split between two reads. Bits left at the end, fewer than eight, are
// dropped.
void Base64DecodeStream(QIODevice& input, QIODevice& output)
{
    quint32 bits = 0;
    int bitCount = 0;
    QByteArray out;
    while (true) {
        const QByteArray piece = input.read(kBase64DecodePiece);
        if (piece.isEmpty())
            break;
        for (const char ch : piece) {
            const int value = base64Value(ch);
            // Skips line breaks and padding along with anything else outside the alphabet.
            if (value < 0)
                continue;
            bits = (bits << 6) | quint32(value);
            bitCount += 6;
            if (bitCount >= 8) {
                bitCount -= 8;
                // For "TQ==" the store holds 1232 in 12 bits; shifted by 4 it gives 77, the byte
                // 4D. The mask cuts off older bits that were already written.
                out.append(char((bits >> bitCount) & 0xFF));
            }
        }
        output.write(out);
        out.clear();
    }
}

FileVersion GetFileVersionNumbers()
{
    return FileVersion{KANDIL_VERSION_MAJOR, KANDIL_VERSION_MINOR, KANDIL_VERSION_RELEASE, KANDIL_VERSION_BUILD};
}

QString GetVersionText()
{
    const FileVersion version = GetFileVersionNumbers();
    return QString::number(version.major) + u'.' + QString::number(version.minor);
}

QString GetAppFolder()
{
    return ensureTrailingSeparator(QCoreApplication::applicationDirPath());
}

// Trims everything up to U+0020, control characters included, but not the no-break space U+00A0.
// The result points into the caller's text, which must outlive it.
QStringView TrimBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && text[first].unicode() <= 32)
        ++first;
    while (end > first && text[end - 1].unicode() <= 32)
        --end;
    return text.sliced(first, end - first);
}

QString TrimBlanks(const QString& text)
{
    const QStringView trimmed = TrimBlanks(QStringView(text));
    // An untouched text is returned as it is and shares its data; a new string is made only when
    // something was cut.
    return trimmed.size() == text.size() ? text : trimmed.toString();
}
