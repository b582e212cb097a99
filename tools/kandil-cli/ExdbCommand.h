#pragma once

#include <QStringList>

// kandil-cli exdb: reads and edits a settings file the way Kandil does. Texts on the command line
// and in the output are UTF-8; in the file they are in the ANSI code page.
namespace ExdbCommand {

inline constexpr char name[] = "exdb";
inline constexpr char synopsis[] = "exdb [--key TEXT] [--no-encryption] [--compression] FILE COMMAND";
inline constexpr char description[] = "Reads and edits a settings file (Kandil.exdb) the way Kandil does. Texts\n"
                                      "on the command line and in the output are UTF-8; in the file they are in\n"
                                      "the ANSI code page (windows-1254). A file this command creates may be\n"
                                      "read and written by its owner alone.\n"
                                      "\n"
                                      "options:\n"
                                      "  --key TEXT         the settings-file key (default: the built-in key)\n"
                                      "  --no-encryption    the file's strings are not enciphered\n"
                                      "  --compression      the file's strings are zlib-compressed\n"
                                      "\n"
                                      "commands:\n"
                                      "  tables                 list the tables, one a line\n"
                                      "  keys TABLE             list the keys of a table, one a line\n"
                                      "  get TABLE KEY          print the value (exit 1 when the key is missing)\n"
                                      "  set TABLE KEY VALUE    store a value\n"
                                      "  delete TABLE KEY       remove a key (exit 1 when there was none)\n"
                                      "  drop TABLE             remove every key of a table (exit 1 when some\n"
                                      "                         are left)\n"
                                      "\n"
                                      "exit status: 0 done; 1 as told for get, delete and drop; 2 an error,\n"
                                      "nothing changed.\n";

// The arguments after the command's name. Exit codes: 0 done (get: found, delete: removed, drop: no
// key left), 1 get: missing, delete: nothing removed, drop: keys left; 2 error, nothing changed.
int run(const QStringList& arguments);

} // namespace ExdbCommand
