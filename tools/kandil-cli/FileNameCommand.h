#pragma once

#include <QStringList>

// kandil-cli file-name: prints the path under which the bulk download would store the document that
// an answer with the given Content-Disposition header line brings for the given list row.
namespace FileNameCommand {

inline constexpr char name[] = "file-name";
inline constexpr char synopsis[] = "file-name --header LINE --period P --name N --tax-no V --folder F";

// The arguments after the command's name. Returns the process's exit code: 0 with the path printed,
// 1 when bulk mode would store nothing, 2 for bad arguments.
int run(const QStringList& arguments);

} // namespace FileNameCommand
