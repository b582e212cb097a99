// Inputs from outside that once cost far more than their size: a settings value that inflates to a
// gigabyte, a document name header of 130,000 characters, and a maker's service answer of 63 MB on
// one line. Prints the time and the peak memory each costs now.

#include "AnsiCodePage.h"
#include "AppError.h"
#include "ContentDisposition.h"
#include "DemoService.h"
#include "DocumentFileName.h"
#include "ExDB.h"
#include "HttpClient.h"
#include "PeakMemory.h"
#include "TaggedString.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <time.h>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kKey = "Rq9#Vb2!Xm&Kz7$";

// Wall time from a clock that does not jump when the system time is set. The nanosecond part may
// be negative: from 1.9 s to 2.1 s it is 1 * 1000 - 800 = 200 ms.
double milliseconds(const std::function<void()>& work)
{
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    work();
    clock_gettime(CLOCK_MONOTONIC, &end);
    return (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
}

// One zlib stream of `bytes` letters, made piece by piece so that the bench itself stays small.
QByteArray compressedLetters(qint64 bytes)
{
    z_stream stream = {};
    deflateInit(&stream, 9);
    // One piece of 1 MiB is fed again and again, so a gigabyte takes 1,024 rounds of the same
    // memory.
    QByteArray piece(1 << 20, 'a');
    QByteArray out;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (qint64 left = bytes; left > 0 || stream.avail_in > 0;) {
        // New input is set only once deflate has used up the last piece. Until then the loop just
        // gives it a fresh output buffer, because resetting next_in earlier would drop input.
        if (stream.avail_in == 0) {
            const qint64 now = qMin<qint64>(left, piece.size());
            stream.next_in = reinterpret_cast<Bytef*>(piece.data());
            stream.avail_in = uInt(now);
            left -= now;
        }
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = uInt(buffer.size());
        // left is already reduced by the piece being fed, so Z_FINISH starts with the last piece
        // and not after it.
        deflate(&stream, left > 0 ? Z_NO_FLUSH : Z_FINISH);
        // avail_out is what deflate left unused, so only the filled front of the uninitialized
        // buffer is copied.
        out.append(buffer.constData(), buffer.size() - qsizetype(stream.avail_out));
    }
    // The first loop ends when the input is consumed, while deflate may still hold output.
    // Finishing is repeated until Z_STREAM_END, without which the stream would lack its end.
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = uInt(buffer.size());
        status = deflate(&stream, Z_FINISH);
        out.append(buffer.constData(), buffer.size() - qsizetype(stream.avail_out));
    }
    deflateEnd(&stream);
    return out;
}

// A settings file with one compressed, enciphered record whose value inflates to a gigabyte.
void settingsBomb(const QString& path)
{
    // This object lends its cipher, under the same key and flags that readBomb uses to open the
    // file. The records are put together by hand below.
    const TExDB db(path, kKey, true, true);
    QByteArray bytes;
    TaggedString::append(bytes, AnsiCodePage::toUnicode(db.CryptData(TExDB::CompressData("Ayarlar"))));
    TaggedString::append(bytes, AnsiCodePage::toUnicode(db.CryptData(TExDB::CompressData("A"))));
    // The value skips CompressData because compressedLetters already returns a zlib stream, so the
    // gigabyte is never held here in one piece.
    TaggedString::append(bytes, AnsiCodePage::toUnicode(db.CryptData(compressedLetters(qint64(1) << 30))));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The outcome is a label the caller passes in. A peak that could not be measured comes as -1 and
// prints as -0.0.
void line(const char* name, double ms, qint64 peak, const char* outcome)
{
    std::printf("%-44s %10.1f %10.1f  %s\n", name, ms, peak / 1048576.0, outcome);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("%-44s %10s %10s  %s\n", "input", "ms", "peak MiB", "outcome");

    const QString bomb = dir.filePath(u"Kandil.exdb"_s);
    settingsBomb(bomb);
    // The file is opened anew in each call, so the figures include opening it. The AppError is
    // swallowed so that a refusal ends the work normally and still gets measured.
    const auto readBomb = [&] {
        try {
            TExDB(bomb, kKey, true, true).ReadKey("Ayarlar", "A");
        } catch (const AppError&) {
        }
    };
    // The work runs twice, once timed in this process and once in the child that PeakMemoryBytes
    // forks, so the time does not include the fork.
    line(qPrintable(u"settings value, %1 KB file inflating to 1 GB"_s.arg(QFile(bomb).size() / 1024)),
         milliseconds(readBomb), PeakMemoryBytes(readBomb), "refused");

    const QString header =
        u"Content-Disposition: attachment; filename="_s + QString(130000, u'ş') + u"_B_C_D_E_BYN.pdf"_s;
    const DocumentRowFields row{u"ÖRNEK GIDA LTD. ŞTİ."_s, u"01/2017-01/2017"_s, u"1234567890"_s};
    const auto name = [&] { BuildBulkFilePath(u"/v/$YIL/"_s, ServerFileName(header), row); };
    line("document name from a 130,000-character header", milliseconds(name), PeakMemoryBytes(name), "named");

    DemoService service;
    service.start();
    service.setAnswer(QString(63 * 1000 * 1000, u'a'));
    const QString address = service.origin() + u"/kandil/kandil.php"_s;
    // The same answer is fetched under both limits. The 0 stands for no limit and also picks the
    // labels below, as it tests false.
    for (const qint64 limit : {qint64(1024 * 1024), qint64(0)}) {
        const auto fetch = [&] {
            // A new client for each call puts the connection's setup into both figures and carries
            // nothing over from the run before.
            HttpClient client;
            client.setMaxBodyBytes(limit);
            try {
                client.get(address);
            } catch (const AppError&) {
            }
        };
        line(limit ? "service answer of 63 MB, 1 MiB limit" : "service answer of 63 MB, no limit", milliseconds(fetch),
             PeakMemoryBytes(fetch), limit ? "refused" : "read whole");
    }
    return 0;
}
