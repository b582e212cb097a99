#include "ExdbCommand.h"
#include "FileNameCommand.h"
#include "ListCommands.h"
#include "UpdateCommands.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <iterator>

namespace {

// One line a command: its name, the synopsis shown in the usage text, and the routine that takes
// the arguments after the name and returns the exit code.
struct Command
{
    const char* name;
    const char* synopsis;
    int (*run)(const QStringList& arguments);
};

const Command kCommands[] = {
    {FileNameCommand::name, FileNameCommand::synopsis, FileNameCommand::run},
    {ExdbCommand::name, ExdbCommand::synopsis, ExdbCommand::run},
    {UpdateCommands::name, UpdateCommands::synopsis, UpdateCommands::run},
    {ListCommands::listRowsName, ListCommands::listRowsSynopsis, ListCommands::runListRows},
    {ListCommands::parseRowName, ListCommands::parseRowSynopsis, ListCommands::runParseRow},
};

int usage()
{
    std::fputs("usage: kandil-cli <command> [arguments]\ncommands:\n", stderr);
    for (const Command& command : kCommands)
        std::fprintf(stderr, "  kandil-cli %s\n", command.synopsis);
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments.isEmpty())
        return usage();
    const QString commandName = arguments.takeFirst();
    for (const Command& command : kCommands) {
        if (commandName == QLatin1String(command.name))
            return command.run(arguments);
    }
    std::fprintf(stderr, "kandil-cli: unknown command \"%s\"\n", commandName.toUtf8().constData());
    return usage();
}
