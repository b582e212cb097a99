#pragma once

#include <QStringList>

// kandil-cli list-rows and parse-row: read a saved list page text (such as a debug dump of a load)
// the way the list load reads the accumulated pages.
namespace ListCommands {

inline constexpr char listRowsName[] = "list-rows";
inline constexpr char listRowsSynopsis[] =
    "list-rows --kind package-contents|declaration-list|package-archive|archive-list FILE";
inline constexpr char parseRowName[] = "parse-row";
inline constexpr char parseRowSynopsis[] =
    "parse-row --kind package-contents|declaration-list|package-archive|archive-list FILE ID";

// Collects the row identifiers, parses and filters the rows as the load does and prints the rows as
// the list export renders them (UTF-8). Exit codes: 0 done, 2 bad arguments or an unreadable file.
int runListRows(const QStringList& arguments);

// Prints "true" or "false" and then the six cells the parser reads, one a line. Exit codes as above.
int runParseRow(const QStringList& arguments);

} // namespace ListCommands
