// Reads and writes per second on a settings file of 1,000 records, with encryption on and off.
// Prints figures only; nothing here passes or fails.

#include "ExDB.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const int kRecords = 1000;
const int kReads = 300;
const int kWrites = 100;

// The index is padded to four digits, so 7 gives Edit_Anahtar0007 and all of the 1,000 keys have
// the same length.
QByteArray keyName(int index)
{
    return "Edit_Anahtar" + QByteArray::number(index).rightJustified(4, '0');
}

// 300 reads in 150,000,000 ns give 300 * 1e9 / 150,000,000 = 2,000 a second. A zero time gives 0
// instead of a division by zero.
double perSecond(int count, qint64 nanoseconds)
{
    return nanoseconds > 0 ? count * 1e9 / double(nanoseconds) : 0.0;
}

void run(const QString& folder, bool encryption)
{
    // Each mode has its own file, so the second run also fills from empty and does not meet the
    // first run's records.
    const QString path = folder + (encryption ? QStringLiteral("/on.exdb") : QStringLiteral("/off.exdb"));
    TExDB db(path, "Rq9#Vb2!Xm&Kz7$", encryption, false);
    // The fixed seed gives both modes the same sequence of keys, which keeps their figures
    // comparable. A key may be drawn more than once.
    QRandomGenerator random(1254);

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRecords; ++i)
        db.WriteKey("Ayarlar", keyName(i), "deger-" + QByteArray::number(i) + "-0123456789");
    const qint64 fill = timer.nsecsElapsed();

    timer.restart();
    for (int i = 0; i < kReads; ++i)
        db.ReadKey("Ayarlar", keyName(random.bounded(kRecords)));
    const qint64 reads = timer.nsecsElapsed();

    timer.restart();
    // The drawn index stays below kRecords, so each write replaces a key the filling made and adds
    // no new one.
    for (int i = 0; i < kWrites; ++i)
        db.WriteKey("Ayarlar", keyName(random.bounded(kRecords)), "yeni-" + QByteArray::number(i));
    const qint64 writes = timer.nsecsElapsed();

    timer.restart();
    const qsizetype keys = db.GetTableKeys("Ayarlar").size();
    const qint64 listing = timer.nsecsElapsed();

    // The size is taken after the replacements, so it is not the size right after filling.
    std::printf("encryption %-3s  %d records, %lld bytes\n", encryption ? "on" : "off", kRecords,
                static_cast<long long>(QFileInfo(path).size()));
    std::printf("  ReadKey        %10.1f reads/s   (%d random keys)\n", perSecond(kReads, reads), kReads);
    std::printf("  WriteKey       %10.1f writes/s  (%d random keys replaced)\n", perSecond(kWrites, writes), kWrites);
    std::printf("  filling        %10.1f writes/s  (file growing from empty)\n", perSecond(kRecords, fill));
    std::printf("  GetTableKeys   %10.1f ms        (%lld keys)\n", listing / 1e6, static_cast<long long>(keys));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    run(folder.path(), true);
    run(folder.path(), false);
    return 0;
}
