#include "CliOutput.h"
#include "ExdbCommand.h"
#include "FileNameCommand.h"
#include "KandilVersion.h"
#include "ListCommands.h"
#include "UpdateCommands.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// The output is UTF-8 with LF line ends on every system, byte for byte what the Linux tool writes, so
// that scripts read it alike; Windows' C library would otherwise turn each LF into CR LF.
void writeBytesAsGiven()
{
#ifdef Q_OS_WIN
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

// One line a command: its name, the synopsis shown in the usage text, its help and the routine that
// takes the arguments after the name and returns the exit code. The help texts are the source of the
// manual page, which the build makes from them.
struct Command
{
    const char* name;
    const char* synopsis;
    const char* description;
    int (*run)(const QStringList& arguments);
};

const Command kCommands[] = {
    {FileNameCommand::name, FileNameCommand::synopsis, FileNameCommand::description, FileNameCommand::run},
    {ExdbCommand::name, ExdbCommand::synopsis, ExdbCommand::description, ExdbCommand::run},
    {UpdateCommands::name, UpdateCommands::synopsis, UpdateCommands::description, UpdateCommands::run},
    {ListCommands::listRowsName, ListCommands::listRowsSynopsis, ListCommands::listRowsDescription,
     ListCommands::runListRows},
    {ListCommands::parseRowName, ListCommands::parseRowSynopsis, ListCommands::parseRowDescription,
     ListCommands::runParseRow},
};

void printUsage(FILE* stream)
{
    std::fputs("usage: kandil-cli COMMAND [ARGUMENTS]\n"
               "       kandil-cli COMMAND --help\n"
               "       kandil-cli --help | --version\n"
               "\n"
               "Kandil's command-line tool: reads and edits settings files, reads saved\n"
               "list pages, previews the names of downloaded documents and signs update\n"
               "files.\n"
               "\n"
               "commands:\n",
               stream);
    for (const Command& command : kCommands)
        std::fprintf(stream, "  kandil-cli %s\n", command.synopsis);
}

bool isHelp(const QString& argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    writeBytesAsGiven();
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments.isEmpty()) {
        printUsage(stderr);
        return 2;
    }
    const QString commandName = arguments.takeFirst();
    if (isHelp(commandName)) {
        printUsage(stdout);
        return 0;
    }
    if (commandName == QLatin1String("--version")) {
        std::printf("kandil-cli %s\n", KANDIL_VERSION_TEXT);
        return 0;
    }
    for (const Command& command : kCommands) {
        if (commandName != QLatin1String(command.name))
            continue;
        if (arguments.size() == 1 && isHelp(arguments.constFirst())) {
            std::printf("usage: kandil-cli %s\n\n%s", command.synopsis, command.description);
            return 0;
        }
        return command.run(arguments);
    }
    WriteText(stderr, QStringLiteral("kandil-cli: unknown command \"") + commandName + QStringLiteral("\"\n"));
    printUsage(stderr);
    return 2;
}
