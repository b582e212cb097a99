/*
 * Runs the updater's whole job, from a download list to replaced files, against a local HTTP
 * service, and checks the smaller steps it builds on: splitting the list, expanding destinations,
 * computing percentages and wording the failure message. One setup starts the service, generates
 * two key pairs and publishes good and deliberately bad files, which the later tests request by
 * URL. Each end-to-end test builds a small installation, passes a list to run, and then compares
 * file contents, recorded hook events or the AppError text. The tests share the service, the keys
 * and the temporary folder, while the event list is emptied before each one.
 */
#include "AppError.h"
#include "DemoService.h"
#include "TGuncelle.h"
#include "UpdateRun.h"
#include "UpdateSignature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Returns a marker text when the file cannot be opened, so a comparison tells a file that is gone
// from one that is empty.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Creates the parent folders first, because QFile does not make them and lang/ does not exist in a
// fresh installation. QVERIFY returns from the enclosing function on failure, so this must stay
// void, and a failure here leaves only the helper, not the calling test.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// The updater's work against the demo service over loopback, in a temporary installation folder.
class tst_UpdateRun : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_temp; // stands in for the system's temporary folder
    DemoService m_service;
    UpdateSignature::KeyPair m_key;
    UpdateSignature::KeyPair m_otherKey;
    QStringList m_events;

    // The signature covers the destination relative to the installation folder together with the
    // SHA-256 of the content. The same bytes therefore need a different signature for every place
    // they may be installed to.
    QString signatureFor(const UpdateSignature::KeyPair& key, const QString& relative, const QByteArray& content)
    {
        return UpdateSignature::sign(key.privateKey, relative,
                                     QCryptographicHash::hash(content, QCryptographicHash::Sha256));
    }

    // Here path is where the service offers the file, and relative is where it belongs in the
    // installation. The two differ: /kandil/guncelleme/tr.qm is signed as lang/tr.qm.
    void publish(const QString& path, const QByteArray& content, const QString& relative)
    {
        m_service.addFile(path, content, signatureFor(m_key, relative, content).toLatin1());
    }

    // The hooks write into m_events through this, so they must not outlive the test object.
    // Progress calls are dropped, since their number depends on how the data arrives, and pause
    // returns at once so that the tests do not wait.
    UpdateRun::Hooks recordingHooks()
    {
        UpdateRun::Hooks hooks;
        hooks.listStarted = [this](int count) { m_events << u"list %1"_s.arg(count); };
        hooks.itemStarted = [this](int index) { m_events << u"item %1"_s.arg(index); };
        hooks.ClientWorkBegin = [this](qint64 announced) { m_events << u"begin %1"_s.arg(announced); };
        hooks.ClientWork = [](qint64) {};
        hooks.ClientWorkEnd = [this] { m_events << u"end"_s; };
        hooks.pause = [](int) {};
        return hooks;
    }

    // Lists plain files only. Installation folders that QTemporaryDir creates under the same path
    // are directories and so do not count as leftovers.
    QStringList leftoverTemporaryFiles() const { return QDir(m_temp.path()).entryList(QDir::Files); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_temp.isValid());
        // On Unix, Qt takes its temporary path from TMPDIR, so this must happen before any run
        // creates a temporary file. Otherwise the leftover checks would look at a folder the
        // updater never used.
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        QVERIFY(m_service.start());
        m_key = UpdateSignature::generateKeyPair();
        m_otherKey = UpdateSignature::generateKeyPair();
        publish(u"/kandil/guncelleme/Kandil"_s, "new program", u"Kandil"_s);
        publish(u"/kandil/guncelleme/tr.qm"_s, "new translation", u"lang/tr.qm"_s);
        publish(u"/kandil/guncelleme/empty"_s, QByteArray(), u"empty.txt"_s);
        m_service.addFile(u"/kandil/guncelleme/unsigned"_s, "no signature");
        // The signature is genuine and made for the right destination, but over the bytes
        // "original", so only the content hash disagrees.
        m_service.addFile(u"/kandil/guncelleme/tampered"_s, "changed on the way",
                          signatureFor(m_key, u"lang/tr.qm"_s, "original").toLatin1());
        // Content and destination both match here; the signing key is the only difference.
        m_service.addFile(u"/kandil/guncelleme/otherkey"_s, "new translation",
                          signatureFor(m_otherKey, u"lang/tr.qm"_s, "new translation").toLatin1());
        m_service.addFile(u"/kandil/guncelleme/malformed"_s, "new translation", "not a signature");
    }

    // QTest calls this before each test function and each data row, so recorded events never carry
    // over from one run to the next.
    void init() { m_events.clear(); }

    void downloadList_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<QStringList>("items");

        QTest::newRow("semicolons") << u"a|x;b|y"_s << QStringList{u"a|x"_s, u"b|y"_s};
        // CR LF counts as one break, and the break at the end adds no item: two lines give two
        // items, not three or four.
        QTest::newRow("line breaks") << u"a|x\r\nb|y\r\n"_s << QStringList{u"a|x"_s, u"b|y"_s};
        QTest::newRow("line feeds and carriage returns alone")
            << u"a|x\nb|y\rc|z"_s << QStringList{u"a|x"_s, u"b|y"_s, u"c|z"_s};
        // The gap between two separators is kept as an empty item, while the final semicolon adds
        // none. Item indexes passed to the hooks therefore count blank items too.
        QTest::newRow("empty items stay as lines") << u"a|x;;b|y;"_s << QStringList{u"a|x"_s, QString(), u"b|y"_s};
        // A semicolon and a CR LF are two separators, so an empty item stands between them.
        QTest::newRow("semicolon before a line break")
            << u"a|x;\r\nb|y"_s << QStringList{u"a|x"_s, QString(), u"b|y"_s};
        QTest::newRow("nothing") << QString() << QStringList{};
    }

    void downloadList()
    {
        QFETCH(QString, info);
        QFETCH(QStringList, items);
        QCOMPARE(UpdateRun::DownloadList(info), items);
    }

    void expandDestination_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("expected");

        // The folder passed in already ends in a backslash, so expansion gives two in a row before
        // the name, which must become one.
        QTest::newRow("folder, backslash, name")
            << u"%AppDir%\\Kandil.exe"_s << u"C:\\Program Files\\Kandil\\Kandil.exe"_s;
        QTest::newRow("any letter case") << u"%appdir%%APPEXE%"_s << u"C:\\Program Files\\Kandil\\Kandil.exe"_s;
        QTest::newRow("double backslashes")
            << u"%AppDir%lang\\\\tr.qm"_s << u"C:\\Program Files\\Kandil\\lang\\tr.qm"_s;
        QTest::newRow("no placeholder") << u"D:\\x.dll"_s << u"D:\\x.dll"_s;
    }

    void expandDestination()
    {
        QFETCH(QString, destination);
        QFETCH(QString, expected);
        QCOMPARE(UpdateRun::expandDestination(destination, u"C:\\Program Files\\Kandil\\"_s, u"Kandil.exe"_s),
                 expected);
    }

    void downloadPercent_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<uint>("total");
        QTest::addColumn<int>("percent");

        QTest::newRow("half") << qint64(50) << 100u << 50;
        // 1 of 200 is 0.5 percent. Rounding halves upwards would give 1, so this row is the one
        // that tells the two ways of rounding apart.
        QTest::newRow("half a percent rounds to even, down") << qint64(1) << 200u << 0;
        // 3 of 200 is 1.5 percent, which goes to the even neighbour 2; cutting off the fraction
        // would give 1.
        QTest::newRow("one and a half percent rounds to even, up") << qint64(3) << 200u << 2;
        QTest::newRow("all") << qint64(4096) << 4096u << 100;
    }

    void downloadPercent()
    {
        QFETCH(qint64, received);
        QFETCH(uint, total);
        QFETCH(int, percent);
        QCOMPARE(TGuncelle::downloadPercent(received, total), percent);
    }

    void failureMessage() { QCOMPARE(TGuncelle::failureMessage(u"neden"_s), u"Güncelleme Başarısız!\r\rneden"_s); }

    void replacesEverySignedFile()
    {
        QTemporaryDir installation;
        // The trailing slash matters: destinations such as %AppDir%lang join the folder and the
        // name with nothing in between.
        const QString AppPath = installation.path() + u'/';
        writeBytes(AppPath + u"Kandil"_s, "old program");
        writeBytes(AppPath + u"lang/tr.qm"_s, "old translation");
        writeBytes(AppPath + u"empty.txt"_s, "kept");
        // The old program gets the execute right so that the check after the run can show that its
        // replacement has it as well.
        QFile::setPermissions(AppPath + u"Kandil"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString origin = m_service.origin() + u"/kandil/guncelleme/"_s;
        // Four items on purpose: the program, a blank one from the double semicolon, the
        // translation with blanks around the bar and a doubled backslash, and the empty file after
        // a line break.
        const QString info = origin + u"Kandil|%AppDir%\\%AppExe%;;"_s + origin +
                             u"tr.qm | %APPDIR%lang\\\\tr.qm\r\n"_s + origin + u"empty|%AppDir%empty.txt;"_s;

        UpdateRun({AppPath, u"Kandil"_s, m_key.publicKey, {}}, recordingHooks()).run(info);

        QCOMPARE(readBytes(AppPath + u"Kandil"_s), QByteArray("new program"));
        QCOMPARE(readBytes(AppPath + u"lang/tr.qm"_s), QByteArray("new translation"));
        QCOMPARE(readBytes(AppPath + u"empty.txt"_s), QByteArray("kept")); // an empty download replaces nothing
#ifdef Q_OS_UNIX // Windows keeps no execute right: a program is one by its name
        QVERIFY(QFileInfo(AppPath + u"Kandil"_s).isExecutable());
#endif
        QCOMPARE(leftoverTemporaryFiles(), QStringList{});
        // The file and signature requests carry the accept value of the updater's client.
        const QStringList accepts = m_service.receivedAcceptValues(u"/kandil/guncelleme/"_s);
        // Without this, an empty list would skip the loop below and the test would pass having
        // checked nothing.
        QVERIFY(!accepts.isEmpty());
        for (const QString& accept : accepts)
            QCOMPARE(accept, u"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"_s);
        // "new program" is 11 bytes and "new translation" 15, the sizes announced at begin. Item 1
        // is the blank one, so it starts but downloads nothing, and the empty file is announced as
        // -1 rather than 0.
        QCOMPARE(m_events, (QStringList{u"list 4"_s, u"item 0"_s, u"begin 11"_s, u"end"_s, u"item 1"_s, u"item 2"_s,
                                        u"begin 15"_s, u"end"_s, u"item 3"_s, u"begin -1"_s, u"end"_s}));
    }

    // A file that cannot be put in place after another was: the run fails with the reason, and the
    // file already replaced gets its old content back.
    void failedReplacementRestoresTheInstallation()
    {
        QTemporaryDir installation;
        const QString AppPath = installation.path() + u'/';
        writeBytes(AppPath + u"Kandil"_s, "old program");
        writeBytes(AppPath + u"lang/tr.qm"_s, "old translation");
        // A folder with something in it occupies the name lang/tr.qm.kandil-old. It can be neither
        // deleted like a file nor overwritten by a rename, which makes the second replacement fail
        // after Kandil has been replaced.
        QVERIFY(QDir().mkpath(AppPath + u"lang/tr.qm.kandil-old/inside"_s));
        const QString origin = m_service.origin() + u"/kandil/guncelleme/"_s;
        const QString info = origin + u"Kandil|%AppDir%Kandil;"_s + origin + u"tr.qm|%AppDir%lang\\tr.qm"_s;

        // Stays empty if run throws nothing, so the checks on the text below also fail when the
        // error is missing.
        QString reason;
        try {
            UpdateRun({AppPath, u"Kandil"_s, m_key.publicKey, {}}, recordingHooks()).run(info);
        } catch (const AppError& error) {
            reason = error.text();
        }
        QVERIFY2(reason.startsWith(QDir::toNativeSeparators(u"Dosya yerine konamadı: \"%1lang/tr.qm\""_s.arg(AppPath))),
                 qPrintable(reason));
        QVERIFY2(reason.endsWith(u"Kurulumdaki dosyalar eski haline getirildi."_s), qPrintable(reason));
        QCOMPARE(readBytes(AppPath + u"Kandil"_s), QByteArray("old program"));
        QCOMPARE(readBytes(AppPath + u"lang/tr.qm"_s), QByteArray("old translation"));
        // Kandil must be the only file at the top level: no new or set-aside copy may remain
        // beside it after the rollback.
        QCOMPARE(QDir(AppPath).entryList(QDir::Files), QStringList{u"Kandil"_s});
        QCOMPARE(leftoverTemporaryFiles(), QStringList{});
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("secondItem");
        QTest::addColumn<QString>("publicKey"); // "*": the right one
        QTest::addColumn<QString>("reasonStart");

        QTest::newRow("tampered") << u"tampered|%AppDir%lang\\tr.qm"_s << u"*"_s
                                  << u"Dosyanın imzası doğrulanamadı: lang/tr.qm"_s;
        QTest::newRow("signed with another key")
            << u"otherkey|%AppDir%lang\\tr.qm"_s << u"*"_s << u"Dosyanın imzası doğrulanamadı"_s;
        // The bytes and signature of tr.qm are good, but signed for lang/tr.qm. Sending them to
        // Kandil must fail, or a validly signed file could overwrite a different one.
        QTest::newRow("signed for another destination")
            << u"tr.qm|%AppDir%Kandil"_s << u"*"_s << u"Dosyanın imzası doğrulanamadı: Kandil"_s;
        QTest::newRow("unsigned") << u"unsigned|%AppDir%lang\\tr.qm"_s << u"*"_s << u"İmza dosyası alınamadı"_s;
        QTest::newRow("malformed signature")
            << u"malformed|%AppDir%lang\\tr.qm"_s << u"*"_s << u"İmza dosyası geçersiz"_s;
        // The .. steps out of the installation folder after %AppDir% is expanded, so starting with
        // the placeholder is not enough to be accepted.
        QTest::newRow("destination outside")
            << u"tr.qm|%AppDir%..\\lang\\tr.qm"_s << u"*"_s << u"Hedef kurulum klasörünün dışında"_s;
        QTest::newRow("absolute destination")
            << u"tr.qm|/tmp/tr.qm"_s << u"*"_s << u"Hedef kurulum klasörünün dışında"_s;
        // Nothing is published under this name, so the request itself fails and the reason carries
        // the HTTP error.
        QTest::newRow("download fails") << u"missing|%AppDir%lang\\tr.qm"_s << u"*"_s << u"HTTP"_s;
        QTest::newRow("no key configured")
            << u"tr.qm|%AppDir%lang\\tr.qm"_s << QString() << u"Güncelleme imza anahtarı tanımlı değil."_s;
        QTest::newRow("key that is no key")
            << u"tr.qm|%AppDir%lang\\tr.qm"_s << u"c2hvcnQ="_s << u"Güncelleme imza anahtarı geçersiz."_s;
    }

    // A bad second file stops the run before the good first one is put in place.
    void refusals()
    {
        QFETCH(QString, secondItem);
        QFETCH(QString, publicKey);
        QFETCH(QString, reasonStart);
        if (publicKey == u"*"_s)
            publicKey = m_key.publicKey;

        QTemporaryDir installation;
        const QString AppPath = installation.path() + u'/';
        writeBytes(AppPath + u"Kandil"_s, "old program");
        writeBytes(AppPath + u"lang/tr.qm"_s, "old translation");
        const QString origin = m_service.origin() + u"/kandil/guncelleme/"_s;
        // The first item is the same valid program in each row, so an unchanged Kandil afterwards
        // shows that nothing was installed before the second item was refused.
        const QString info = origin + u"Kandil|%AppDir%Kandil;"_s + origin + secondItem;

        QString reason;
        try {
            UpdateRun({AppPath, u"Kandil"_s, publicKey, {}}, recordingHooks()).run(info);
        } catch (const AppError& error) {
            reason = error.text();
        }
        // Looks for the text anywhere in the reason, since a row may give only a fragment, such as
        // "HTTP".
        QVERIFY2(reason.contains(reasonStart), qPrintable(reason));
        QCOMPARE(readBytes(AppPath + u"Kandil"_s), QByteArray("old program"));
        QCOMPARE(readBytes(AppPath + u"lang/tr.qm"_s), QByteArray("old translation"));
        QCOMPARE(leftoverTemporaryFiles(), QStringList{});
    }
};

// Provides a main with a QCoreApplication, which the network requests need, but without requiring
// a display.
QTEST_GUILESS_MAIN(tst_UpdateRun)
#include "tst_updaterun.moc"
