/*
 * Checks how the program settles on a folder for its data and what rights that folder gets. The
 * choice itself is tested with a callback in place of the disk, while the write probe and the
 * folder maker work on real temporary folders. The tests share one temporary folder and run in the
 * order they are declared, which matters because the probe test expects that folder to be empty
 * and later tests leave entries in it.
 */
#include "DataFolder.h"
#include "FileModes.h"
#include "PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

using namespace Qt::StringLiterals;

namespace {

#ifdef Q_OS_LINUX
// An empty read-only tmpfs: a folder that no one, root included, can create a file in.
class ReadOnlyMount
{
public:
    // The encoded path is kept as a member because the destructor needs the same bytes again to
    // unmount.
    explicit ReadOnlyMount(const QString& folder) : m_folder(QFile::encodeName(folder))
    {
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_RDONLY, "size=16k") == 0;
    }
    ~ReadOnlyMount()
    {
        // Unmounts only what was mounted here. MNT_DETACH takes the mount out of the tree even
        // while it is in use, so the temporary folder above it can be removed afterwards.
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};
#endif

} // namespace

class tst_DataFolder : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void decide_data()
    {
        QTest::addColumn<bool>("programFolderWritable");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("isProgramFolder");

        QTest::newRow("portable copy") << true << u"/srv/Kandil/"_s << true;
        QTest::newRow("installed package") << false << u"/home/muhasebe/.local/share/Kandil/"_s << false;
    }

    void decide()
    {
        QFETCH(bool, programFolderWritable);
        QFETCH(QString, expected);
        QFETCH(bool, isProgramFolder);

        QStringList checked;
        const DataFolder folder =
            DataFolder::decide(u"/srv/Kandil/"_s, u"/home/muhasebe/.local/share/Kandil/"_s, [&](const QString& path) {
                // Records each path the decision asks about. The comparison with a one-element
                // list below shows that the program folder is probed once and the per-user folder
                // not at all, even when it is the one chosen.
                checked << path;
                return programFolderWritable;
            });
        QCOMPARE(folder.path(), expected);
        QCOMPARE(folder.isProgramFolder(), isProgramFolder);
        QCOMPARE(checked, QStringList{u"/srv/Kandil/"_s});
    }

    void writableFolderPassesAndKeepsNothing()
    {
        QVERIFY(DataFolder::canCreateFilesIn(m_dir.path() + u'/'));
        // Hidden entries are listed too, so a probe file left behind under a dotted name would be
        // noticed.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    }

    void missingFolderFails() { QVERIFY(!DataFolder::canCreateFilesIn(m_dir.filePath(u"yok/"_s))); }

    // Permission bits do not stop root, so taking away write rights would prove nothing when the
    // tests run as root. A read-only mount does stop it, but needs root to set up, hence the skip
    // for other users.
    void readOnlyFolderFailsEvenForRoot()
    {
#ifndef Q_OS_LINUX
        QSKIP("a read-only folder that binds root too is made with a Linux tmpfs");
#else
        const QString folder = m_dir.filePath(u"opt"_s);
        QVERIFY(QDir().mkpath(folder));
        ReadOnlyMount mount(folder);
        if (!mount.mounted())
            QSKIP("mounting a tmpfs needs root rights");
        QVERIFY(!DataFolder::canCreateFilesIn(folder + u'/'));
#endif
    }

    void perUserFolder_data()
    {
        QTest::addColumn<QByteArray>("dataHome"); // empty: not set
        QTest::addColumn<QString>("expected");

        QTest::newRow("XDG_DATA_HOME") << QByteArray("/home/muhasebe/veri") << u"/home/muhasebe/veri/Kandil/"_s;
        QTest::newRow("default") << QByteArray() << QDir::homePath() + u"/.local/share/Kandil/"_s;
    }

    void perUserFolder()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows' per-user folder lies under %LOCALAPPDATA%: tst_windowsfiles");
#endif
        QFETCH(QByteArray, dataHome);
        QFETCH(QString, expected);

        const QByteArray before = qgetenv("XDG_DATA_HOME");
        if (dataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", dataHome);
        const QString folder = DataFolder::perUserFolder();
        // Put back before the comparison, since a failing QCOMPARE leaves the function at once and
        // later tests would then see the changed variable.
        qputenv("XDG_DATA_HOME", before);
        QCOMPARE(folder, expected);
    }

    // The per-user data folder Kandil makes, and any missing folder above it, is its owner's alone
    // whatever the umask; a folder that exists keeps the rights its owner gave it.
    void privateFolder_data()
    {
        QTest::addColumn<QString>("existing"); // made with the usual rights beforehand; empty: none
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("parentExpected");

        QTest::newRow("missing, parents missing too") << QString() << u"home/.local/share/Kandil"_s << 0700 << 0700;
        QTest::newRow("missing inside an existing folder") << u"share"_s << u"share/Kandil"_s << 0700 << 0755;
        QTest::newRow("missing, trailing separator") << QString() << u"share/Kandil/"_s << 0700 << 0700;
        QTest::newRow("existing keeps its rights") << u"share/Kandil"_s << u"share/Kandil"_s << 0755 << 0755;
    }

    void privateFolder()
    {
        QFETCH(QString, existing);
        QFETCH(QString, folder);
        QFETCH(int, expected);
        QFETCH(int, parentExpected);

        // With this umask an ordinary new folder gets 0777 less 022, that is 0755. A result of
        // 0700 therefore has to come from makeFolder and not from the umask.
        const FileModes::ScopedUmask mask(022);
        QTemporaryDir base;
        QVERIFY(base.isValid());
        if (!existing.isEmpty())
            QVERIFY(QDir(base.path()).mkpath(existing));
        const QString path = base.filePath(folder);
        QVERIFY(PrivateFiles::makeFolder(path));
        COMPARE_RIGHTS(FileModes::modeOf(path), expected);
        // cleanPath drops a trailing separator first: for "share/Kandil/" path() would otherwise
        // give "share/Kandil" itself instead of its parent "share".
        COMPARE_RIGHTS(FileModes::modeOf(QFileInfo(QDir::cleanPath(path)).path()), parentExpected);
    }

    void privateFolderThatCannotBeMade()
    {
        const QString file = m_dir.filePath(u"a-file"_s);
        QFile(file).open(QIODevice::WriteOnly);
        QVERIFY(!PrivateFiles::makeFolder(file + u"/Kandil"_s));
        // Something exists under this path, but it is a file, so it must not pass as a folder
        // already made.
        QVERIFY(!PrivateFiles::makeFolder(file));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(tst_DataFolder)
#include "tst_datafolder.moc"
