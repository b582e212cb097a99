/*
 * Tests what becomes of the storage folder text and which file names count as programs or scripts.
 * The text tests compare the plain results of StorageFolder: the default, the checked choice, and
 * the folder left once the $YIL step is dropped. The tests for opening and for access rights work
 * on real folders and look at the disk, the recorded messages and, where one is passed in, what
 * the opener received. init() empties the messages before each test, but m_dir lives for the whole
 * run, so folders made by one test are still there for the next.
 */
#include "DesktopOpen.h"
#include "ExLib.h"
#include "FileModes.h"
#include "ProgramFileTypes.h"
#include "RecordingMessages.h"
#include "StorageFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The per-user data folder of an installed program.
const QString kDataFolder = u"/home/muhasebe/.local/share/Kandil/"_s;

} // namespace

// The storage folder field's two buttons, and which downloaded types are never opened for the user.
class tst_StorageFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void defaultTextLiesInTheDataFolder();
    void chosenTextIsChecked_data();
    void chosenTextIsChecked();
    void folderToOpenDropsTheYearStep_data();
    void folderToOpenDropsTheYearStep();
    void openCreatesAMissingFolder();
    void openReportsAFolderThatCannotBeMade();
    void openWithoutAFileManagerNamesTheFolder();
    void defaultFolderIsPrivate_data();
    void defaultFolderIsPrivate();
    void programAndScriptTypes_data();
    void programAndScriptTypes();

private:
    QTemporaryDir m_dir;
    RecordingMessages m_boxes;
    QStringList& m_messages = m_boxes.messages;
};

void tst_StorageFolder::init()
{
    QVERIFY(m_dir.isValid());
    m_boxes.clear();
}

void tst_StorageFolder::defaultTextLiesInTheDataFolder()
{
    // The $YIL step stays in the text as it is; no year is filled in here.
    QCOMPARE(StorageFolder::defaultText(kDataFolder), u"/home/muhasebe/.local/share/Kandil/Veri/$YIL/"_s);
}

void tst_StorageFolder::chosenTextIsChecked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // "default" for the default text

    // checkedText() ends the folder with QDir::separator(), so the path is brought into native
    // form as well; otherwise the expected text would mix both kinds of slashes on Windows.
    const QString existing = QDir::toNativeSeparators(m_dir.path());
    QTest::newRow("existing folder gets a separator") << existing << existing + QDir::separator();
    QTest::newRow("existing folder with separator stays")
        << existing + QDir::separator() << existing + QDir::separator();
    // The default text comes back unchanged, although no folder with a literal $YIL step exists.
    QTest::newRow("cancelled: default text with $YIL") << StorageFolder::defaultText(kDataFolder) << u"default"_s;
    // A folder that does not exist is not kept as typed: the default takes its place, as it does
    // for an empty text.
    QTest::newRow("missing folder") << m_dir.filePath(u"yok/"_s) << u"default"_s;
    QTest::newRow("empty") << QString() << u"default"_s;
}

void tst_StorageFolder::chosenTextIsChecked()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // The word is only a marker in the table; the other expected values are full paths and cannot
    // be mistaken for it.
    if (expected == u"default"_s)
        expected = StorageFolder::defaultText(kDataFolder);
    QCOMPARE(StorageFolder::checkedText(text, kDataFolder), expected);
}

void tst_StorageFolder::folderToOpenDropsTheYearStep_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("default text") << StorageFolder::defaultText(kDataFolder) << kDataFolder + u"Veri/"_s;
    // The step is found between backslashes and in lower case too, and the remaining backslashes
    // are not converted.
    QTest::newRow("backslashes, any letter case") << u"C:\\Arşiv\\Veri\\$yil\\"_s << u"C:\\Arşiv\\Veri\\"_s;
    QTest::newRow("trimmed") << u"  /home/a/Veri/$YIL/ "_s << u"/home/a/Veri/"_s;
    QTest::newRow("every year step") << u"/a/$YIL/b/$YIL/"_s << u"/a/b/"_s;
    QTest::newRow("chosen folder unchanged") << u"/home/a/Belgeler/"_s << u"/home/a/Belgeler/"_s;
    // Only a whole step counts: $YILLAR begins with $YIL, but no separator follows there.
    QTest::newRow("$YIL without a separator stays") << u"/home/a/$YILLAR/"_s << u"/home/a/$YILLAR/"_s;
}

void tst_StorageFolder::folderToOpenDropsTheYearStep()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    QCOMPARE(StorageFolder::folderToOpen(text), expected);
}

void tst_StorageFolder::openCreatesAMissingFolder()
{
    QStringList opened;
    // The lambda takes the place of the file manager, so no window opens and the test can see
    // which folder was handed over.
    StorageFolder::openFolder(m_dir.filePath(u"Arşiv/Veri/$YIL/"_s), m_boxes,
                              [&opened](const QString& folder) { opened << folder; });
    QCOMPARE(opened, QStringList{m_dir.filePath(u"Arşiv/Veri/"_s)});
    QVERIFY(QFileInfo(m_dir.filePath(u"Arşiv/Veri"_s)).isDir());
    // The missing parent folders are made, but the placeholder must not become a folder of that
    // name.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(u"Arşiv/Veri/$YIL"_s)));
    QCOMPARE(m_messages, QStringList{});
}

void tst_StorageFolder::openReportsAFolderThatCannotBeMade()
{
    // A plain file stands where a folder is needed, so "dosya/Veri" cannot be made whatever rights
    // the user running the test has, even as root.
    const QString blocker = m_dir.filePath(u"dosya"_s);
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QStringList opened;
    StorageFolder::openFolder(blocker + u"/Veri/$YIL/"_s, m_boxes,
                              [&opened](const QString& folder) { opened << folder; });
    // After the failure nothing may be opened; the single message names the folder without its
    // year step.
    QCOMPARE(opened, QStringList{});
    QCOMPARE(m_messages, QStringList{u"Depolama klasörü oluşturulamadı.\r\r"_s + blocker + u"/Veri/"_s});
}

// No program on the PATH opens anything: the user learns which folder to open.
void tst_StorageFolder::openWithoutAFileManagerNamesTheFolder()
{
#ifdef Q_OS_WIN
    QSKIP("Windows opens folders through the shell");
#endif
    QTemporaryDir emptyBin;
    QVERIFY(emptyBin.isValid());
    const QByteArray path = qgetenv("PATH");
    // With an empty folder as the whole PATH no opening program is found there, whatever is
    // installed on the machine.
    qputenv("PATH", emptyBin.path().toLocal8Bit());
    StorageFolder::openFolder(m_dir.filePath(u"Arşiv/Veri/$YIL/"_s), m_boxes);
    // Put back before the first QCOMPARE, because a failed one returns at once and would leave the
    // later tests with the empty PATH.
    qputenv("PATH", path);
    QCOMPARE(m_messages, QStringList{NothingOpensMessage(m_dir.filePath(u"Arşiv/Veri/"_s), DesktopItem::Folder)});
    // The text expected above comes from NothingOpensMessage() itself, so this checks separately
    // that it ends with the folder, in native form.
    QVERIFY(m_messages.first().endsWith(QDir::toNativeSeparators(m_dir.filePath(u"Arşiv/Veri/"_s))));
}

void tst_StorageFolder::defaultFolderIsPrivate_data()
{
    QTest::addColumn<QString>("text"); // DATA stands for the data folder
    QTest::addColumn<int>("before");   // the rights of an existing "Veri"; -1: missing
    QTest::addColumn<int>("expected"); // the rights of "Veri" afterwards; -1: missing

    QTest::newRow("default text") << u"DATA/Veri/$YIL/"_s << -1 << 0700;
    QTest::newRow("without the year step") << u"DATA/Veri"_s << -1 << 0700;
    // The rights are checked on "Veri" itself, even when the text names a folder below it.
    QTest::newRow("a folder inside it") << u"DATA/Veri/2024/"_s << -1 << 0700;
    // Only a newly made folder gets 0700; the rights of an existing one are left as they are.
    QTest::newRow("existing one keeps its rights") << u"DATA/Veri/$YIL/"_s << 0755 << 0755;
    QTest::newRow("a chosen folder elsewhere") << u"DATA/Belgeler/$YIL/"_s << -1 << -1;
    // "Veri2" begins like "Veri" but is another folder, so comparing the mere start of the path
    // would not be enough.
    QTest::newRow("a chosen folder named alike") << u"DATA/Veri2/"_s << -1 << -1;
}

void tst_StorageFolder::defaultFolderIsPrivate()
{
    QFETCH(QString, text);
    QFETCH(int, before);
    QFETCH(int, expected);

    // Under umask 022 a folder made the usual way gets 0755, so an expected 0700 has to be set by
    // the code under test.
    const FileModes::ScopedUmask mask(022);
    // Each row needs a folder of its own: in m_dir, a "Veri" left by one row would be an existing
    // folder for the next.
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString veri = data.filePath(u"Veri"_s);
    if (before >= 0) {
        QVERIFY(QDir().mkpath(veri));
        // The rights from mkpath() depend on the umask, so those the row asks for are set
        // explicitly.
        QVERIFY(FileModes::setMode(veri, before));
    }
    // The temporary path is known only here, which is why the rows use a placeholder. The data
    // folder is passed with a slash at its end, like kDataFolder.
    StorageFolder::makeDefaultFolderPrivate(QDir::toNativeSeparators(text.replace(u"DATA"_s, data.path())),
                                            data.path() + u'/');
    QCOMPARE(FileModes::modeOf(veri), expected);
    // The data folder holds "Veri" or nothing at all, so a chosen folder such as "Belgeler" is not
    // created either.
    QCOMPARE(QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             expected < 0 ? QStringList{} : QStringList{u"Veri"_s});
}

void tst_StorageFolder::programAndScriptTypes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("program");

    QTest::newRow("pdf") << u"AA_BB_CC_DD_EE_BYN.pdf"_s << false;
    QTest::newRow("PDF upper case") << u"belge.PDF"_s << false;
    QTest::newRow("quoted pdf") << u"\"belge.pdf\""_s << false;
    QTest::newRow("html") << u"belge.html"_s << false;
    QTest::newRow("zip") << u"belge.zip"_s << false;
    QTest::newRow("exe") << u"kur.exe"_s << true;
    QTest::newRow("EXE upper case") << u"KUR.EXE"_s << true;
    // The last type decides, so a harmless one in the middle of the name does not help.
    QTest::newRow("pdf then exe") << u"belge.pdf.exe"_s << true;
    // Windows drops dots and blanks at the end of a file name, so "kur.exe. " would become kur.exe
    // there.
    QTest::newRow("exe behind trailing dot and blank") << u"kur.exe. "_s << true;
    // The quotes must not count as part of the type, or it would be read as vbs with a quote
    // behind it.
    QTest::newRow("quoted script") << u"\"a.vbs\""_s << true;
    QTest::newRow("batch") << u"a.bat"_s << true;
    QTest::newRow("command script") << u"a.cmd"_s << true;
    QTest::newRow("powershell") << u"a.ps1"_s << true;
    QTest::newRow("windows script file") << u"a.wsf"_s << true;
    QTest::newRow("installer") << u"a.msi"_s << true;
    QTest::newRow("screen saver") << u"a.scr"_s << true;
    QTest::newRow("shortcut") << u"a.lnk"_s << true;
    QTest::newRow("html application") << u"a.hta"_s << true;
    QTest::newRow("registry") << u"a.reg"_s << true;
    QTest::newRow("java archive") << u"a.jar"_s << true;
    QTest::newRow("shell script") << u"a.sh"_s << true;
    QTest::newRow("python") << u"a.py"_s << true;
    QTest::newRow("desktop entry") << u"a.desktop"_s << true;
    QTest::newRow("appimage") << u"a.AppImage"_s << true;
    // Without a type nothing shows that the file is a document, so it is treated as a program; a
    // name ending in a bare dot is handled the same way.
    QTest::newRow("no type") << u"README"_s << true;
    QTest::newRow("only a dot") << u"belge."_s << true;
}

void tst_StorageFolder::programAndScriptTypes()
{
    QFETCH(QString, name);
    QFETCH(bool, program);

    QCOMPARE(IsProgramOrScriptFile(name), program);
}

QTEST_MAIN(tst_StorageFolder)
#include "tst_storagefolder.moc"
