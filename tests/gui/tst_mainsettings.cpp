/*
 * Drives real TMain windows by setting box texts and clicking buttons, then compares the recorded
 * messages, the counted restarts and the values read back from the settings file. A test that
 * needs stored values or a broken file prepares them before makeWindow(). The window is a local of
 * the test, so it is gone before cleanup() clears the path. The checks read through a TExDB built
 * here, so the path and key used here must be those the window uses.
 */
#include "AnsiCodePage.h"
#include "ExDB.h"
#include "Pacing.h"
#include "ProcessLifetime.h"
#include "RecordingMessages.h"
#include "TMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

// The settings page, the session-rescue page's "Kaydet" and the first show of the real main window
// against the settings file beside the executable.
class tst_MainSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showFillsTheBoxesFromTheFile();
    void showReportsADamagedFile();
    void saveRestartsOnlyOnTheFirstCompleteSave_data();
    void saveRestartsOnlyOnTheFirstCompleteSave();
    void laterSavesDoNotRestart();
    void saveStoresTrimmedTextsAndKeepsTheBoxes();
    void showingThePageReplacesUnsavedEdits();
    void saveWithAnUnreadableFileWritesNothing();
    void oturumKurtarSaveStoresTheTrimmedCode_data();
    void oturumKurtarSaveStoresTheTrimmedCode();
    void oturumKurtarSaveFailureIsReported();

private:
    static QString settingsFile();
    static TExDB fileDb();
    static QByteArray stored(const char* key);
    static void store(const char* key, const QByteArray& value);
    std::unique_ptr<TMain> makeWindow();
    void watchRestarts(TMain* window);
    static void showSettingsPage(TMain* window);

    InstallSettings m_settings;
    RecordingMessages m_boxes;
    ProcessLifetime m_lifetime;
    QStringList& m_messages = m_boxes.messages;
    int m_restarts = 0;
};

// completeBaseName() cuts only the last suffix, so an executable named a.b.exe gives a.b.exdb in
// the same folder. The application object must exist before this is called.
QString tst_MainSettings::settingsFile()
{
    return QCoreApplication::applicationDirPath() + u'/' +
           QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + u".exdb"_s;
}

// makeWindow() starts from the same default InstallSettings and leaves storeKey alone, so values
// written here can be read by the window and the other way round. A key changed in one of the two
// places would make them disagree.
TExDB tst_MainSettings::fileDb()
{
    return TExDB(settingsFile(), AnsiCodePage::fromUnicode(InstallSettings().storeKey), true, false);
}

QByteArray tst_MainSettings::stored(const char* key)
{
    return fileDb().ReadKey("Ayarlar", key);
}

// Passes the bytes on untrimmed, so a test can place blanks, control characters or code page bytes
// in the file for the window to find.
void tst_MainSettings::store(const char* key, const QByteArray& value)
{
    fileDb().WriteKey("Ayarlar", key, value);
}

std::unique_ptr<TMain> tst_MainSettings::makeWindow()
{
    InstallSettings settings;
    settings.portalHost = u"127.0.0.1:1"_s; // refused at once, nothing leaves the machine
    // The file keeps all three here; the keyring has tests of its own.
    settings.secretsInFile = true;
    return std::make_unique<TMain>(settings, DataFolder::decide(), m_boxes, m_lifetime, briefPacing());
}

// Has to be called before the click on Button_AyarlarKaydet, because a first complete save runs
// the installed routine before the click returns. The routine captures this fixture, so the window
// must not outlive it.
void tst_MainSettings::watchRestarts(TMain* window)
{
    window->SetRestartRoutine([this] { ++m_restarts; });
}

// The first show picks its own front page, so the switch has to come after it. On a window that is
// already visible just the switch is done, which lets a test call this again to come back to the
// page.
void tst_MainSettings::showSettingsPage(TMain* window)
{
    if (!window->isVisible()) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    window->PageControl->setCurrentWidget(window->TabSheet_Ayarlar);
    QCoreApplication::processEvents();
}

void tst_MainSettings::init()
{
    m_messages.clear();
    m_restarts = 0;
    QFile::remove(settingsFile());
}

void tst_MainSettings::cleanup()
{
    QFile::remove(settingsFile());
    // QFile::remove() cannot take away a folder, and two tests put one at this path. cleanup()
    // also runs after a failed test, so the folder does not stay behind for the next one, where
    // init() would remove only a file.
    QDir(settingsFile()).removeRecursively();
}

void tst_MainSettings::showFillsTheBoxesFromTheFile()
{
    store("Edit_eBeyannameKullaniciKodu", "  12345678 ");
    store("Edit_eBeyannameParola", "parola\t");
    // The control byte 0x01 in front must go just as a blank does. 0xFD is ı in the Turkish
    // Windows code page, so the box shows pın; read as Latin-1 it would come out as ý.
    store("Edit_eBeyannameSifre", "\x01"
                                  "p\xFDn");
    store("Edit_TabOturumKurtar_KullaniciKodu", " 87654321");

    const std::unique_ptr<TMain> window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QCOMPARE(window->Edit_eBeyannameKullaniciKodu->text(), u"12345678"_s);
    QCOMPARE(window->Edit_eBeyannameParola->text(), u"parola"_s);
    QCOMPARE(window->Edit_eBeyannameSifre->text(), u"pın"_s);
    QCOMPARE(window->Edit_TabOturumKurtar_KullaniciKodu->text(), u"87654321"_s);
    QCOMPARE(window->Label_AyarlarParolaDeposu->text(), u"Parola ve şifre ayar dosyasında saklanıyor."_s);
    QVERIFY(m_messages.isEmpty());
}

void tst_MainSettings::showReportsADamagedFile()
{
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\x07not a settings file");
    file.close();

    const std::unique_ptr<TMain> window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    // The error is shown and the rest of the first show is skipped; the window stays.
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(window->isVisible());
    // A good first show puts the storage path in this box, so an empty text proves that this step
    // did not run after the failed read.
    QVERIFY(window->Edit_DepolamaKonumu->text().isEmpty());
}

// The rows pin down one rule: a save restarts when all three stored values are blank after
// trimming and none of the three boxes is. One value stored beforehand, or one blank box, is
// enough to make it a plain save.
void tst_MainSettings::saveRestartsOnlyOnTheFirstCompleteSave_data()
{
    QTest::addColumn<QByteArrayList>("storedBefore");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("restarts");

    const QByteArrayList nothing{"", "", ""};
    QTest::newRow("first complete save") << nothing << QStringList{u"1"_s, u"p"_s, u"s"_s} << true;
    QTest::newRow("PIN missing") << nothing << QStringList{u"1"_s, u"p"_s, {}} << false;
    QTest::newRow("PIN only blanks") << nothing << QStringList{u"1"_s, u"p"_s, u"  "_s} << false;
    QTest::newRow("user code missing") << nothing << QStringList{{}, u"p"_s, u"s"_s} << false;
    QTest::newRow("user code stored") << QByteArrayList{"1", "", ""} << QStringList{u"1"_s, u"p"_s, u"s"_s} << false;
    QTest::newRow("password stored") << QByteArrayList{"", "p", ""} << QStringList{u"1"_s, u"p"_s, u"s"_s} << false;
    QTest::newRow("PIN stored") << QByteArrayList{"", "", "s"} << QStringList{u"1"_s, u"p"_s, u"s"_s} << false;
    QTest::newRow("stored blanks count as empty")
        << QByteArrayList{" ", "\t", ""} << QStringList{u"1"_s, u"p"_s, u"s"_s} << true;
}

void tst_MainSettings::saveRestartsOnlyOnTheFirstCompleteSave()
{
    QFETCH(QByteArrayList, storedBefore);
    QFETCH(QStringList, boxes);
    QFETCH(bool, restarts);
    store("Edit_eBeyannameKullaniciKodu", storedBefore.at(0));
    store("Edit_eBeyannameParola", storedBefore.at(1));
    store("Edit_eBeyannameSifre", storedBefore.at(2));

    const std::unique_ptr<TMain> window = makeWindow();
    watchRestarts(window.get());
    // Filled after construction and without a show, so loading from the file does not replace
    // these texts.
    window->Edit_eBeyannameKullaniciKodu->setText(boxes.at(0));
    window->Edit_eBeyannameParola->setText(boxes.at(1));
    window->Edit_eBeyannameSifre->setText(boxes.at(2));
    QTest::mouseClick(window->Button_AyarlarKaydet, Qt::LeftButton);

    QCOMPARE(m_restarts, restarts ? 1 : 0);
    QCOMPARE(m_messages,
             QStringList{restarts ? u"Kayıt Edildi, Uygulama Yeniden Başlatılıyor."_s : u"Kayıt Edildi."_s});
    QCOMPARE(stored("Edit_eBeyannameKullaniciKodu"), boxes.at(0).trimmed().toLatin1());
    QCOMPARE(stored("Edit_eBeyannameParola"), boxes.at(1).trimmed().toLatin1());
    QCOMPARE(stored("Edit_eBeyannameSifre"), boxes.at(2).trimmed().toLatin1());
}

// Follows the counter over four saves on one window: 1 after the first, still 1 after a changed
// password, still 1 after saving empty boxes, then 2 when all three are filled again. What counts
// is the content of the file at that moment, not whether this window has asked for a restart
// before.
void tst_MainSettings::laterSavesDoNotRestart()
{
    const std::unique_ptr<TMain> window = makeWindow();
    watchRestarts(window.get());
    window->Edit_eBeyannameKullaniciKodu->setText(u"12345678"_s);
    window->Edit_eBeyannameParola->setText(u"parola"_s);
    window->Edit_eBeyannameSifre->setText(u"sifre"_s);
    QTest::mouseClick(window->Button_AyarlarKaydet, Qt::LeftButton);
    QCOMPARE(m_restarts, 1);

    window->Edit_eBeyannameParola->setText(u"yeni"_s);
    QTest::mouseClick(window->Button_AyarlarKaydet, Qt::LeftButton);
    QCOMPARE(m_restarts, 1);
    QCOMPARE(m_messages.last(), u"Kayıt Edildi."_s);
    QCOMPARE(stored("Edit_eBeyannameParola"), QByteArray("yeni"));

    // Saving all three empty makes the next complete save the first one again.
    for (QLineEdit* box :
         {window->Edit_eBeyannameKullaniciKodu, window->Edit_eBeyannameParola, window->Edit_eBeyannameSifre})
        box->clear();
    // Clearing the boxes alone would leave the old values in the file, and the next complete save
    // would count as a later one.
    QTest::mouseClick(window->Button_AyarlarKaydet, Qt::LeftButton);
    QCOMPARE(m_restarts, 1);
    window->Edit_eBeyannameKullaniciKodu->setText(u"1"_s);
    window->Edit_eBeyannameParola->setText(u"2"_s);
    window->Edit_eBeyannameSifre->setText(u"3"_s);
    QTest::mouseClick(window->Button_AyarlarKaydet, Qt::LeftButton);
    QCOMPARE(m_restarts, 2);
}

void tst_MainSettings::saveStoresTrimmedTextsAndKeepsTheBoxes()
{
    const std::unique_ptr<TMain> window = makeWindow();
    watchRestarts(window.get());
    window->Edit_eBeyannameKullaniciKodu->setText(u"  12345678  "_s);
    window->Edit_eBeyannameParola->setText(u" şifreli parola "_s);
    window->Edit_eBeyannameSifre->setText(u"\tpin"_s);
    QTest::mouseClick(window->Button_AyarlarKaydet, Qt::LeftButton);

    QCOMPARE(stored("Edit_eBeyannameKullaniciKodu"), QByteArray("12345678"));
    // ş does not exist in Latin-1, so the expected bytes come from the code page conversion.
    QCOMPARE(stored("Edit_eBeyannameParola"), AnsiCodePage::fromUnicode(u"şifreli parola"_s));
    QCOMPARE(stored("Edit_eBeyannameSifre"), QByteArray("pin"));
    QCOMPARE(window->Edit_eBeyannameKullaniciKodu->text(), u"  12345678  "_s);
    QCOMPARE(window->Edit_eBeyannameSifre->text(), u"\tpin"_s);
}

void tst_MainSettings::showingThePageReplacesUnsavedEdits()
{
    const std::unique_ptr<TMain> window = makeWindow();
    watchRestarts(window.get());
    showSettingsPage(window.get());
    // The blanks serve as a marker: the file gets the code trimmed, so a box without them later on
    // has been filled from the file.
    window->Edit_eBeyannameKullaniciKodu->setText(u" 12345678 "_s);
    window->Edit_eBeyannameParola->setText(u"parola"_s);
    window->Edit_eBeyannameSifre->setText(u"sifre"_s);
    QTest::mouseClick(window->Button_AyarlarKaydet, Qt::LeftButton);

    window->Edit_eBeyannameParola->setText(u"kaydedilmedi"_s);
    window->PageControl->setCurrentWidget(window->Tab_OturumKurtar);
    QCoreApplication::processEvents();
    // Leaving the page reloads nothing; the unsaved text gives way when the page is shown again.
    QCOMPARE(window->Edit_eBeyannameParola->text(), u"kaydedilmedi"_s);
    showSettingsPage(window.get());

    QCOMPARE(window->Edit_eBeyannameKullaniciKodu->text(), u"12345678"_s);
    QCOMPARE(window->Edit_eBeyannameParola->text(), u"parola"_s);
    QCOMPARE(window->Edit_eBeyannameSifre->text(), u"sifre"_s);
}

void tst_MainSettings::saveWithAnUnreadableFileWritesNothing()
{
    // A folder in the file's place can be neither read nor written: the restart test fails first.
    QVERIFY(QDir().mkpath(settingsFile()));
    const std::unique_ptr<TMain> window = makeWindow();
    watchRestarts(window.get());
    window->Edit_eBeyannameKullaniciKodu->setText(u"1"_s);
    QTest::mouseClick(window->Button_AyarlarKaydet, Qt::LeftButton);

    QCOMPARE(m_restarts, 0);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(!m_messages.first().startsWith(u"Kayıt Edildi"_s), qPrintable(m_messages.first()));
    QVERIFY(QFileInfo(settingsFile()).isDir());
}

void tst_MainSettings::oturumKurtarSaveStoresTheTrimmedCode_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("plain") << u"12345678"_s << QByteArray("12345678");
    QTest::newRow("blanks around") << u"  12345678 \t"_s << QByteArray("12345678");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("blanks only") << u"   "_s << QByteArray();
}

void tst_MainSettings::oturumKurtarSaveStoresTheTrimmedCode()
{
    QFETCH(QString, box);
    QFETCH(QByteArray, expected);
    // The old value gives the empty rows their meaning: they pass only if the save overwrites it
    // instead of skipping a blank box.
    store("Edit_TabOturumKurtar_KullaniciKodu", "eski");

    const std::unique_ptr<TMain> window = makeWindow();
    window->Edit_TabOturumKurtar_KullaniciKodu->setText(box);
    QTest::mouseClick(window->Button_TabOturumKurtar_Kaydet, Qt::LeftButton);

    QCOMPARE(m_messages, QStringList{u"Kayıt Edildi."_s});
    QCOMPARE(stored("Edit_TabOturumKurtar_KullaniciKodu"), expected);
    QCOMPARE(window->Edit_TabOturumKurtar_KullaniciKodu->text(), box);

    // The next start fills the box with what was stored.
    const std::unique_ptr<TMain> next = makeWindow();
    next->show();
    QVERIFY(QTest::qWaitForWindowExposed(next.get()));
    QCOMPARE(next->Edit_TabOturumKurtar_KullaniciKodu->text(), QString::fromLatin1(expected));
}

void tst_MainSettings::oturumKurtarSaveFailureIsReported()
{
    QVERIFY(QDir().mkpath(settingsFile()));
    const std::unique_ptr<TMain> window = makeWindow();
    window->Edit_TabOturumKurtar_KullaniciKodu->setText(u"12345678"_s);
    QTest::mouseClick(window->Button_TabOturumKurtar_Kaydet, Qt::LeftButton);

    QCOMPARE(m_messages.size(), 1);
    // Just the frame around the reason is fixed; the wording between the brackets is left open.
    QVERIFY2(m_messages.first().startsWith(u"Kayıt Edilemedi! ("_s) && m_messages.first().endsWith(u')'),
             qPrintable(m_messages.first()));
    QCOMPARE(window->Edit_TabOturumKurtar_KullaniciKodu->text(), u"12345678"_s);
}

QTEST_MAIN(tst_MainSettings)
#include "tst_mainsettings.moc"
