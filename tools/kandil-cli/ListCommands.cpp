#include "ListCommands.h"

#include "AnsiCodePage.h"
#include "AppState.h"
#include "CliOutput.h"
#include "DeclarationRows.h"
#include "ListExportText.h"
#include "ListParser.h"
#include "RowIds.h"

#include <QCommandLineParser>
#include <QFile>
#include <QStringDecoder>
#include <cstdio>
#include <optional>

namespace {

int badArguments(const char* command, const char* synopsis, const QString& reason)
{
    WriteText(stderr, QStringLiteral("kandil-cli %1: %2\nusage: kandil-cli %3\n")
                          .arg(QLatin1String(command), reason, QLatin1String(synopsis)));
    return 2;
}

std::optional<ListPageKind> kindNamed(const QString& name)
{
    if (name == QLatin1String("package-contents"))
        return ListPageKind::PackageContents;
    if (name == QLatin1String("declaration-list"))
        return ListPageKind::DeclarationList;
    if (name == QLatin1String("package-archive"))
        return ListPageKind::PackageArchive;
    if (name == QLatin1String("archive-list"))
        return ListPageKind::ArchiveList;
    return std::nullopt;
}

// A saved page text: UTF-8 (with or without its mark) or UTF-16 with its mark; a file that is not
// valid UTF-8 is read in the ANSI code page, as the load's debug dumps are written.
QString decodePageText(const QByteArray& bytes)
{
    // Matches only when the data starts with a byte order mark: FF FE 41 00 is read as UTF-16 and
    // gives "A". Unmarked text goes on to the UTF-8 attempt below.
    if (const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    // decode() converts only when its result becomes a QString, so the type must be spelled out
    // here; with auto, hasError() would be asked before anything was decoded. A lone byte FD, the
    // dotless i of windows-1254, is an error in UTF-8 and leads to the ANSI reading.
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? AnsiCodePage::toUnicode(bytes) : text;
}

// rest holds what follows the file name: nothing for list-rows, the row identifier for parse-row.
struct Request
{
    ListPageKind kind = ListPageKind::None;
    QString text;
    QStringList rest;
};

// "--kind KIND FILE" followed by `extra` more arguments; the error text when they do not fit.
std::optional<Request> readRequest(const QStringList& arguments, const char* command, int extra, QString& error)
{
    const QCommandLineOption kindOption(QStringLiteral("kind"), QString(), QStringLiteral("KIND"));
    QCommandLineParser parser;
    parser.addOption(kindOption);
    if (!parser.parse(QStringList{QLatin1String(command)} + arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    if (!parser.isSet(kindOption) || parser.values(kindOption).size() > 1) {
        error = QStringLiteral("give --kind once");
        return std::nullopt;
    }
    const std::optional<ListPageKind> kind = kindNamed(parser.value(kindOption));
    if (!kind) {
        error = QStringLiteral("unknown kind \"%1\"").arg(parser.value(kindOption));
        return std::nullopt;
    }
    const QStringList positional = parser.positionalArguments();
    // The count must match exactly: 1 for list-rows, 2 for parse-row. runParseRow relies on this
    // when it takes rest.first() unchecked.
    if (positional.size() != 1 + extra) {
        error =
            QStringLiteral("expected %1 argument(s) after the options, got %2").arg(1 + extra).arg(positional.size());
        return std::nullopt;
    }
    QFile file(positional.first());
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read \"%1\": %2").arg(positional.first(), file.errorString());
        return std::nullopt;
    }
    return Request{*kind, decodePageText(file.readAll()), positional.mid(1)};
}

} // namespace

namespace ListCommands {

int runListRows(const QStringList& arguments)
{
    QString error;
    const std::optional<Request> request = readRequest(arguments, listRowsName, 0, error);
    if (!request)
        return badArguments(listRowsName, listRowsSynopsis, error);
    const QStringList ids = CollectRowIds(request->kind, request->text);
    const QList<DeclarationRow> rows = BuildDeclarationRows(request->kind, request->text, ids);
    if (rows.isEmpty()) {
        // What the export says of an empty list; the text itself is empty.
        WriteText(stderr, QStringLiteral("Beyanname Listesi Boş Görünüyor.\n"));
        return 0;
    }
    WriteText(stdout, DeclarationRowsToText(rows));
    return 0;
}

int runParseRow(const QStringList& arguments)
{
    QString error;
    const std::optional<Request> request = readRequest(arguments, parseRowName, 1, error);
    if (!request)
        return badArguments(parseRowName, parseRowSynopsis, error);
    RowCells cells;
    const bool found = ParseDeclarationRow(request->kind, request->text, request->rest.first(), cells);
    WriteText(stdout, QStringList{found ? QStringLiteral("true") : QStringLiteral("false"), cells.AdSoyadUnvan,
                                  cells.Durumu, cells.Turu, cells.Donemi, cells.VergiNo, cells.VergiDairesi}
                              .join(u'\n') +
                          u'\n');
    return 0;
}

} // namespace ListCommands
