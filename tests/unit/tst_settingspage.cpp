/*
 * Tests how SettingsPage saves and shows three credential texts kept in the "Ayarlar" table of an
 * ExDB file. init() gives each test a fresh temporary folder, database, credential store and page.
 * The page works through m_db, while stored() and storeRaw() open the same file through a TExDB of
 * their own, so the checks see what reached the disk and not what the page remembers. What the
 * page reports lands in m_messages, and its restart requests are counted in m_restarts. The tests
 * near the end call AyarlarTable and TrimBlanks directly.
 */
#include "AnsiCodePage.h"
#include "AppError.h"
#include "AyarlarTable.h"
#include "CredentialStore.h"
#include "ExDB.h"
#include "ExDBTestFiles.h"
#include "ExLib.h"
#include "FileModes.h"
#include "RecordingMessages.h"
#include "SettingsPage.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace ExDBTestFiles;

namespace {

const QByteArray kDefaultKey = "Rq9#Vb2!Xm&Kz7$";
const QString kSaved = u"Kayıt Edildi."_s;
const QString kSavedRestarting = u"Kayıt Edildi, Uygulama Yeniden Başlatılıyor."_s;

using Credentials = SettingsPage::Credentials;

} // namespace

// Makes the struct known to Qt's metatype system, through which QTest stores data columns and
// QFETCH checks their type. The macro belongs at file scope, outside any namespace.
Q_DECLARE_METATYPE(Credentials)

class tst_SettingsPage : public QObject
{
    Q_OBJECT

private:
    // Declared in the order they build on each other: the store and the page are made from *m_db,
    // whose file lies in m_dir. Members are destroyed backwards, so the dependents go first even
    // without cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TExDB> m_db;
    std::unique_ptr<CredentialStore> m_credentials;
    std::unique_ptr<SettingsPage> m_page;
    RecordingMessages m_boxes;
    // An alias of the list inside m_boxes, not a copy: a message reported through m_boxes shows up
    // here at once.
    QStringList& m_messages = m_boxes.messages;
    // Raised by the restart callback that init() gives the page, so a test sees the request while
    // the process keeps running.
    int m_restarts = 0;

    QString file() const { return m_dir->filePath(u"Kandil.exdb"_s); }

    // What the three keys hold, read straight from the file.
    Credentials stored() const
    {
        TExDB db(file(), kDefaultKey, true, false);
        // The key is passed with its explicit size, because a QLatin1String need not end in a
        // null. The stored bytes are in the ANSI code page and must be converted before they can
        // be compared with a QString.
        auto read = [&db](QLatin1String key) {
            return AnsiCodePage::toUnicode(db.ReadKey("Ayarlar", QByteArray(key.data(), key.size())));
        };
        return {read(AyarlarTable::KullaniciKodu), read(AyarlarTable::Parola), read(AyarlarTable::Sifre)};
    }

    // Writes the values as given, blanks included, the way an earlier version or a hand edit may have.
    void storeRaw(const Credentials& values) const
    {
        TExDB db(file(), kDefaultKey, true, false);
        // The key names are spelled out, while stored() reads by the AyarlarTable constants.
        // Renaming a constant therefore makes the tests that start from storeRaw() fail, as values
        // in existing files would no longer be found.
        db.WriteKey("Ayarlar", "Edit_eBeyannameKullaniciKodu", AnsiCodePage::fromUnicode(values.KullaniciKodu));
        db.WriteKey("Ayarlar", "Edit_eBeyannameParola", AnsiCodePage::fromUnicode(values.Parola));
        db.WriteKey("Ayarlar", "Edit_eBeyannameSifre", AnsiCodePage::fromUnicode(values.Sifre));
    }

    // What showing the page puts into the boxes.
    Credentials shown() const
    {
        Credentials boxes;
        // Assignment binds tighter than the comma, so the lambda copies the values and then
        // returns true. If the page never called it, the boxes would come back empty.
        m_page->showStored([&boxes](const Credentials& stored) { return boxes = stored, true; });
        return boxes;
    }

    // A failed QCOMPARE returns only from this helper: the test is marked as failed, yet the
    // caller goes on with its next line.
    static void compareCredentials(const Credentials& actual, const Credentials& expected)
    {
        QCOMPARE(actual.KullaniciKodu, expected.KullaniciKodu);
        QCOMPARE(actual.Parola, expected.Parola);
        QCOMPARE(actual.Sifre, expected.Sifre);
    }

private slots:
    // QTest calls this before each test function and, for data-driven ones, before each row, so no
    // row meets the file of the row before.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_db = std::make_unique<TExDB>(file(), kDefaultKey, true, false);
        // Without a keyring: the file keeps all three, as it always did.
        m_credentials = std::make_unique<CredentialStore>(*m_db, nullptr);
        m_page = std::make_unique<SettingsPage>(*m_db, *m_credentials, m_boxes, [this] { ++m_restarts; });
        // One test object serves the whole run, so messages and restarts of the previous test have
        // to be dropped, along with whatever building the page may have reported.
        m_boxes.clear();
        m_restarts = 0;
    }

    // The page and the store were built on *m_db and go before it. The folder goes last, when
    // nothing that uses a file in it is left.
    void cleanup()
    {
        m_page.reset();
        m_credentials.reset();
        m_db.reset();
        m_dir.reset();
    }

    // A restart is expected only in rows where all three stored texts were blank before and all
    // three boxes are filled now.
    void save_data()
    {
        // False leaves the keys out of the file, true writes them even when they are empty. Both
        // starts must behave alike, as the rows "first run, all three filled" and "all three saved
        // empty before" show.
        QTest::addColumn<bool>("storedBefore");
        QTest::addColumn<Credentials>("before");
        QTest::addColumn<Credentials>("boxes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Credentials>("after");
        const Credentials none;
        const Credentials full = {u"1234567"_s, u"parola"_s, u"sifre"_s};
        QTest::newRow("first run, all three filled") << false << none << full << kSavedRestarting << full;
        // Blanks are cut before anything is decided or stored: " 1234567\t" becomes "1234567", and
        // the result equals the row above.
        QTest::newRow("first run, blanks around the texts")
            << false << none << Credentials{u" 1234567\t"_s, u"  parola "_s, u"\r\nsifre"_s} << kSavedRestarting
            << full;
        QTest::newRow("first run, PIN missing") << false << none << Credentials{u"1234567"_s, u"parola"_s, QString()}
                                                << kSaved << Credentials{u"1234567"_s, u"parola"_s, QString()};
        // A PIN of " \t " trims to nothing, so it counts as missing: no restart, and an empty text
        // is stored instead of the blanks.
        QTest::newRow("first run, PIN only blanks")
            << false << none << Credentials{u"1234567"_s, u"parola"_s, u" \t "_s} << kSaved
            << Credentials{u"1234567"_s, u"parola"_s, QString()};
        QTest::newRow("first run, nothing filled") << false << none << none << kSaved << none;
        // One stored text is enough to rule out the restart, even though the set becomes complete
        // only now.
        QTest::newRow("PIN added after a partial save")
            << true << Credentials{u"1234567"_s, u"parola"_s, QString()} << full << kSaved << full;
        QTest::newRow("only the user code stored")
            << true << Credentials{u"1234567"_s, QString(), QString()} << full << kSaved << full;
        QTest::newRow("all three saved empty before") << true << none << full << kSavedRestarting << full;
        QTest::newRow("stored blanks count as empty")
            << true << Credentials{u" "_s, u"\t"_s, u"\r\n"_s} << full << kSavedRestarting << full;
        QTest::newRow("changing saved credentials") << true << full << Credentials{u"7654321"_s, u"yeni"_s, u"pin"_s}
                                                    << kSaved << Credentials{u"7654321"_s, u"yeni"_s, u"pin"_s};
        // Empty boxes are a real change: they overwrite the stored texts instead of being skipped.
        QTest::newRow("clearing saved credentials") << true << full << none << kSaved << none;
    }

    void save()
    {
        QFETCH(bool, storedBefore);
        QFETCH(Credentials, before);
        QFETCH(Credentials, boxes);
        QFETCH(QString, message);
        QFETCH(Credentials, after);
        // Under umask 022 a file made with the usual 0666 ends up as 0644, so the 0600 checked at
        // the end cannot come from the tester's own umask.
        const FileModes::ScopedUmask mask(022);
        if (storedBefore)
            storeRaw(before);
        m_page->save(boxes);
        QCOMPARE(m_messages, QStringList{message});
        QCOMPARE(m_restarts, message == kSavedRestarting ? 1 : 0);
        compareCredentials(stored(), after);
        // The store has no keyring here, so a password or PIN that is kept can only be in the
        // settings file.
        QCOMPARE(m_page->secretPlaceText(), after.secret().isEmpty()
                                                ? u"Kayıtlı parola ve şifre yok."_s
                                                : u"Parola ve şifre ayar dosyasında saklanıyor."_s);
        // The credentials' file is its owner's alone, made or rewritten.
        COMPARE_RIGHTS(FileModes::modeOf(file()), 0600);
    }

    // Restart only when the database held no credentials: once, and again after clearing them.
    void restartFollowsTheDatabase()
    {
        const Credentials full = {u"1234567"_s, u"parola"_s, u"sifre"_s};
        // A partial save already counts as stored credentials, so completing the set on the next
        // line asks for no restart.
        m_page->save({u"1234567"_s, u"parola"_s, QString()});
        m_page->save(full);
        QCOMPARE(m_restarts, 0);
        // Empties all three texts, so the next full save is a first one again and restarts; the
        // repeated save after it finds them stored and does not.
        m_page->save({});
        m_page->save(full);
        QCOMPARE(m_restarts, 1);
        m_page->save(full);
        QCOMPARE(m_restarts, 1);
        QCOMPARE(m_messages, (QStringList{kSaved, kSaved, kSaved, kSavedRestarting, kSaved}));
    }

    void showingThePageReadsTheStoredValues()
    {
        compareCredentials(shown(), Credentials());
        QCOMPARE(m_page->secretPlaceText(), u"Kayıtlı parola ve şifre yok."_s);
        // Written through another handle after the page was already shown once, so the page has to
        // read the database again. The blanks in the file are not shown either.
        storeRaw({u"  1234567 "_s, u"\tparola\r\n"_s, QString()});
        compareCredentials(shown(), {u"1234567"_s, u"parola"_s, QString()});

        // An edit that was never saved is not in the database, so showing the page brings back the stored text.
        m_page->save({u"1234567"_s, u"yeni parola"_s, QString()});
        compareCredentials(shown(), {u"1234567"_s, u"yeni parola"_s, QString()});
        QVERIFY(m_messages.size() == 1 && m_messages.first() == kSaved);
    }

    void charactersOutsideTheCodePageAreLost()
    {
        // The code page has the Turkish letters and the euro sign but no check mark, which is
        // stored as a question mark: "pa✓s€" comes back as "pa?s€".
        m_page->save({u"Çağrı"_s, u"pa✓s€"_s, u"şİğ"_s});
        compareCredentials(shown(), {u"Çağrı"_s, u"pa?s€"_s, u"şİğ"_s});
    }

    // A write that fails halfway puts back what the file held: never the new user code beside the old
    // password and PIN, which the next start would move over the new code's keyring entry.
    void failedWriteKeepsWhatTheFileHeld()
    {
#ifndef Q_OS_UNIX
        QSKIP("a disk that runs full is made with a file size limit, which Windows lacks");
#else
        const Credentials old = {u"1234567"_s, u"parola"_s, u"sifre"_s};
        storeRaw(old);
        // Measure the file after the first write on a copy, then let the device hold exactly that much.
        const QString copy = m_dir->filePath(u"copy.exdb"_s);
        QVERIFY(QFile::copy(file(), copy));
        // The same user code as in the save below, so the copy ends up with the size the real file
        // has after that step.
        TExDB(copy, kDefaultKey, true, false).WriteKey("Ayarlar", "Edit_eBeyannameKullaniciKodu", "7654321");
        const auto sizeAfterFirstWrite = rlim_t(QFileInfo(copy).size());
        QVERIFY(QFile::remove(copy));
        {
            // The limit is meant for the save alone, hence the block. The new password has 20
            // characters against the 6 of the old one, so writing it needs more room than is left.
            const FileSizeLimit full{sizeAfterFirstWrite};
            m_page->save({u"7654321"_s, u"uzun yeni bir parola"_s, u"pin"_s});
        }
        // The end of the text is the system's wording for EFBIG, the error of a write beyond the
        // file size limit.
        QCOMPARE(m_messages,
                 QStringList{u"Kayıt Edilemedi! (Cannot write file \""_s + file() + u"\". File too large)"_s});
        QCOMPARE(m_restarts, 0);
        compareCredentials(stored(), old);
#endif
    }

    void damageBehindTheKeysFailsTheWrite()
    {
        storeRaw({u"1234567"_s, u"parola"_s, u"sifre"_s});
        // One stray byte behind well-formed content: the keys before it can still be read, as
        // shown() proves below, but the save must refuse the file.
        QVERIFY(writeBytes(file(), fileBytes(file()) + "A"));
        const QByteArray before = fileBytes(file());
        compareCredentials(shown(), {u"1234567"_s, u"parola"_s, u"sifre"_s});
        m_page->save({u"1"_s, u"2"_s, u"3"_s});
        QCOMPARE(m_messages, QStringList{u"Kayıt Edilemedi! (Invalid property value)"_s});
        // Byte for byte the same, so the refused save neither cut off the stray byte nor changed a
        // key.
        QCOMPARE(fileBytes(file()), before);
    }

    void unreadableDatabaseStopsTheSaveBeforeWriting()
    {
        // Here reading fails already, so save() throws to its caller instead of reporting a
        // message as it does for the damaged end above.
        QVERIFY(writeBytes(file(), "A"));
        QString error;
        try {
            m_page->save({u"1"_s, u"2"_s, u"3"_s});
        } catch (const AppError& e) {
            error = e.text();
        }
        QCOMPARE(error, u"Invalid property value"_s);
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(fileBytes(file()), QByteArray("A"));
        QVERIFY_THROWS_EXCEPTION(AppError, shown());
    }

    void sessionRescueKeyIsKeptApart()
    {
        const AyarlarTable table(*m_db);
        table.Write(AyarlarTable::OturumKurtarKullaniciKodu, u"  9876543 "_s);
        QCOMPARE(table.Read(AyarlarTable::OturumKurtarKullaniciKodu), u"9876543"_s);
        m_page->save({u"1"_s, u"2"_s, u"3"_s});
        // Saving the page touches its own three keys and leaves this fourth one alone.
        QCOMPARE(table.Read(AyarlarTable::OturumKurtarKullaniciKodu), u"9876543"_s);
        QCOMPARE(table.Read(u"Edit_Yok"_s), QString());
    }

    void everyStoredBoxIsKeptUnderItsOwnName()
    {
        const AyarlarTable table(*m_db);
        // Each box gets its own name as its value, so two boxes sharing or swapping a key would be
        // noticed below.
        for (const QLatin1String box : AyarlarTable::StoredBoxes)
            table.Write(box, u"  "_s + box + u"\t"_s);
        // The complete list of keys: a box added to StoredBoxes has to be added here too.
        QCOMPARE(m_db->GetTableKeys("Ayarlar"),
                 (QList<QByteArray>{"Edit_eBeyannameKullaniciKodu", "Edit_eBeyannameParola", "Edit_eBeyannameSifre",
                                    "Edit_TabOturumKurtar_KullaniciKodu"}));
        for (const QLatin1String box : AyarlarTable::StoredBoxes) {
            const QByteArray name(box.data(), box.size());
            // Read without AyarlarTable, which shows that the blanks are removed when writing and
            // not merely when reading.
            QCOMPARE(m_db->ReadKey("Ayarlar", name), name);
            QCOMPARE(table.Read(box), QString(box));
        }
    }

    void trim_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blanks only") << u"  \t "_s << QString();
        QTest::newRow("blanks around") << u" a b "_s << u"a b"_s;
        // Control characters are cut at both ends only: the tab between a and b stays.
        QTest::newRow("control characters") << u"\x01\r\na\tb\x1f"_s << u"a\tb"_s;
        // U+007F lies above the blank, so it stays and keeps the blanks behind it from being
        // trimmed.
        QTest::newRow("everything up to the blank, not beyond") << u"\x7f ab \x7f"_s << u"\x7f ab \x7f"_s;
        // QString::trimmed() would remove U+00A0 as a space, so it cannot stand in for
        // TrimBlanks().
        QTest::newRow("no-break space stays") << u"\u00A0x\u00A0"_s << u"\u00A0x\u00A0"_s;
        QTest::newRow("Turkish letters") << u" İğ "_s << u"İğ"_s;
    }

    void trim()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(TrimBlanks(text), trimmed);
    }
};

QTEST_GUILESS_MAIN(tst_SettingsPage)
#include "tst_settingspage.moc"
