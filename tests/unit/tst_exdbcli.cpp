/*
 * Starts the built kandil-cli executable as a child process and checks its exit code, output,
 * error text and the bytes it leaves in the file. Each test gets a fresh temporary folder; most
 * tests fill a file there through TExDB, run the program on it, then compare bytes or read the
 * result back through TExDB. Exit code 0 means done, 1 means the key was not found, and 2 means
 * wrong usage or a file that could not be opened or parsed. The last test keeps both sides writing
 * at once, driven by the event loop of this process.
 */
#include "AnsiCodePage.h"
#include "AppError.h"
#include "ExDB.h"
#include "ExDBTestFiles.h"
#include "FileModes.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace ExDBTestFiles;

namespace {

// Key text that kandil-cli must fall back on without --key: the rows that omit the option read
// what seed wrote with this one.
const QByteArray kDefaultKey = "Rq9#Vb2!Xm&Kz7$";

QString cliPath()
{
#ifdef Q_OS_WIN
    return QStringLiteral(KANDIL_BINARY_DIR "/tools/kandil-cli/kandil-cli.exe");
#else
    return QStringLiteral(KANDIL_BINARY_DIR "/tools/kandil-cli/kandil-cli");
#endif
}

// Keys and values reach TExDB as code page bytes, while the program takes and prints Unicode text.
// A character outside the code page becomes "?".
QByteArray ansi(const QString& text)
{
    return AnsiCodePage::fromUnicode(text);
}

struct Run
{
    // Stays -1 when the program fails to start, crashes or runs past the timeout, so such a run
    // matches no expected exit code.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runCli(const QStringList& arguments)
{
    QProcess process;
    process.start(cliPath(), arguments);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

// kandil-cli exdb run as its own process against files that the library writes and reads.
class tst_ExdbCli : public QObject
{
    Q_OBJECT

private:
    // Set only between init and cleanup. Data functions run before init, so they must not call
    // file().
    std::unique_ptr<QTemporaryDir> m_dir;

    QString file() const { return m_dir->filePath(u"Kandil.exdb"_s); }

    // Puts the real path in place of FILE, which lets data rows be written before the folder
    // exists. The replacement also acts inside longer arguments, so no other argument may contain
    // FILE in capitals.
    QStringList withFile(QStringList arguments) const
    {
        arguments.replaceInStrings(u"FILE"_s, file());
        return arguments;
    }

    // The order of the writes matters: the keys and tables rows expect names in this order, and
    // the damaged file test relies on the user code coming first.
    void seed()
    {
        TExDB db(file(), kDefaultKey, true, false);
        db.WriteKey("Ayarlar", "Edit_eBeyannameKullaniciKodu", "1234567");
        db.WriteKey("Ayarlar", "Edit_eBeyannameParola", ansi(u"Şifre€"_s));
        db.WriteKey("Diger", "Bos", "");
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QFile::exists(cliPath()));
    }

    void cleanup() { m_dir.reset(); }

    void commands_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("changesFile");
        auto row = [](const char* name, const QString& arguments, int exitCode, const QString& output, bool changes) {
            // Arguments are split at each "|", so "exdb|FILE|tables" gives three of them and no
            // argument can contain that character itself.
            QTest::newRow(name) << arguments.split(u'|') << exitCode << output << changes;
        };
        row("get", u"exdb|FILE|get|Ayarlar|Edit_eBeyannameKullaniciKodu"_s, 0, u"1234567\n"_s, false);
        row("get, Turkish value in UTF-8", u"exdb|FILE|get|Ayarlar|Edit_eBeyannameParola"_s, 0, u"Şifre€\n"_s, false);
        row("get, ASCII letters fold", u"exdb|FILE|get|AYARLAR|edit_ebeyannameparola"_s, 0, u"Şifre€\n"_s, false);
        row("get, empty value", u"exdb|FILE|get|Diger|Bos"_s, 0, u"\n"_s, false);
        row("get, missing key", u"exdb|FILE|get|Ayarlar|Yok"_s, 1, QString(), false);
        // A wrong key text is not reported as an error: the entry is simply not found, which gives
        // 1 and not 2. Reading without encryption ends the same way.
        row("get, another key text", u"exdb|--key|baska|FILE|get|Ayarlar|Edit_eBeyannameParola"_s, 1, QString(), false);
        row("get, without encryption", u"exdb|--no-encryption|FILE|get|Ayarlar|Edit_eBeyannameParola"_s, 1, QString(),
            false);
        row("keys", u"exdb|FILE|keys|ayarlar"_s, 0, u"Edit_eBeyannameKullaniciKodu\nEdit_eBeyannameParola\n"_s, false);
        row("keys, missing table", u"exdb|FILE|keys|Yok"_s, 0, QString(), false);
        row("tables", u"exdb|FILE|tables"_s, 0, u"Ayarlar\nDiger\n"_s, false);
        row("set", u"exdb|FILE|set|Ayarlar|Edit_eBeyannameSifre|9999"_s, 0, QString(), true);
        row("delete", u"exdb|FILE|delete|Ayarlar|Edit_eBeyannameParola"_s, 0, QString(), true);
        row("delete, missing key", u"exdb|FILE|delete|Ayarlar|Yok"_s, 1, QString(), false);
        row("drop", u"exdb|FILE|drop|Diger"_s, 0, QString(), true);
        // Dropping a missing table succeeds and leaves the bytes alone, unlike deleting a missing
        // key, which gives 1.
        row("drop, missing table", u"exdb|FILE|drop|Yok"_s, 0, QString(), false);
        row("no file or command", u"exdb"_s, 2, QString(), false);
        row("no command", u"exdb|FILE"_s, 2, QString(), false);
        row("unknown command", u"exdb|FILE|list"_s, 2, QString(), false);
        row("too few arguments", u"exdb|FILE|get|Ayarlar"_s, 2, QString(), false);
        row("too many arguments", u"exdb|FILE|set|Ayarlar|A|1|2"_s, 2, QString(), false);
        row("unknown option", u"exdb|--fast|FILE|tables"_s, 2, QString(), false);
        row("key option without text", u"exdb|--key"_s, 2, QString(), false);
    }

    void commands()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(bool, changesFile);
        seed();
        const QByteArray before = fileBytes(file());
        const Run run = runCli(withFile(arguments));
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(QString::fromUtf8(run.out), output);
        // Error output must appear for code 2 and only then; a key that is not found is told by
        // the exit code alone.
        QCOMPARE(run.err.isEmpty(), exitCode != 2);
        QCOMPARE(fileBytes(file()) != before, changesFile);
        // Any further entry listed here, such as a leftover lock file, fails the test.
        QCOMPARE(folderEntries(m_dir->path()), QStringList{u"Kandil.exdb"_s});
    }

    void setWritesWhatKandilReads()
    {
        // There is no seed here, so set has to create the file. The leading space checks that the
        // value is not trimmed.
        QCOMPARE(
            runCli(withFile({u"exdb"_s, u"FILE"_s, u"set"_s, u"Ayarlar"_s, u"Edit_eBeyannameParola"_s, u" Şifre€ ✓"_s}))
                .exitCode,
            0);
        TExDB db(file(), kDefaultKey, true, false);
        // Set stores exactly what it is given; the check mark is missing from the code page.
        QCOMPARE(db.ReadKey("Ayarlar", "Edit_eBeyannameParola"), ansi(u" Şifre€ ?"_s));

        const QString plain = m_dir->filePath(u"plain.exdb"_s);
        // The last argument is an empty string: it must count as a given value, not as a missing
        // argument.
        QCOMPARE(runCli({u"exdb"_s, u"--no-encryption"_s, plain, u"set"_s, u"Ayarlar"_s, u"A"_s, QString()}).exitCode,
                 0);
        // Comparing exact bytes pins the layout of the file, which reading back through the same
        // library could not do.
        QCOMPARE(fileBytes(plain).toHex(), QByteArray("0607417961726c61720601411200000000"));

        const QString packed = m_dir->filePath(u"packed.exdb"_s);
        QCOMPARE(runCli({u"exdb"_s, u"--compression"_s, u"--key"_s, u"başka"_s, packed, u"set"_s, u"T"_s, u"K"_s,
                         u"değer"_s})
                     .exitCode,
                 0);
        // The key given on the command line has to be converted to the code page too, or the
        // library could not find the entry with these key bytes.
        QCOMPARE(TExDB(packed, ansi(u"başka"_s), true, true).ReadKey("T", "K"), ansi(u"değer"_s));
    }

    void damagedFile_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // This lookup ends at the first entry and never reaches the bad byte at the end. A search
        // for a missing key reads on into it and gives 2 instead of 1.
        QTest::newRow("get before the damage")
            << QStringList{u"get"_s, u"Ayarlar"_s, u"Edit_eBeyannameKullaniciKodu"_s} << 0;
        QTest::newRow("get past the damage") << QStringList{u"get"_s, u"Ayarlar"_s, u"Yok"_s} << 2;
        QTest::newRow("tables") << QStringList{u"tables"_s} << 2;
        QTest::newRow("keys") << QStringList{u"keys"_s, u"Ayarlar"_s} << 2;
        QTest::newRow("set") << QStringList{u"set"_s, u"Ayarlar"_s, u"Yeni"_s, u"1"_s} << 2;
        // The key lies before the damage, yet the change must be refused: commands that write need
        // the whole file to be readable.
        QTest::newRow("delete") << QStringList{u"delete"_s, u"Ayarlar"_s, u"Edit_eBeyannameKullaniciKodu"_s} << 2;
        QTest::newRow("drop") << QStringList{u"drop"_s, u"Ayarlar"_s} << 2;
    }

    void damagedFile()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        seed();
        // One stray byte after the last entry is the damage; everything before it stays valid.
        QVERIFY(writeBytes(file(), fileBytes(file()) + "A"));
        const QByteArray before = fileBytes(file());
        const Run run = runCli(QStringList{u"exdb"_s, file()} + arguments);
        QCOMPARE(run.exitCode, exitCode);
        if (exitCode == 2) {
            QVERIFY(run.out.isEmpty());
            QCOMPARE(QString::fromUtf8(run.err), u"kandil-cli exdb: "_s + file() + u": Invalid property value\n"_s);
        }
        QCOMPARE(fileBytes(file()), before);
    }

    void unreadableOrHeldFile()
    {
        // A folder given as the file path exists but cannot be opened as a file.
        Run run = runCli({u"exdb"_s, m_dir->path(), u"tables"_s});
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains("Cannot open file"));

        seed();
        const QByteArray before = fileBytes(file());
        // The lock has to be held for the whole run of the program, so it is released only after
        // runCli returns.
        QLockFile held(file() + u".lock"_s); // as another copy of the program holds it during an operation
        QVERIFY(held.tryLock(0));
        run = runCli(withFile({u"exdb"_s, u"FILE"_s, u"set"_s, u"Ayarlar"_s, u"A"_s, u"1"_s}));
        held.unlock();
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains("Cannot open file"));
        QCOMPARE(fileBytes(file()), before);
    }

    void missingFile()
    {
        // Commands that read or remove treat a missing file as an empty one, with the same codes
        // as for a missing key or table, and must not create it.
        QCOMPARE(runCli(withFile({u"exdb"_s, u"FILE"_s, u"get"_s, u"A"_s, u"B"_s})).exitCode, 1);
        QCOMPARE(runCli(withFile({u"exdb"_s, u"FILE"_s, u"tables"_s})).exitCode, 0);
        QCOMPARE(runCli(withFile({u"exdb"_s, u"FILE"_s, u"delete"_s, u"A"_s, u"B"_s})).exitCode, 1);
        QCOMPARE(runCli(withFile({u"exdb"_s, u"FILE"_s, u"drop"_s, u"A"_s})).exitCode, 0);
        QVERIFY(!QFile::exists(file()));
        // A new file holds credentials: its owner's alone, whatever the umask.
        const FileModes::ScopedUmask mask(022);
        QCOMPARE(runCli(withFile({u"exdb"_s, u"FILE"_s, u"set"_s, u"A"_s, u"B"_s, u"C"_s})).exitCode, 0);
        COMPARE_RIGHTS(FileModes::modeOf(file()), 0600);
        QCOMPARE(runCli(withFile({u"exdb"_s, u"FILE"_s, u"get"_s, u"A"_s, u"B"_s})).out, QByteArray("C\n"));
    }

    // This process and a loop of kandil-cli processes write the same keys at once. Every failed try
    // is the open error of a held file, and the file ends readable with a written value per key.
    void twoProcessesWritingTheSameFile()
    {
        const QList<QByteArray> keys = {"K0", "K1", "K2"};
        TExDB db(file(), kDefaultKey, true, false);
        // Every value that a read may return. The other writer's values b1 to b150 go in
        // beforehand, because they can show up in the file before this process hears that the run
        // ended.
        QSet<QByteArray> written = {"seed"};
        for (const QByteArray& key : keys)
            db.WriteKey("T", key, "seed");
        const int rounds = 150;
        for (int i = 1; i <= rounds; ++i)
            written.insert("b" + QByteArray::number(i));

        // The other writer: kandil-cli started again as soon as its last run ended, each run setting
        // one key; what its failed runs said is kept.
        QProcess other;
        // Error text joins standard output, so a single readAll returns it.
        other.setProcessChannelMode(QProcess::MergedChannels);
        int started = 0;
        QStringList theirFailures;
        const auto startNext = [&] {
            ++started;
            // The counter has already grown, so the first run sets K1 to b1, the third K0 to b3
            // and the last, 150, K0 to b150.
            other.start(cliPath(),
                        {u"exdb"_s, file(), u"set"_s, u"T"_s, u"K%1"_s.arg(started % 3), u"b%1"_s.arg(started)});
        };
        connect(&other, &QProcess::finished, this, [&](int exitCode) {
            // Read before the same QProcess is started again, so each entry holds the message of
            // one run.
            if (exitCode != 0)
                theirFailures << QString::fromUtf8(other.readAll());
            if (started < rounds)
                startNext();
        });
        startNext();
        QVERIFY(other.waitForStarted());
        const QString heldError = u"Cannot open file \""_s + QDir::toNativeSeparators(file()) + u"\". "_s;
        int ours = 0;
        // Both parts are needed: between two runs no process is running although more will follow,
        // and after the last start the counter is full while that run still works.
        const auto othersRunning = [&] { return started < rounds || other.state() != QProcess::NotRunning; };
        // The upper bound ends the loop even if the other process stops making progress.
        for (int i = 0; othersRunning() && i < 1000000; ++i) {
            const QByteArray value = "a" + QByteArray::number(i);
            const QByteArray& key = keys[i % 3];
            try {
                db.WriteKey("T", key, value);
                // Added only after WriteKey returned, so a write that reported failure but still
                // reached the file would be caught as an unknown value.
                written.insert(value);
                ++ours;
                // The other process may have replaced the value since the write, so the check is
                // for any written value, not for the one just stored.
                const QByteArray read = db.ReadKey("T", key);
                QVERIFY2(written.contains(read), read.constData());
            } catch (const AppError& error) {
                QVERIFY2(error.text().startsWith(heldError), qPrintable(error.text()));
            }
            // Delivers the finished signal, which starts the next run; without it the other writer
            // would stop after its first.
            QCoreApplication::processEvents();
        }
        QVERIFY(QTest::qWaitFor([&] { return !othersRunning(); }, 120000));
        // The program may put its own text ahead of the library's message, hence contains here and
        // startsWith above.
        for (const QString& failure : std::as_const(theirFailures))
            QVERIFY2(failure.contains(heldError), qPrintable(failure));
        // Without this the test could pass although each write of this process had met a held
        // file.
        QVERIFY(ours > 0);

        // Overwriting must neither add a key twice nor change the order K0, K1, K2.
        QCOMPARE(db.GetTableKeys("T"), keys);
        for (const QByteArray& key : keys) {
            const QByteArray value = db.ReadKey("T", key);
            QVERIFY2(written.contains(value), value.constData());
        }
        QCOMPARE(folderEntries(m_dir->path()), QStringList{u"Kandil.exdb"_s});
    }
};

QTEST_GUILESS_MAIN(tst_ExdbCli)
#include "tst_exdbcli.moc"
