#pragma once

#include <QStringList>

// kandil-cli list-rows and parse-row: read a saved list page text (such as a debug dump of a load)
// the way the list load reads the accumulated pages.
namespace ListCommands {

inline constexpr char listRowsName[] = "list-rows";
inline constexpr char listRowsSynopsis[] = "list-rows --kind KIND FILE";
inline constexpr char listRowsDescription[] =
    "Reads a saved list page text (such as a debug dump of a list load) the\n"
    "way the list load reads the pages it collected, and prints the rows as\n"
    "the list export renders them (UTF-8, tab-separated).\n"
    "\n"
    "  --kind KIND    the page's layout: package-contents, declaration-list,\n"
    "                 package-archive or archive-list\n"
    "\n"
    "exit status: 0 done; 2 bad arguments or an unreadable file.\n";
inline constexpr char parseRowName[] = "parse-row";
inline constexpr char parseRowSynopsis[] = "parse-row --kind KIND FILE ID";
inline constexpr char parseRowDescription[] =
    "Parses the row with the identifier ID of a saved list page text and\n"
    "prints \"true\" or \"false\" and then the six cells the parser reads, one\n"
    "a line: name, status, type, period, tax number and tax office.\n"
    "\n"
    "  --kind KIND    the page's layout: package-contents, declaration-list,\n"
    "                 package-archive or archive-list\n"
    "\n"
    "exit status: 0 done; 2 bad arguments or an unreadable file.\n";

// Collects the row identifiers, parses and filters the rows as the load does and prints the rows as
// the list export renders them (UTF-8). Exit codes: 0 done, 2 bad arguments or an unreadable file.
int runListRows(const QStringList& arguments);

// Prints "true" or "false" and then the six cells the parser reads, one a line. Exit codes as above.
int runParseRow(const QStringList& arguments);

} // namespace ListCommands
