#include "AnsiCodePage.h"
#include "AppError.h"
#include "DataFolder.h"
#include "DocumentFileName.h"
#include "DocumentStore.h"
#include "DownloadJournal.h"
#include "ExDB.h"
#include "ExLib.h"
#include "FetchRowSource.h"
#include "FileReplacement.h"
#include "Pacing.h"
#include "WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <qt_windows.h>
#include <shlobj.h>

using namespace Qt::StringLiterals;

namespace {

// A file another program holds open, as a PDF reader or an editor does: reading shared, writing and
// deleting (and so renaming) not.
class HeldOpen
{
public:
    explicit HeldOpen(const QString& path, DWORD share = FILE_SHARE_READ)
        : m_handle(CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()), GENERIC_READ,
                               share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~HeldOpen()
    {
        if (isOpen())
            CloseHandle(m_handle);
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Windows' own reading of code-page bytes.
QString windowsDecoded(UINT codePage, const QByteArray& bytes)
{
    const int units = MultiByteToWideChar(codePage, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    std::wstring text(size_t(units), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.constData(), int(bytes.size()), text.data(), units);
    return QString::fromWCharArray(text.data(), units);
}

// One row of the list, stored into a folder of the test's.
class OneRow : public FetchRowSource
{
public:
    explicit OneRow(const QString& folder) : m_folder(folder) {}
    std::optional<DeclarationRow> currentRow() override
    {
        DeclarationRow row;
        row.SiraNo = u"01"_s;
        row.AdSoyadUnvan = u"ÖRNEK GIDA LTD. ŞTİ."_s;
        row.Donemi = u"01/2017-01/2017"_s;
        row.VergiNo = u"1234567890"_s;
        return row;
    }
    QString storageFolder() const override { return m_folder; }

private:
    QString m_folder;
};

const QString kTurkish = u"Ayşe Öztürk, Iğdır İli Çağlayan Vergi Dairesi: ĞÜŞİÖÇ ğüşıöç"_s;

} // namespace

// What only Windows shows: its sharing rules for open files, its paths, its own reading of code page
// 1254 and its per-user folders. Runs as a Windows program (under Wine in the Windows check).
class tst_WindowsFiles : public QObject
{
    Q_OBJECT

private slots:
    // Each case in a folder of its own.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // A document of the same name open in a PDF reader: the new one is not written, the open one stays
    // as it was, no half-written file is left, and the reason says the file is in use.
    void documentOpenElsewhereIsNotReplaced()
    {
        const QString path = m_dir->filePath(u"C_01_2017_ÖRNEK_1234567890_AA_Beyanname.pdf"_s);
        QVERIFY(writeFile(path, "old document"));
        HeldOpen reader(path);
        QVERIFY(reader.isOpen());

        SystemError error;
        QVERIFY(!WriteFileWhole(path, "new document", FileRights::Usual, &error));
        const WriteFailure failure = WriteFailure::diagnose(m_dir->path(), 12, error);
        QCOMPARE(failure.reason(), u"Dosya başka bir programda açık"_s);
        QCOMPARE(contentOf(path), QByteArray("old document"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    }

    // In a bulk run, a document whose name another program holds open fails alone: the run is not
    // stopped as for a disk that cannot be written, and the open file stays as it was.
    void documentHeldOpenFailsAlone()
    {
        OneRow rows(m_dir->path() + u"/Veri/"_s);
        const Pacing pacing = briefPacing();
        DocumentStore store(rows, pacing, [](const QString&) {});
        const QString path = BuildBulkFilePath(rows.storageFolder(), u"AA_BB_CC_DD_EE_BYN.pdf"_s,
                                               {u"ÖRNEK GIDA LTD. ŞTİ."_s, u"01/2017-01/2017"_s, u"1234567890"_s});
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(writeFile(path, "open in a reader"));
        HeldOpen reader(path);
        QVERIFY(reader.isOpen());

        const std::optional<DocumentOutcome> outcome = store.storeBulk(u"AA_BB_CC_DD_EE_BYN.pdf"_s, "new document");
        QVERIFY(outcome);
        QVERIFY(!outcome->stored());
        QCOMPARE(outcome->stop, DocumentOutcome::RunStop::None);
        QVERIFY2(outcome->failure.endsWith(u"Dosya başka bir programda açık."_s), qPrintable(outcome->failure));
        QCOMPARE(contentOf(path), QByteArray("open in a reader"));
    }

    // The settings file open in another program: the change fails with the file system's reason, the
    // file keeps its old content.
    void settingsFileOpenElsewhereKeepsItsContent()
    {
        const QString path = m_dir->filePath(u"Kandil.exdb"_s);
        TExDB(path, "anahtar", true, false).WriteKey("Ayarlar", "KullaniciKodu", "12345678901");
        const QByteArray before = contentOf(path);
        QString message;
        {
            HeldOpen other(path, 0);
            QVERIFY(other.isOpen());
            try {
                TExDB(path, "anahtar", true, false).WriteKey("Ayarlar", "KullaniciKodu", "99999999999");
            } catch (const AppError& error) {
                message = error.text();
            }
        }
        QVERIFY2(message.startsWith(u"Cannot open file \""_s + QDir::toNativeSeparators(path)), qPrintable(message));
        QCOMPARE(contentOf(path), before);
    }

    // The updater replacing a file that is in use: nothing is replaced, the old file stays whole, and
    // the reason names the file.
    void updaterLeavesAFileInUse()
    {
        const QString target = m_dir->filePath(u"Kandil.exe"_s);
        const QString source = m_dir->filePath(u"yeni/Kandil.exe"_s);
        QVERIFY(QDir().mkpath(QFileInfo(source).path()));
        QVERIFY(writeFile(target, "running program"));
        QVERIFY(writeFile(source, "new program"));
        HeldOpen running(target);
        QVERIFY(running.isOpen());

        QString message;
        try {
            FileReplacement::replaceAll({{source, target}}, [] {});
        } catch (const AppError& error) {
            message = error.text();
        }
        QVERIFY2(!message.isEmpty(), "the replacement reported success");
        QVERIFY2(message.contains(u"Kandil.exe"_s), qPrintable(message));
        QCOMPARE(contentOf(target), QByteArray("running program"));
        QVERIFY(!QFile::exists(FileReplacement::newFileName(target)));
        QVERIFY(!QFile::exists(FileReplacement::oldFileName(target)));
    }

    // Storage folders as Windows users name them: a drive, backslashes, a share, Turkish letters.
    void storageFoldersOfWindows_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("path");
        const QString name = u"CC_01_2017_01_2017_ÖRNEK_GIDA_LTD_1234567890_AA_Beyanname.pdf"_s;
        QTest::newRow("drive and Turkish letters") << u"C:\\Users\\Ayşe\\Belgeler\\İndirilenler\\$YIL\\"_s
                                                   << u"C:\\Users\\Ayşe\\Belgeler\\İndirilenler\\2017\\"_s + name;
        QTest::newRow("share") << u"\\\\sunucu\\paylasim\\Beyannameler\\$YIL\\"_s
                               << u"\\\\sunucu\\paylasim\\Beyannameler\\2017\\"_s + name;
        QTest::newRow("share without a trailing separator")
            << u"\\\\sunucu\\paylasim\\Beyannameler"_s << u"\\\\sunucu\\paylasim\\Beyannameler\\"_s + name;
        QTest::newRow("forward slashes kept") << u"D:/Arşiv/$YIL/"_s << u"D:/Arşiv/2017/"_s + name;
    }

    void storageFoldersOfWindows()
    {
        QFETCH(QString, folder);
        QFETCH(QString, path);
        const DocumentRowFields row{u"ÖRNEK GIDA LTD. ŞTİ."_s, u"01/2017-01/2017"_s, u"1234567890"_s};
        QCOMPARE(BuildBulkFilePath(folder, u"AA_BB_CC_DD_EE_BYN.pdf"_s, row), path);
    }

    // A document stored into a folder with Turkish letters, reached with backslashes, lands there under
    // its name, and names Windows would refuse or read otherwise never reach the file system.
    void documentsLandUnderTheirNames_data()
    {
        QTest::addColumn<QString>("serverFile");
        QTest::addColumn<QString>("taxNo");
        QTest::newRow("plain") << u"AA_BB_CC_DD_EE_BYN.pdf"_s << u"1234567890"_s;
        QTest::newRow("a device's name") << u"AA_BB_CON.x_DD_EE_BYN.pdf"_s << u"1234567890"_s;
        QTest::newRow("NUL.pdf") << u"AA_BB_NUL.pdf_DD_EE_BYN."_s << u"1"_s;
        QTest::newRow("trailing dot and space") << u"AA_BB_CC_DD_EE_BYN. ."_s << u"1"_s;
        QTest::newRow("refused characters") << u"A<A_B>B_C:C_D\"D_E|E_BYN.pdf"_s << u"1*2?3/4\\5"_s;
    }

    void documentsLandUnderTheirNames()
    {
        QFETCH(QString, serverFile);
        QFETCH(QString, taxNo);
        const QString folder = QDir::toNativeSeparators(m_dir->path() + u"/Ayşe/Belgeler/İndirilenler/$YIL/"_s);
        const DocumentRowFields row{u"ÖRNEK GIDA LTD. ŞTİ."_s, u"01/2017-01/2017"_s, taxNo};
        const QString path = BuildBulkFilePath(folder, serverFile, row);
        const QString expectedFolder = m_dir->path() + u"/Ayşe/Belgeler/İndirilenler/2017"_s;
        QVERIFY(QDir().mkpath(expectedFolder));

        SystemError error;
        QVERIFY2(WriteFileWhole(path, "belge", FileRights::Usual, &error), qPrintable(error.text));
        QCOMPARE(QDir(expectedFolder).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
        QCOMPARE(contentOf(expectedFolder + u'/' + QFileInfo(path).fileName()), QByteArray("belge"));
        QVERIFY(QDir(expectedFolder).removeRecursively());
    }

    // Our table of code page 1254 reads every byte as Windows' own conversion does.
    void codePageMatchesWindows()
    {
        for (int byte = 0; byte < 256; ++byte) {
            const QByteArray bytes(1, char(byte));
            QCOMPARE(AnsiCodePage::toUnicode(bytes), windowsDecoded(1254, bytes));
        }
        QCOMPARE(windowsDecoded(1254, AnsiCodePage::fromUnicode(kTurkish)), kTurkish);
    }

    // The exports and other text files without a byte-order mark are code page 1254 with CR LF; the
    // journal is UTF-8 with CR LF. Windows reads both back to the same text.
    void textFilesReadBackByWindows()
    {
        const QString exported = m_dir->filePath(u"liste.xls"_s);
        SaveTextFile(exported, kTurkish + u"\n"_s + kTurkish);
        const QByteArray exportedBytes = contentOf(exported);
        QCOMPARE(windowsDecoded(1254, exportedBytes), AnsiCodePage::toUnicode(exportedBytes));
        QVERIFY(windowsDecoded(1254, exportedBytes).startsWith(kTurkish + u"\r\n"_s + kTurkish));

        DownloadJournal journal(m_dir->path());
        QString problem;
        QVERIFY2(journal.load(&problem), qPrintable(problem));
        JournalEntry entry;
        entry.time = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
        entry.name = kTurkish;
        entry.document = u"Beyanname"_s;
        entry.result = u"İndirildi"_s;
        QVERIFY2(journal.append(entry, &problem), qPrintable(problem));
        const QByteArray bytes = contentOf(m_dir->filePath(u"Kandil-Indirmeler.csv"_s));
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QString text = windowsDecoded(CP_UTF8, bytes.mid(3));
        QVERIFY(text.contains(kTurkish));
        QVERIFY(text.endsWith(u"\r\n"_s));
        QCOMPARE(text.count(u"\r\n"_s), text.count(u'\n'));
    }

    // The settings file keeps its values in code page 1254, whatever code page this Windows is set to.
    void settingsValuesInCodePage1254()
    {
        const QString path = m_dir->filePath(u"Ayarlar.exdb"_s);
        TExDB(path, "anahtar", false, false).WriteKey("Ayarlar", "Unvan", AnsiCodePage::fromUnicode(kTurkish));
        const QByteArray stored = TExDB(path, "anahtar", false, false).ReadKey("Ayarlar", "Unvan");
        QCOMPARE(windowsDecoded(1254, stored), kTurkish);
    }

    // The per-user data folder is Windows' local application data folder.
    void perUserDataFolderIsLocalAppData()
    {
        wchar_t* known = nullptr;
        QVERIFY(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)));
        const QString localAppData = QString::fromWCharArray(known);
        CoTaskMemFree(known);
        QCOMPARE(QDir::cleanPath(DataFolder::perUserFolder()).toLower(),
                 QDir::cleanPath(QDir::fromNativeSeparators(localAppData) + u"/Kandil"_s).toLower());
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(tst_WindowsFiles)
#include "tst_windowsfiles.moc"
