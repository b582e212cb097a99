/*
 * Starts the built program as a child process with various arguments, marker files and program
 * folders, and checks what it reports about itself. init() gives each test row a fresh temporary
 * folder with a settings file and an empty work folder. A test then puts its own files in place
 * and calls runKandil(), which blocks until the child has ended and turns the probe file into a
 * key/value map. Whatever a test prepares has to exist before that call, since the child is gone
 * when it returns. ReadOnlyView supplies a program folder that cannot be written to and undoes its
 * mount on destruction.
 */
#include "ExLib.h"
#include "FileModes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/mount.h>

namespace {

// The program's folder seen through a read-only bind mount, as an installed program folder is
// for an ordinary user; root cannot write through it either.
class ReadOnlyView
{
public:
    // The view folder has to exist already, as mount() does not create its target. On failure
    // nothing is thrown; readOnly() stays false and the caller decides what to do.
    ReadOnlyView(const QString& folder, const QString& view) : m_view(QFile::encodeName(view))
    {
        m_mounted = ::mount(QFile::encodeName(folder).constData(), m_view.constData(), nullptr, MS_BIND, nullptr) == 0;
        // A second call is needed because Linux ignores MS_RDONLY on the call that creates a bind
        // mount. With MS_BIND in the remount, only this view becomes read-only and the original
        // folder stays writable.
        m_readOnly =
            m_mounted && ::mount(nullptr, m_view.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyView()
    {
        // MNT_DETACH takes the view out of the tree at once, even while something still uses it; a
        // plain unmount would fail as busy and leave the mount behind.
        if (m_mounted)
            ::umount2(m_view.constData(), MNT_DETACH);
    }
    bool readOnly() const { return m_readOnly; }

private:
    QByteArray m_view;
    // Kept apart from m_readOnly: when the bind succeeds but the remount is refused, the view is
    // of no use to the test yet still has to be unmounted.
    bool m_mounted = false;
    bool m_readOnly = false;
};

} // namespace

// Runs the built Kandil as a child process in a folder of its own. KANDIL_PROBE makes the first
// window report its state into a file and then close itself as the user would.
class tst_StartModes : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void normalStartAndClose();
    void markerFilesOfTheWorkingFolder_data();
    void markerFilesOfTheWorkingFolder();
    void markerInTheProgramFolderIsIgnored();
    void readOnlyProgramFolderKeepsTheDataPerUser_data();
    void readOnlyProgramFolderKeepsTheDataPerUser();
    void deleteModeRemovesTheLeftoverFile_data();
    void deleteModeRemovesTheLeftoverFile();
    void updateMode_data();
    void updateMode();

private:
    // The defaults describe a run that did not finish, so a test comparing the exit code with 0
    // fails without a separate check for a timeout.
    struct Run
    {
        int exitCode = -1;
        QProcess::ExitStatus exitStatus = QProcess::CrashExit;
        QMap<QString, QString> report;
        QString errors;
    };
    Run runKandil(const QStringList& arguments, const QString& program = QStringLiteral(KANDIL_EXECUTABLE));
    static void touch(const QString& path);

    // Replaced by init() for every test row; the assignment deletes the previous folder with all
    // its contents.
    std::unique_ptr<QTemporaryDir> m_folder;
};

// Qt Test calls this before each test function and again before each row of its data, so no
// marker, probe file or setting carries over from one row to the next.
void tst_StartModes::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("work")));
    QFile config(m_folder->filePath(QStringLiteral("Kandil.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[Portal]\nHost=127.0.0.1:1\n"); // refused at once, nothing leaves the machine
}

void tst_StartModes::touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// The child gets its settings file, probe path and XDG folders through the environment and its
// marker folder through the working directory. The result holds the exit state, the standard error
// text and the parsed probe file.
tst_StartModes::Run tst_StartModes::runKandil(const QStringList& arguments, const QString& program)
{
    const QString probe = m_folder->filePath(QStringLiteral("probe.txt"));
    QProcess kandil;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KANDIL_CONFIG"), m_folder->filePath(QStringLiteral("Kandil.ini")));
    environment.insert(QStringLiteral("KANDIL_PROBE"), probe);
    // The start modes, not the pauses: the update cycle test keeps the program's own.
    environment.insert(QStringLiteral("KANDIL_TEST_PACING"), QStringLiteral("brief"));
    // All four point into the temporary folder, so the run neither reads nor changes the data of
    // the user who runs the tests.
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        environment.insert(QLatin1String(variable), m_folder->path());
    kandil.setProcessEnvironment(environment);
    kandil.setWorkingDirectory(m_folder->filePath(QStringLiteral("work")));
    // Only standard output is thrown away. Standard error stays on its pipe and is read into
    // Run::errors after the end.
    kandil.setStandardOutputFile(QProcess::nullDevice());
    kandil.start(program, arguments);
    Run run;
    // Also false when the program could not be started at all. Either way the untouched defaults
    // go back, with exit code -1.
    if (!kandil.waitForFinished(60000)) {
        kandil.kill();
        kandil.waitForFinished();
        return run;
    }
    run.exitCode = kandil.exitCode();
    run.exitStatus = kandil.exitStatus();
    run.errors = QString::fromUtf8(kandil.readAllStandardError());
    // Without a probe file the map stays empty, and each value looked up in it is an empty string.
    QFile report(probe);
    if (report.open(QIODevice::ReadOnly)) {
        // Only the first equals sign separates: "key=a=b" gives the key "key" and the value "a=b",
        // because section() from 1 on runs to the end of the line.
        for (const QString& line : QString::fromUtf8(report.readAll()).split(u'\n', Qt::SkipEmptyParts))
            run.report.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    }
    return run;
}

void tst_StartModes::normalStartAndClose()
{
    const Run run = runKandil({});

    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.report.value(QStringLiteral("mode")), QStringLiteral("normal"));
    QCOMPARE(run.report.value(QStringLiteral("caption")), QStringLiteral("Kandil v1.4"));
    QCOMPARE(run.report.value(QStringLiteral("tabs")), QStringLiteral("E-Beyanname|Oturum Kurtar|Ayarlar|İletişim"));
    QCOMPARE(run.report.value(QStringLiteral("activeTab")), QStringLiteral("E-Beyanname"));
    // $YIL is expected literally, as the report gives the storage pattern and not a folder for a
    // certain year.
    QCOMPARE(run.report.value(QStringLiteral("storage")),
             QDir::toNativeSeparators(QFileInfo(QStringLiteral(KANDIL_EXECUTABLE)).absolutePath() +
                                      QStringLiteral("/Veri/$YIL/")));
    QCOMPARE(run.report.value(QStringLiteral("url")), QStringLiteral("https://127.0.0.1:1/index.html"));
    QCOMPARE(run.report.value(QStringLiteral("RemoteSettingsStarted")), QStringLiteral("1"));
    // Qt's own buttons speak Turkish, and the window style is applied.
    QCOMPARE(run.report.value(QStringLiteral("yesButton")), QStringLiteral("&Evet"));
    QCOMPARE(run.report.value(QStringLiteral("styled")), QStringLiteral("1"));
    QVERIFY(QFile::exists(m_folder->filePath(QStringLiteral("probe.txt.png"))));
    // On failure the whole standard error text is printed, not just the phrase searched for.
    QVERIFY2(!run.errors.contains(QStringLiteral("Release of profile")), qPrintable(run.errors));
}

// The four rows are all combinations of the two markers, which shows that each one works without
// touching the other's setting.
void tst_StartModes::markerFilesOfTheWorkingFolder_data()
{
    QTest::addColumn<bool>("debugOn");
    QTest::addColumn<bool>("webControlsOff");

    QTest::newRow("none") << false << false;
    QTest::newRow("debug.on") << true << false;
    QTest::newRow("webcontrols.off") << false << true;
    QTest::newRow("both") << true << true;
}

void tst_StartModes::markerFilesOfTheWorkingFolder()
{
    QFETCH(bool, debugOn);
    QFETCH(bool, webControlsOff);

    if (debugOn)
        touch(m_folder->filePath(QStringLiteral("work/debug.on")));
    if (webControlsOff)
        touch(m_folder->filePath(QStringLiteral("work/webcontrols.off")));
    const Run run = runKandil({});

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.report.value(QStringLiteral("DebugMode")), debugOn ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(run.report.value(QStringLiteral("WebControlsOn")),
             webControlsOff ? QStringLiteral("0") : QStringLiteral("1"));
    // Compares in both directions: the download tab has to be there with debug.on and has to be
    // absent without it.
    QCOMPARE(run.report.value(QStringLiteral("tabs")).contains(QStringLiteral("E-Beyanname [Download]")), debugOn);
}

void tst_StartModes::readOnlyProgramFolderKeepsTheDataPerUser_data()
{
    QTest::addColumn<int>("before");   // the rights of an existing data folder; -1: missing
    QTest::addColumn<int>("expected"); // its rights after the start

    // It holds the settings file and the documents: made for this user alone, whatever the umask.
    QTest::newRow("first start") << -1 << 0700;
    QTest::newRow("existing folder keeps its rights") << 0755 << 0755;
}

void tst_StartModes::readOnlyProgramFolderKeepsTheDataPerUser()
{
    QFETCH(int, before);
    QFETCH(int, expected);

    const QString view = m_folder->filePath(QStringLiteral("opt"));
    QVERIFY(QDir().mkpath(view));
    // A named object, so that the mount lasts for the whole run. It is undone on leaving the
    // function, before m_folder is deleted.
    const ReadOnlyView mount(QFileInfo(QStringLiteral(KANDIL_EXECUTABLE)).absolutePath(), view);
    if (!mount.readOnly())
        QSKIP("a read-only bind mount needs root rights");
    // XDG_DATA_HOME is the test's folder.
    const QString dataFolder = m_folder->filePath(QStringLiteral("Kandil"));
    // The rights are set explicitly because those from mkpath() depend on the umask of whoever
    // runs the tests.
    if (before >= 0) {
        QVERIFY(QDir().mkpath(dataFolder));
        QVERIFY(FileModes::setMode(dataFolder, before));
    }
    // The child inherits this umask. A folder created with the usual 0777 would come out as 0777 &
    // ~022 = 0755, so the 0700 expected on a first start can only come from the program setting it
    // itself.
    const FileModes::ScopedUmask mask(022);
    const Run run = runKandil({}, view + QStringLiteral("/Kandil"));

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.report.value(QStringLiteral("storage")), dataFolder + QStringLiteral("/Veri/$YIL/"));
    QCOMPARE(FileModes::modeOf(dataFolder), expected);
}

// The working directory is still the empty work folder, so both settings have to keep their
// defaults although the markers lie next to the executable.
void tst_StartModes::markerInTheProgramFolderIsIgnored()
{
    // A copy of the program in its own folder, with both markers beside it.
    const QString programFolder = m_folder->filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(programFolder));
    const QString program = programFolder + QStringLiteral("/Kandil");
    // QFile::copy() takes the permissions along, so the copy can be executed. Using a copy also
    // keeps the markers out of the build folder.
    QVERIFY(QFile::copy(QStringLiteral(KANDIL_EXECUTABLE), program));
    touch(programFolder + QStringLiteral("/debug.on"));
    touch(programFolder + QStringLiteral("/webcontrols.off"));

    const Run run = runKandil({}, program);

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.report.value(QStringLiteral("DebugMode")), QStringLiteral("0"));
    QCOMPARE(run.report.value(QStringLiteral("WebControlsOn")), QStringLiteral("1"));
    QCOMPARE(run.report.value(QStringLiteral("storage")),
             QDir::toNativeSeparators(programFolder + QStringLiteral("/Veri/$YIL/")));
}

void tst_StartModes::deleteModeRemovesTheLeftoverFile_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("fileName"); // created before the start; empty: no file
    QTest::addColumn<bool>("passPath");

    QTest::newRow("existing file") << QStringLiteral("-delete") << QStringLiteral("leftover.exe") << true;
    QTest::newRow("capitals, name with spaces and Turkish letters")
        << QStringLiteral("-DELETE") << QStringLiteral("güncelleme kopyası.exe") << true;
    QTest::newRow("missing file") << QStringLiteral("-delete") << QString() << true;
    QTest::newRow("no second argument") << QStringLiteral("-delete") << QStringLiteral("kept.exe") << false;
}

void tst_StartModes::deleteModeRemovesTheLeftoverFile()
{
    QFETCH(QString, flag);
    QFETCH(QString, fileName);
    QFETCH(bool, passPath);

    // The row without a file still needs a path to pass, so it names one that was never created.
    const QString path = m_folder->filePath(fileName.isEmpty() ? QStringLiteral("absent.exe") : fileName);
    if (!fileName.isEmpty())
        touch(path);
    QStringList arguments{flag};
    // Line breaks are removed from the encoded path, which makes it one unbroken argument even for
    // names with spaces or Turkish letters.
    if (passPath)
        arguments << Base64EncodeText(path).remove(u'\r').remove(u'\n');

    const Run run = runKandil(arguments);

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.report.value(QStringLiteral("mode")), QStringLiteral("normal"));
    QCOMPARE(run.report.value(QStringLiteral("caption")), QStringLiteral("Kandil v1.4"));
    // The file may survive only if it was created and its path was not passed: kept.exe gives true
    // && true and must remain, while leftover.exe gives true && false and must be gone.
    QCOMPARE(QFile::exists(path), !fileName.isEmpty() && !passPath);
}

void tst_StartModes::updateMode_data()
{
    QTest::addColumn<QString>("flag");
    QTest::newRow("lower case") << QStringLiteral("-update");
    QTest::newRow("capitals") << QStringLiteral("-UPDATE");
}

void tst_StartModes::updateMode()
{
    QFETCH(QString, flag);

    const Run run = runKandil({flag});

    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.report.value(QStringLiteral("mode")), QStringLiteral("update"));
    QCOMPARE(run.report.value(QStringLiteral("caption")), QStringLiteral("Kandil, Güncelleniyor.."));
}

// The test process opens no window itself, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(tst_StartModes)
#include "tst_startmodes.moc"
