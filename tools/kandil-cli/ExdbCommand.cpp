#include "ExdbCommand.h"

#include "AnsiCodePage.h"
#include "AppError.h"
#include "CliOutput.h"
#include "ExDB.h"
#include "InstallSettings.h"

#include <cstdio>
#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace {

struct UsageError
{
    QString text;
};

void writeErr(const QString& text)
{
    WriteText(stderr, u"kandil-cli exdb: "_s + text + u'\n');
}

// Command-line texts arrive as UTF-8 and go to the file in the ANSI code page, as Kandil's own do.
QByteArray narrow(const QString& text)
{
    return AnsiCodePage::fromUnicode(text);
}

int printList(const QList<QByteArray>& names)
{
    for (const QByteArray& name : names)
        WriteText(stdout, AnsiCodePage::toUnicode(name) + u'\n');
    return 0;
}

struct Action
{
    qsizetype argumentCount;
    std::function<int(TExDB& db, const QStringList& args)> run;
};

const std::map<QString, Action>& actions()
{
    static const std::map<QString, Action> table = {
        {u"tables"_s,
         {0,
          [](TExDB& db, const QStringList&) {
              const QList<QByteArray> tables = db.GetTables();
              if (!db.GetTables_Error().isEmpty())
                  throw AppError(db.GetTables_Error());
              return printList(tables);
          }}},
        {u"keys"_s, {1, [](TExDB& db, const QStringList& a) { return printList(db.GetTableKeys(narrow(a[0]))); }}},
        {u"get"_s,
         {2,
          [](TExDB& db, const QStringList& a) {
              const QByteArray value = db.ReadKey(narrow(a[0]), narrow(a[1]));
              if (!db.ReadKey_Exist())
                  return 1;
              WriteText(stdout, AnsiCodePage::toUnicode(value) + u'\n');
              return 0;
          }}},
        {u"set"_s,
         {3,
          [](TExDB& db, const QStringList& a) {
              db.WriteKey(narrow(a[0]), narrow(a[1]), narrow(a[2]));
              return 0;
          }}},
        {u"delete"_s,
         {2, [](TExDB& db, const QStringList& a) { return db.DeleteKey(narrow(a[0]), narrow(a[1])) ? 0 : 1; }}},
        {u"drop"_s, {1, [](TExDB& db, const QStringList& a) { return db.DeleteTable(narrow(a[0])) ? 0 : 1; }}},
    };
    return table;
}

struct Invocation
{
    QString key = InstallSettings().storeKey;
    bool encryption = true;
    bool compression = false;
    QString file;
    QString command;
    QStringList commandArguments;
};

Invocation parse(const QStringList& arguments)
{
    Invocation call;
    qsizetype at = 0;
    // Options count only before the file name; the first argument without "--" ends the loop. For
    // "--key K a.exdb get T N" it stops at index 2, leaving a.exdb as the file, get as the command
    // and T, N as its two arguments. A later value that starts with "--" is passed on as it
    // stands.
    for (; at < arguments.size() && arguments[at].startsWith(u"--"_s); ++at) {
        const QString& option = arguments[at];
        // The argument after --key is taken whatever it looks like, even another option's name. A
        // --key in last place fails this test and reaches the final branch, which picks its own
        // message for it.
        if (option == u"--key"_s && at + 1 < arguments.size())
            call.key = arguments[++at];
        else if (option == u"--no-encryption"_s)
            call.encryption = false;
        else if (option == u"--compression"_s)
            call.compression = true;
        else
            throw UsageError{option == u"--key"_s ? u"--key needs a text"_s : u"unknown option "_s + option};
    }
    if (arguments.size() - at < 2)
        throw UsageError{u"a file and a command are needed"_s};
    call.file = arguments[at];
    call.command = arguments[at + 1];
    call.commandArguments = arguments.mid(at + 2);
    const auto action = actions().find(call.command);
    if (action == actions().end())
        throw UsageError{u"unknown command "_s + call.command};
    if (call.commandArguments.size() != action->second.argumentCount)
        throw UsageError{u"wrong number of arguments for "_s + call.command};
    return call;
}

} // namespace

int ExdbCommand::run(const QStringList& arguments)
{
    Invocation call;
    try {
        call = parse(arguments);
    } catch (const UsageError& error) {
        writeErr(error.text);
        std::fprintf(stderr, "usage: kandil-cli %s\n\n%s", synopsis, description);
        return 2;
    }
    try {
        TExDB db(call.file, narrow(call.key), call.encryption, call.compression);
        // at() finds the command because parse() has already looked it up in the same table.
        return actions().at(call.command).run(db, call.commandArguments);
    } catch (const AppError& error) {
        writeErr(call.file + u": "_s + error.text());
        return 2;
    }
}
