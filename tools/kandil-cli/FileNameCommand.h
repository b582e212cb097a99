#pragma once

#include <QStringList>

// kandil-cli file-name: prints the path under which the bulk download would store the document that
// an answer with the given Content-Disposition header line brings for the given list row.
namespace FileNameCommand {

inline constexpr char name[] = "file-name";
inline constexpr char synopsis[] = "file-name --header LINE --period P --name N --tax-no V --folder F";
inline constexpr char description[] = "Prints the path under which the bulk download would store the document\n"
                                      "that an answer with the given Content-Disposition header line brings for\n"
                                      "a list row.\n"
                                      "\n"
                                      "options:\n"
                                      "  --header LINE  the answer's Content-Disposition header line\n"
                                      "  --period P     the row's period, such as 01/2017-01/2017\n"
                                      "  --name N       the row's taxpayer name\n"
                                      "  --tax-no V     the row's tax number\n"
                                      "  --folder F     the storage folder; a $YIL step stands for the year\n"
                                      "\n"
                                      "exit status: 0 the path is printed; 1 bulk mode would store nothing;\n"
                                      "2 bad arguments.\n";

// The arguments after the command's name. Returns the process's exit code: 0 with the path printed,
// 1 when bulk mode would store nothing, 2 for bad arguments.
int run(const QStringList& arguments);

} // namespace FileNameCommand
