#pragma once

#include <QString>
#include <QStringList>

// The portal names a document in the "Content-disposition" header of its answer.

// The whole "Content-disposition" line among an answer's raw header lines, whatever its letter case
// and position; empty when the answer has none.
QString FindContentDispositionLine(const QStringList& rawHeaderLines);

// The server's file name F: everything after the first "filename=" of the header line up to the end
// of the line, taken unchanged (later parameters included); a quoted name is the text inside its
// quotes, backslash escapes undone, and nothing after them. Then reduced to its last name component
// so that it cannot lead out of the folder it is stored in. Empty without "filename=".
QString ServerFileName(const QString& contentDispositionLine);
