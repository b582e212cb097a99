#include "DocumentFileName.h"

#include "ExLib.h"

#include <QDir>

namespace {

const QString kUnderscore = QStringLiteral("_");

// Most file systems allow 255 bytes a name; UTF-8 bytes are never fewer than UTF-16 units, so this
// bound holds on Windows as well.
constexpr qsizetype kMaxFileNameBytes = 255;
// A longer tail after the last dot is not an extension worth keeping when a name must be cut.
constexpr qsizetype kMaxKeptExtension = 16;

QString replaced(QString text, const QString& before, const QString& after)
{
    return text.replace(before, after, Qt::CaseInsensitive);
}

bool isPathSeparator(QChar ch)
{
    return ch == u'/' || ch == u'\\';
}

// The row's texts come from the portal's page: characters that would make a folder of a name, name a
// drive or stream, or cannot stand in a name at all (on Windows: < > " | *) become "_". The same on
// every system, so that a file has one name wherever it was downloaded.
QString withoutPathCharacters(QString text)
{
    static const QString refusedOnWindows = QStringLiteral("<>\"|*");
    for (QChar& ch : text) {
        if (isPathSeparator(ch) || ch == u':' || ch.unicode() < 0x20 || ch.unicode() == 0x7F ||
            refusedOnWindows.contains(ch))
            ch = u'_';
    }
    return text;
}

// A name Windows would take for a device gets a "_" in front.
QString withoutDeviceName(const QString& name)
{
    return IsWindowsDeviceName(name) ? u'_' + name : name;
}

// Windows drops dots and spaces at the end of a name, so the file would be stored under another name
// than the one written down: they become "_".
QString withoutTrailingDotsAndSpaces(QString name)
{
    for (qsizetype i = name.size(); i > 0 && (name.at(i - 1) == u'.' || name.at(i - 1) == u' '); --i)
        name[i - 1] = u'_';
    return name;
}

// How many UTF-16 units of the text, from its start, fit into the byte budget as UTF-8, never
// splitting a surrogate pair. Stops at the first code point that does not fit, so the work is bounded
// by the budget, not by the text's length.
qsizetype unitsFittingUtf8Bytes(QStringView text, qsizetype budget)
{
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const qsizetype bytes = text.mid(end, units).toUtf8().size();
        if (used + bytes > budget)
            break;
        used += bytes;
        end += units;
    }
    return end;
}

// The year becomes a folder name: one component, never "." or "..", short enough for a file system,
// and a name Windows keeps as it is.
QString safeYearFolderName(const QString& year)
{
    QString name = withoutDeviceName(withoutPathCharacters(year).remove(u'?'));
    // A folder name the file system would refuse for its length is cut, as a file name is.
    name.truncate(unitsFittingUtf8Bytes(name, kMaxFileNameBytes));
    return withoutTrailingDotsAndSpaces(name);
}

QString withTrailingSeparator(const QString& folder)
{
    if (folder.isEmpty() || isPathSeparator(folder.back()))
        return folder;
    return folder + QDir::separator();
}

// Cuts a name that the file system would refuse for its length, keeping a short extension.
QString fittedFileName(const QString& name)
{
    if (name.toUtf8().size() <= kMaxFileNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool keepExtension = dot >= 0 && name.size() - dot <= kMaxKeptExtension;
    const QString extension = keepExtension ? name.mid(dot) : QString();
    const QStringView stem = keepExtension ? QStringView(name).left(dot) : QStringView(name);
    const qsizetype kept = unitsFittingUtf8Bytes(stem, kMaxFileNameBytes - extension.toUtf8().size());
    return name.left(kept) + extension;
}

} // namespace

DocumentNamePieces BuildDocumentNamePieces(const QString& serverFileName, const DocumentRowFields& row)
{
    const QString& f = serverFileName;
    DocumentNamePieces pieces;
    pieces.A = GetField(kUnderscore, f, 0);
    pieces.B = GetField(kUnderscore, f, 2);
    pieces.K = GetField(QStringLiteral("."), GetField(kUnderscore, f, 5), 0);
    pieces.K = replaced(pieces.K, QStringLiteral("BYN"), QStringLiteral("Beyanname"));
    pieces.K = replaced(pieces.K, QStringLiteral("THK"), QStringLiteral("Tahakkuk"));
    pieces.E = GetField(QStringLiteral("."), f, 2);
    pieces.P = replaced(replaced(row.Donemi, QStringLiteral("-"), kUnderscore), QStringLiteral("/"), kUnderscore);
    pieces.Y = GetField(kUnderscore, pieces.P, 1);
    pieces.N = KeepLettersDigits(row.AdSoyadUnvan, kUnderscore).left(15);
    pieces.N = replaced(pieces.N, QStringLiteral("__"), kUnderscore);
    pieces.V = row.VergiNo;
    return pieces;
}

QString BuildDocumentFileName(const DocumentNamePieces& p)
{
    return p.B + u'_' + p.P + u'_' + p.N + u'_' + p.V + u'_' + p.A + u'_' + p.K + u'.' + p.E;
}

QString BuildBulkFilePath(const QString& storageFolder, const QString& serverFileName, const DocumentRowFields& row)
{
    const DocumentNamePieces pieces = BuildDocumentNamePieces(serverFileName, row);
    // The file name holds no separator and the folder ends with one, so the replacements below, made
    // on the whole path, can neither join the two nor carry the name out of the folder.
    QString path = withTrailingSeparator(storageFolder) + withoutPathCharacters(BuildDocumentFileName(pieces));
    path = replaced(path, QStringLiteral("$YIL"), safeYearFolderName(pieces.Y));
    path.remove(u'?');
    path = replaced(path, QStringLiteral("___"), QStringLiteral("__"));
    path = replaced(path, QStringLiteral("__"), kUnderscore);

    qsizetype nameStart = path.size();
    while (nameStart > 0 && !isPathSeparator(path.at(nameStart - 1)))
        --nameStart;
    return path.left(nameStart) + withoutTrailingDotsAndSpaces(fittedFileName(withoutDeviceName(path.mid(nameStart))));
}
