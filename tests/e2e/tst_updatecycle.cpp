/*
 * Starts the built program as a child process in a throwaway installation and judges it from
 * outside: by exit code, files, a message log and the requests the demo service received.
 * Environment variables steer the child: they name its settings file and folders, supply answers
 * to its questions and collect its messages. Each test or data row gets a new folder and service,
 * while the signing key and the program's bytes are kept for the whole run. An update outlives the
 * process that began it, so tests poll for its traces and cleanup waits until nothing from the
 * folder is running.
 */
#include "DemoService.h"
#include "ProcessesInFolder.h"
#include "UpdateSignature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The built Kandil as child processes in a temporary installation, with the maker's service of the
// demo on loopback: the service's commands, and the whole update cycle through the "-update" copy
// and the "-delete" restart.
class tst_UpdateCycle : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<DemoService> m_service;
    // The public half goes into the installation's settings and the private half signs the files
    // on offer, so a signature by another pair has to be refused.
    UpdateSignature::KeyPair m_key;
    QByteArray m_originalProgram;

    QString path(const QString& name) const { return m_folder->filePath(name); }
    // A folder name with a blank and Turkish letters, which must survive the updater's arguments.
    QString installation(const QString& name) const { return path(u"Kurulum Şirket/"_s + name); }
    QString installed() const { return installation(u"Kandil"_s); }
    // Ends in a slash, so file names can follow it directly, as in "%1Kandil".
    QString origin() const { return m_service->origin() + u"/kandil/guncelleme/"_s; }

    // A file that cannot be opened gives the same empty result as an empty one: a missing log
    // reads as no messages, and initTestCase checks for emptiness to catch a missing program.
    static QByteArray readBytes(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // QVERIFY and QCOMPARE leave only this helper when they fail; the calling test is marked as
    // failed but runs on.
    static void writeBytes(const QString& file, const QByteArray& bytes)
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(bytes), bytes.size());
    }

    // The signature covers the destination's relative name together with the content's SHA-256, so
    // one made for surum.txt does not fit Kandil even with the right key.
    QString signatureFor(const UpdateSignature::KeyPair& key, const QString& relative, const QByteArray& content) const
    {
        return UpdateSignature::sign(key.privateKey, relative,
                                     QCryptographicHash::hash(content, QCryptographicHash::Sha256));
    }

    // Looks into the folder that TMPDIR names for the child processes, where the updater copy and
    // the downloads appear.
    QStringList temporaryFiles(const QString& pattern) const
    {
        return QDir(path(u"tmp"_s)).entryList({pattern}, QDir::Files);
    }

    // One message per line. Line breaks within a message are logged as a backslash and an r, so
    // they do not split it, and SkipEmptyParts drops the empty piece after the last newline.
    QStringList messageLog() const
    {
        return QString::fromUtf8(readBytes(path(u"messages.log"_s))).split(u'\n', Qt::SkipEmptyParts);
    }

    int serviceRequests() const { return int(m_service->receivedTargets(u"/kandil/kandil.php"_s).size()); }

    // Processes whose program lies in the test's folder: the installed copy and the updater copy,
    // which are started detached and end by themselves.
    int processesRunningHere() const { return processesRunningFrom(m_folder->path()); }

    // Starts from the test's own environment and redirects settings, temporary files and the XDG
    // folders into the test folder, keeping the user's own data out of it. Processes started by
    // the child inherit this unless it changes it.
    QProcessEnvironment environment(const QString& answers) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"KANDIL_CONFIG"_s, path(u"Kandil.ini"_s));
        environment.insert(u"TMPDIR"_s, path(u"tmp"_s));
        environment.insert(u"KANDIL_TEST_ANSWERS"_s, answers);
        environment.insert(u"KANDIL_TEST_MESSAGE_LOG"_s, path(u"messages.log"_s));
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
            environment.insert(QLatin1String(variable), path(u"xdg"_s));
        return environment;
    }

    // Runs the installed program until it ends by itself; its exit code, or -1 when it did not end.
    int runInstalled(const QString& answers, const QProcessEnvironment& extra = {})
    {
        QProcess kandil;
        QProcessEnvironment env = environment(answers);
        // Entries in extra replace those of the same name set by environment().
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        kandil.setProcessEnvironment(env);
        kandil.setWorkingDirectory(path(u"work"_s));
        kandil.setStandardOutputFile(QProcess::nullDevice());
        kandil.setStandardErrorFile(QProcess::nullDevice());
        kandil.start(installed(), {});
        // After a kill the process is waited for as well, so it has ended before the QProcess
        // object is destroyed. A crash gives -1 too, through the exit status below.
        if (!kandil.waitForFinished(60000)) {
            kandil.kill();
            kandil.waitForFinished();
            return -1;
        }
        return kandil.exitStatus() == QProcess::NormalExit ? kandil.exitCode() : -1;
    }

private slots:
    void initTestCase()
    {
        m_key = UpdateSignature::generateKeyPair();
        m_originalProgram = readBytes(QStringLiteral(KANDIL_EXECUTABLE));
        QVERIFY(!m_originalProgram.isEmpty());
    }

    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        // installation({}) is the installation folder itself, as nothing follows the slash.
        for (const QString& folder : {installation({}), path(u"tmp"_s), path(u"work"_s), path(u"xdg"_s)})
            QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(QStringLiteral(KANDIL_EXECUTABLE), installed()));
        // The installed version starts at 1.3; the updates offer 1.4, so this file shows whether a
        // replacement took place.
        writeBytes(installation(u"surum.txt"_s), "1.3");
        m_service = std::make_unique<DemoService>();
        QVERIFY(m_service->start());
        // Written after the service has started, because its host is needed here. The portal's
        // address is one that refuses connections.
        writeBytes(path(u"Kandil.ini"_s), u"[Portal]\nHost=127.0.0.1:1\n[Service]\nHost=%1\n[Update]\nPublicKey=%2\n"_s
                                              .arg(m_service->host(), m_key.publicKey)
                                              .toUtf8());
    }

    void cleanup()
    {
        // Runs after failed tests too. The folder may go only when the detached copies have ended,
        // as they run from it and work on its files.
        QTRY_COMPARE_WITH_TIMEOUT(processesRunningHere(), 0, 60000);
        m_service.reset();
        m_folder.reset();
    }

    void terminate_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("messages");

        QTest::newRow("with a message") << u"TERMINATE:Hizmet dışı\r\nEND"_s << QStringList{u"message: Hizmet dışı"_s};
        // The value 1 ends the program without a message, and the commands that follow it must not
        // disturb that.
        QTest::newRow("silent") << u"TERMINATE:1\r\nBANNER.TOP:x|1x1\r\nEND"_s << QStringList{};
    }

    void terminate()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, messages);
        m_service->setAnswer(answer);
        QCOMPARE(runInstalled(QString()), 0);
        QCOMPARE(serviceRequests(), 1);
        QCOMPARE(messageLog(), messages);
    }

    void webControlsOffSendsNoRequest()
    {
        writeBytes(path(u"work/webcontrols.off"_s), {});
        // Were the service asked in spite of the file, the program would also end with 0; the
        // probe file and the request count tell the two cases apart.
        m_service->setAnswer(u"TERMINATE:1\r\nEND"_s);
        QProcessEnvironment probe;
        probe.insert(u"KANDIL_PROBE"_s, path(u"probe.txt"_s)); // closes the window once it is shown
        QCOMPARE(runInstalled(QString(), probe), 0);
        QVERIFY(QFile::exists(path(u"probe.txt"_s)));
        QCOMPARE(serviceRequests(), 0);
    }

    void updateCycle()
    {
        // Bytes appended to the executable leave it able to start but make its content differ, so
        // the comparison below can tell the new program from the old one.
        const QByteArray newProgram = m_originalProgram + "\nkandil update test\n";
        m_service->addFile(u"/kandil/guncelleme/Kandil"_s, newProgram,
                           signatureFor(m_key, u"Kandil"_s, newProgram).toLatin1());
        m_service->addFile(u"/kandil/guncelleme/surum.txt"_s, "1.4",
                           signatureFor(m_key, u"surum.txt"_s, "1.4").toLatin1());
        // Pairs of source and destination, separated by semicolons. arg fills both %1 and leaves
        // %AppDir% and %AppExe% for the program to resolve.
        m_service->setAnswer(
            u"UPDATE:%1Kandil|%AppDir%\\%AppExe%;%1surum.txt|%AppDir%\\surum.txt\r\nEND"_s.arg(origin()));

        // Returns when the first process ends; the replacement is then still being done by the
        // updater copy.
        QCOMPARE(runInstalled(u"yes"_s), 0);
        QCOMPARE(temporaryFiles(u"*.exe"_s).size(), 1); // the updater copy, now at work
        // The restarted program asks again and is told to stop.
        m_service->setAnswer(u"TERMINATE:1\r\nEND"_s);

        // The second request comes from the restarted program, so by then the files must have been
        // replaced.
        QTRY_COMPARE_WITH_TIMEOUT(serviceRequests(), 2, 90000);
        QCOMPARE(readBytes(installed()), newProgram);
        QCOMPARE(readBytes(installation(u"surum.txt"_s)), QByteArray("1.4"));
        QVERIFY(QFileInfo(installed()).isExecutable());
        // The temporary files are checked only after the last process has ended, since clearing
        // them away is part of its work.
        QTRY_COMPARE_WITH_TIMEOUT(processesRunningHere(), 0, 60000);
        QCOMPARE(temporaryFiles(u"*"_s), QStringList{}); // updater copy, list and downloads all gone
        QCOMPARE(messageLog(), QStringList{u"question: Uygulamanın yeni sürümü mevcut, güncellemek istermisiniz?"_s});
    }

    void refusedUpdateReplacesNothing_data()
    {
        QTest::addColumn<QString>("signedFor"); // destination the program's signature names
        QTest::addColumn<bool>("otherKey");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("reason");

        QTest::newRow("signed with another key")
            << u"Kandil"_s << true << u"%AppDir%\\%AppExe%"_s << u"Dosyanın imzası doğrulanamadı: Kandil"_s;
        QTest::newRow("signature for another file")
            << u"surum.txt"_s << false << u"%AppDir%\\%AppExe%"_s << u"Dosyanın imzası doğrulanamadı: Kandil"_s;
        // Key and signed name are right in this row, so the destination alone can cause the
        // refusal.
        QTest::newRow("destination outside the installation")
            << u"Kandil"_s << false << u"%AppDir%\\..\\Kandil"_s << u"Hedef kurulum klasörünün dışında"_s;
        // An empty signedFor makes the test offer the program with an empty signature.
        QTest::newRow("unsigned") << QString() << false << u"%AppDir%\\%AppExe%"_s << u"İmza dosyası alınamadı"_s;
    }

    void refusedUpdateReplacesNothing()
    {
        QFETCH(QString, signedFor);
        QFETCH(bool, otherKey);
        QFETCH(QString, destination);
        QFETCH(QString, reason);

        // Refused files are never started, so a few bytes stand for the new program.
        const QByteArray newProgram = "kandil update test\n";
        const UpdateSignature::KeyPair signer = otherKey ? UpdateSignature::generateKeyPair() : m_key;
        // surum.txt is correctly signed and comes first in the list, yet it must stay at 1.3: one
        // refused file stops the whole update.
        m_service->addFile(u"/kandil/guncelleme/surum.txt"_s, "1.4",
                           signatureFor(m_key, u"surum.txt"_s, "1.4").toLatin1());
        m_service->addFile(u"/kandil/guncelleme/Kandil"_s, newProgram,
                           signedFor.isEmpty() ? QByteArray() : signatureFor(signer, signedFor, newProgram).toLatin1());
        // Both values are passed in one arg call, which substitutes in a single pass, so percent
        // signs within the destination are not taken for place markers.
        m_service->setAnswer(u"UPDATE:%1surum.txt|%AppDir%\\surum.txt;%1Kandil|%2\r\nEND"_s.arg(origin(), destination));

        // The refusals run with the brief pauses; the update above keeps the program's own.
        QProcessEnvironment brief;
        brief.insert(u"KANDIL_TEST_PACING"_s, u"brief"_s);
        QCOMPARE(runInstalled(u"yes"_s, brief), 0);
        // The first message is the question, the second the failure. The latter can come after
        // runInstalled has returned, hence the polling.
        QTRY_COMPARE_WITH_TIMEOUT(messageLog().size(), 2, 90000);
        const QString failure = messageLog().at(1);
        QVERIFY2(failure.startsWith(u"message: Güncelleme Başarısız!\\r\\r"_s + reason), qPrintable(failure));
        QTRY_COMPARE_WITH_TIMEOUT(processesRunningHere(), 0, 60000);

        QCOMPARE(readBytes(installed()), m_originalProgram);
        QCOMPARE(readBytes(installation(u"surum.txt"_s)), QByteArray("1.3"));
        QCOMPARE(serviceRequests(), 1); // the installed program was not started again
        QCOMPARE(temporaryFiles(u"*.tmp"_s), QStringList{});
        QCOMPARE(temporaryFiles(u"*.exe"_s).size(), 1); // the updater copy stays where it was
    }
};

// The windows belong to the child processes, so the test itself needs no GUI application.
QTEST_GUILESS_MAIN(tst_UpdateCycle)
#include "tst_updatecycle.moc"
