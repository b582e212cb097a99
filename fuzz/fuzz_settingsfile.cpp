// The settings-file reader on any bytes, with and without compression: every operation either reads
// or fails with AppError, never with a crash or an unbounded allocation.

#include "AppError.h"
#include "ExDB.h"
#include "FuzzInput.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kandil.exdb"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(FuzzBytes(data, size));
    }
    for (const bool compression : {false, true}) {
        TExDB db(path, "Rq9#Vb2!Xm&Kz7$", true, compression);
        // Every operation may fail with AppError on a damaged file; nothing else may happen.
        try {
            db.ReadKey("Ayarlar", "Edit_eBeyannameSifre");
        } catch (const AppError&) {
        }
        try {
            db.GetTables();
        } catch (const AppError&) {
        }
        try {
            db.GetTableKeys("Ayarlar");
        } catch (const AppError&) {
        }
    }
    return 0;
}
