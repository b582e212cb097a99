#pragma once

#include <QStringList>

// kandil-cli exdb: reads and edits a settings file the way Kandil does. Texts on the command line
// and in the output are UTF-8; in the file they are in the ANSI code page.
namespace ExdbCommand {

inline constexpr char name[] = "exdb";
inline constexpr char synopsis[] = "exdb [--key TEXT] [--no-encryption] [--compression] FILE COMMAND";

// The arguments after the command's name. Exit codes: 0 done (get: found, delete: removed, drop: no
// key left), 1 get: missing, delete: nothing removed, drop: keys left; 2 error, nothing changed.
int run(const QStringList& arguments);

} // namespace ExdbCommand
