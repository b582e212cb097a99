#include "FileNameCommand.h"

#include "CliOutput.h"
#include "ContentDisposition.h"
#include "DocumentFileName.h"

#include <QCommandLineParser>
#include <cstdio>

namespace {

void printLine(FILE* stream, const QString& text)
{
    WriteText(stream, text + u'\n');
}

int badArguments(const QString& reason)
{
    printLine(stderr, QStringLiteral("kandil-cli file-name: ") + reason);
    printLine(stderr, QStringLiteral("usage: kandil-cli ") + QLatin1String(FileNameCommand::synopsis));
    return 2;
}

} // namespace

namespace FileNameCommand {

int run(const QStringList& arguments)
{
    const QCommandLineOption header(QStringLiteral("header"), QString(), QStringLiteral("LINE"));
    const QCommandLineOption period(QStringLiteral("period"), QString(), QStringLiteral("P"));
    const QCommandLineOption taxpayer(QStringLiteral("name"), QString(), QStringLiteral("N"));
    const QCommandLineOption taxNo(QStringLiteral("tax-no"), QString(), QStringLiteral("V"));
    const QCommandLineOption folder(QStringLiteral("folder"), QString(), QStringLiteral("F"));
    QCommandLineParser parser;
    parser.addOptions({header, period, taxpayer, taxNo, folder});
    // parse() skips the first item as the program's name, so the command's name is put there;
    // without it the first option would be lost. Unlike process(), it returns on an error, which
    // leaves the exit code to this routine.
    if (!parser.parse(QStringList{QLatin1String(name)} + arguments))
        return badArguments(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return badArguments(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    // Each option must occur exactly once, because value() would silently take the last of
    // several. Empty values pass here; only the folder is refused when empty.
    for (const QCommandLineOption* option : {&header, &period, &taxpayer, &taxNo, &folder}) {
        const QString optionName = option->names().first();
        if (!parser.isSet(*option))
            return badArguments(QStringLiteral("--%1 is missing").arg(optionName));
        if (parser.values(*option).size() > 1)
            return badArguments(QStringLiteral("--%1 is given more than once").arg(optionName));
    }
    if (parser.value(folder).isEmpty())
        return badArguments(QStringLiteral("--folder is empty"));

    const QString headerLine = FindContentDispositionLine({parser.value(header)});
    if (headerLine.isEmpty()) {
        printLine(stderr, QStringLiteral("kandil-cli file-name: not a Content-Disposition header line; bulk mode "
                                         "would fetch the document again"));
        return 1;
    }
    const QString serverFileName = ServerFileName(headerLine);
    if (serverFileName.isEmpty()) {
        printLine(stderr, QStringLiteral("kandil-cli file-name: the header line names no file; bulk mode stores "
                                         "nothing"));
        return 1;
    }
    // Filled by position: name, period, tax number, which is not the order of the synopsis. All
    // three are texts, so a swap would still compile.
    const DocumentRowFields row{parser.value(taxpayer), parser.value(period), parser.value(taxNo)};
    printLine(stdout, BuildBulkFilePath(parser.value(folder), serverFileName, row));
    return 0;
}

} // namespace FileNameCommand
