// Response header lines to a stored document's path: the Content-Disposition line, the server's file
// name and the systematic name. The path always names one file directly inside the storage folder
// (inside its year folder when the folder holds "$YIL").

#include "ContentDisposition.h"
#include "DocumentFileName.h"
#include "FuzzInput.h"

#include <QStringList>

namespace {

bool isSeparator(QChar ch)
{
    return ch == u'/' || ch == u'\\';
}

// The components of the path after the folder: one file name, or a year folder and a file name. A
// row without a year leaves the year folder empty: the file then lands in the folder itself.
void checkInside(const QString& path, const QString& folder, int components)
{
    FUZZ_ASSERT(path.startsWith(folder), "path leaves the storage folder");
    const QString rest = path.mid(folder.size());
    QStringList parts;
    QString part;
    for (const QChar ch : rest) {
        if (isSeparator(ch)) {
            parts << part;
            part.clear();
        } else {
            part += ch;
        }
    }
    parts << part;
    FUZZ_ASSERT(parts.size() == components, "path has another number of components");
    FUZZ_ASSERT(!parts.last().isEmpty(), "no file name");
    for (const QString& p : parts) {
        FUZZ_ASSERT(p != u"." && p != u"..", ". or .. component");
        FUZZ_ASSERT(!p.contains(u':'), "drive or stream in a component");
        FUZZ_ASSERT(p.toUtf8().size() <= 255, "component too long for a file system");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = FuzzText(data, size);
    // The first line's fields are the row; the rest are the answer's header lines.
    const QStringList lines = text.split(u'\n');
    const QStringList fields = lines.first().split(u'|');
    const DocumentRowFields row{fields.value(0), fields.value(1), fields.value(2)};
    const QString name = ServerFileName(FindContentDispositionLine(lines.mid(1)));
    if (name.isEmpty())
        return 0;
    checkInside(BuildBulkFilePath(QStringLiteral("/v/"), name, row), QStringLiteral("/v/"), 1);
    checkInside(BuildBulkFilePath(QStringLiteral("/v/$YIL/"), name, row), QStringLiteral("/v/"), 2);
    return 0;
}
