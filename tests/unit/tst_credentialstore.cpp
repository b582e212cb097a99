/*
 * Tests where a password and PIN end up when they are saved, shown or moved in. Each test gets a
 * new folder, settings file, in-memory keyring and page from init, and sets the keyring's
 * behaviour before it acts. Saves go through SettingsPage, which answers with a message, while the
 * move-in goes straight to CredentialStore, which answers through a callback. Either answer may
 * come later from the event loop, so the helpers save and moveIn wait for it. The checks then
 * compare the file, the keyring's entries and the requests it received.
 */
#include "AnsiCodePage.h"
#include "CredentialStore.h"
#include "ExDB.h"
#include "MemorySecretStore.h"
#include "PortalSecret.h"
#include "RecordingMessages.h"
#include "SettingsPage.h"
#include "TimedSecretStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kDefaultKey = "Rq9#Vb2!Xm&Kz7$";
// Which of the two texts appears tells whether the save also led to a restart; m_restarts counts
// the restarts themselves.
const QString kSaved = u"Kayıt Edildi."_s;
const QString kSavedRestarting = u"Kayıt Edildi, Uygulama Yeniden Başlatılıyor."_s;
// Short enough for the tests, long enough for an answer from the event loop.
constexpr int kAnswerTimeMs = 300;

using Credentials = CredentialStore::Credentials;
using Behaviour = MemorySecretStore::Behaviour;
using Place = CredentialStore::Place;

// The first value names the keyring entry, the other two are its content.
const Credentials kFull = {u"1234567"_s, u"parola"_s, u"sifre"_s};

} // namespace

Q_DECLARE_METATYPE(Credentials)
Q_DECLARE_METATYPE(Behaviour)

// The password and PIN in a keyring (in memory here, timed as the program times the real one): the
// settings page's save and show, the move from an older settings file, and every way a keyring fails.
class tst_CredentialStore : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TExDB> m_db;
    MemorySecretStore* m_keyring = nullptr; // owned by m_credentials
    std::unique_ptr<CredentialStore> m_credentials;
    std::unique_ptr<SettingsPage> m_page;
    RecordingMessages m_boxes;
    // Refers to the list inside m_boxes, so it shows new messages without being fetched again.
    QStringList& m_messages = m_boxes.messages;
    int m_restarts = 0;

    QString file() const { return m_dir->filePath(u"Kandil.exdb"_s); }

    Credentials stored() const { return m_credentials->readFile(); }

    // Writes through a TExDB of its own, closed on return, although m_db already has the same file
    // open; the tests rely on the store seeing these values afterwards. The text goes through the
    // ANSI code page, so characters outside it do not survive.
    void storeInFile(const Credentials& values) const
    {
        TExDB db(file(), kDefaultKey, true, false);
        db.WriteKey("Ayarlar", "Edit_eBeyannameKullaniciKodu", AnsiCodePage::fromUnicode(values.KullaniciKodu));
        db.WriteKey("Ayarlar", "Edit_eBeyannameParola", AnsiCodePage::fromUnicode(values.Parola));
        db.WriteKey("Ayarlar", "Edit_eBeyannameSifre", AnsiCodePage::fromUnicode(values.Sifre));
    }

    // A failed QCOMPARE leaves only this helper: the test is marked as failed, but its caller goes
    // on with the next line.
    static void compareCredentials(const Credentials& actual, const Credentials& expected)
    {
        QCOMPARE(actual.KullaniciKodu, expected.KullaniciKodu);
        QCOMPARE(actual.Parola, expected.Parola);
        QCOMPARE(actual.Sifre, expected.Sifre);
    }

    // Saves through the settings page and waits for its message.
    void save(const Credentials& boxes)
    {
        // Counted before the save, so that a message given from inside save ends the wait as well.
        const qsizetype before = m_messages.size();
        m_page->save(boxes);
        QTRY_VERIFY_WITH_TIMEOUT(m_messages.size() > before, 5000);
        QVERIFY(!m_page->isSaving());
    }

    bool moveIn()
    {
        // Stays empty until the callback comes, which keeps "no answer yet" apart from "answered
        // false" during the wait. The caller gets false for both.
        std::optional<bool> moved;
        m_credentials->moveIn([&moved](bool result) { moved = result; });
        return QTest::qWaitFor([&] { return moved.has_value(); }, 5000) && *moved;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_db = std::make_unique<TExDB>(file(), kDefaultKey, true, false);
        auto keyring = std::make_unique<MemorySecretStore>();
        // Taken before the keyring is moved into the timed wrapper, as the local pointer is null
        // afterwards.
        m_keyring = keyring.get();
        m_credentials = std::make_unique<CredentialStore>(
            *m_db, std::make_unique<TimedSecretStore>(std::move(keyring), kAnswerTimeMs));
        m_page = std::make_unique<SettingsPage>(*m_db, *m_credentials, m_boxes, [this] { ++m_restarts; });
        m_boxes.clear();
        m_restarts = 0;
    }

    void cleanup()
    {
        // Released in the reverse order of init: the page was built on the store and the database,
        // and the store on the database. Left to init, the folder and the database would be
        // replaced while the previous page still stood on them.
        m_page.reset();
        m_credentials.reset();
        m_db.reset();
        m_dir.reset();
    }

    void saveKeepsThePasswordAndPinInTheKeyring()
    {
        QSignalSpy places(m_credentials.get(), &CredentialStore::placeChanged);
        QCOMPARE(m_credentials->place(), Place::Unknown);
        // Blanks and tabs at the ends are dropped before anything is stored: " 1234567 " becomes
        // the entry name 1234567.
        save({u" 1234567 "_s, u" parola"_s, u"sifre\t"_s});
        QCOMPARE(m_messages, QStringList{kSavedRestarting});
        QCOMPARE(m_restarts, 1);
        // The first request below, "load " with nothing after it, asks for the entry of the empty
        // user code, because the new file holds none yet.
        QCOMPARE(m_keyring->entries, (QMap<QString, PortalSecret>{{u"1234567"_s, {u"parola"_s, u"sifre"_s}}}));
        // Written, then read back before the file lets go; the entry of the user code left behind goes.
        QCOMPARE(m_keyring->requests, (QStringList{u"load "_s, u"save 1234567"_s, u"load 1234567"_s, u"remove "_s}));
        compareCredentials(stored(), {u"1234567"_s, QString(), QString()});
        QCOMPARE(m_credentials->place(), Place::Keyring);
        QVERIFY(!places.isEmpty());
    }

    void showFillsFromTheFileThenFromTheKeyring()
    {
        storeInFile({u"1234567"_s, QString(), QString()});
        m_keyring->entries.insert(u"1234567"_s, {u"parola"_s, u"sifre"_s});
        QList<Credentials> fills;
        // No event is handled between this call and the next check, so the first fill has to come
        // from inside showStored.
        m_page->showStored([&fills](const Credentials& values) { fills << values; });
        QCOMPARE(fills.size(), 1); // the file's at once, nothing waits for the keyring
        compareCredentials(fills.first(), {u"1234567"_s, QString(), QString()});
        QVERIFY(m_credentials->isLoadingSecret());
        QTRY_COMPARE(fills.size(), 2);
        compareCredentials(fills.last(), kFull);
        QVERIFY(!m_credentials->isLoadingSecret());
        QCOMPARE(m_credentials->place(), Place::Keyring);
    }

    void showWithAFileThatHoldsThemAsksNoKeyring()
    {
        storeInFile(kFull);
        QList<Credentials> fills;
        m_page->showStored([&fills](const Credentials& values) { fills << values; });
        QCOMPARE(fills.size(), 1);
        compareCredentials(fills.first(), kFull);
        QVERIFY(!m_credentials->isLoadingSecret());
        // The keyring holds nothing in this test, so a needless request would show only here and
        // not in the values.
        QVERIFY(m_keyring->requests.isEmpty());
    }

    void showWithoutAnswerLeavesThemEmpty_data()
    {
        QTest::addColumn<Behaviour>("behaviour");
        QTest::newRow("no keyring") << Behaviour::NoKeyring;
        QTest::newRow("unlock refused") << Behaviour::RefusesUnlock;
        QTest::newRow("no answer in time") << Behaviour::Silent;
    }

    void showWithoutAnswerLeavesThemEmpty()
    {
        QFETCH(Behaviour, behaviour);
        storeInFile({u"1234567"_s, QString(), QString()});
        // The entry is there, so the empty fields at the end come from the keyring's behaviour and
        // not from a missing entry.
        m_keyring->entries.insert(u"1234567"_s, {u"parola"_s, u"sifre"_s});
        m_keyring->behaviour = behaviour;
        QList<Credentials> fills;
        m_page->showStored([&fills](const Credentials& values) { fills << values; });
        // The second fill comes even without an answer and repeats the file's values. For Silent
        // it comes only after the time limit of 300 ms, well within these 5 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(fills.size(), 2, 5000);
        compareCredentials(fills.last(), {u"1234567"_s, QString(), QString()});
        QCOMPARE(m_credentials->place(), Place::File);
    }

    void moveInFromAnOlderFile()
    {
        storeInFile(kFull);
        QVERIFY(moveIn());
        QCOMPARE(m_keyring->entries, (QMap<QString, PortalSecret>{{u"1234567"_s, {u"parola"_s, u"sifre"_s}}}));
        QCOMPARE(m_keyring->requests, (QStringList{u"save 1234567"_s, u"load 1234567"_s}));
        compareCredentials(stored(), {u"1234567"_s, QString(), QString()});
        QCOMPARE(m_credentials->place(), Place::Keyring);
        // Nothing left to move.
        QVERIFY(!moveIn());
        // Still the two requests of the first move: a file without password and PIN gives no
        // reason to ask the keyring.
        QCOMPARE(m_keyring->requests.size(), 2);
    }

    void moveInFailureKeepsTheFile_data()
    {
        QTest::addColumn<Behaviour>("behaviour");
        QTest::newRow("no keyring") << Behaviour::NoKeyring;
        QTest::newRow("unlock refused") << Behaviour::RefusesUnlock;
        QTest::newRow("write refused") << Behaviour::SaveFails;
        // The write is accepted but reading it back gives something else, so the file may be
        // emptied only after the two have been compared.
        QTest::newRow("read back differs") << Behaviour::ReadsBackOther;
        QTest::newRow("no answer in time") << Behaviour::Silent;
    }

    void moveInFailureKeepsTheFile()
    {
        QFETCH(Behaviour, behaviour);
        storeInFile(kFull);
        m_keyring->behaviour = behaviour;
        QVERIFY(!moveIn());
        compareCredentials(stored(), kFull);
        QCOMPARE(m_credentials->place(), Place::File);
    }

    // A save made while the move-in waits for the keyring is not undone by it.
    void saveDuringTheMoveInWins()
    {
        storeInFile(kFull);
        // Silent holds only for the call of moveIn. The switch to Answers comes before the save,
        // whose own requests have to get through while the move is still waiting.
        m_keyring->behaviour = Behaviour::Silent;
        std::optional<bool> moved;
        m_credentials->moveIn([&moved](bool result) { moved = result; });
        m_keyring->behaviour = Behaviour::Answers;
        save({u"7654321"_s, u"yeni"_s, u"pin"_s});
        QCOMPARE(m_messages, QStringList{kSaved});
        QTRY_VERIFY_WITH_TIMEOUT(moved.has_value(), 5000);
        // The move has to report failure and leave the file alone; otherwise the older values
        // would replace those of the save.
        QVERIFY(!*moved);
        compareCredentials(stored(), {u"7654321"_s, QString(), QString()});
        QCOMPARE(m_keyring->entries.value(u"7654321"_s), (PortalSecret{u"yeni"_s, u"pin"_s}));
    }

    void saveWithoutAKeyringKeepsThemInTheFile_data()
    {
        QTest::addColumn<Behaviour>("behaviour");
        QTest::newRow("no keyring") << Behaviour::NoKeyring;
        QTest::newRow("unlock refused") << Behaviour::RefusesUnlock;
        QTest::newRow("write refused") << Behaviour::SaveFails;
        QTest::newRow("read back differs") << Behaviour::ReadsBackOther;
        QTest::newRow("no answer in time") << Behaviour::Silent;
    }

    void saveWithoutAKeyringKeepsThemInTheFile()
    {
        QFETCH(Behaviour, behaviour);
        storeInFile({u"1234567"_s, QString(), QString()});
        m_keyring->behaviour = behaviour;
        save(kFull);
        // No restart is announced, because a user code was already stored before this save.
        QCOMPARE(m_messages, QStringList{kSaved});
        compareCredentials(stored(), kFull);
        QCOMPARE(m_credentials->place(), Place::File);
    }

    void changingTheUserCodeRemovesTheOldEntry()
    {
        storeInFile({u"1111111"_s, QString(), QString()});
        m_keyring->entries.insert(u"1111111"_s, {u"eski"_s, u"0000"_s});
        save({u"2222222"_s, u"yeni"_s, u"1234"_s});
        QCOMPARE(m_messages, QStringList{kSaved});
        // Compared repeatedly, since the old entry may disappear only after the message has come.
        QTRY_COMPARE(m_keyring->entries, (QMap<QString, PortalSecret>{{u"2222222"_s, {u"yeni"_s, u"1234"_s}}}));
        compareCredentials(stored(), {u"2222222"_s, QString(), QString()});
    }

    void clearingRemovesTheEntryAndTheNextCompleteSaveRestarts()
    {
        save(kFull);
        save({});
        QVERIFY(m_keyring->entries.isEmpty());
        compareCredentials(stored(), {});
        save(kFull);
        // A restart follows when nothing was stored before and the new set is complete. That holds
        // for the first save and again for the third, after the second has cleared everything.
        QCOMPARE(m_messages, (QStringList{kSavedRestarting, kSaved, kSavedRestarting}));
        QCOMPARE(m_restarts, 2);
    }

    // The restart test reads the keyring's password and PIN for an empty stored user code.
    void restartTestAsksTheKeyringForAnEmptyUserCode()
    {
        save({QString(), u"parola"_s, u"sifre"_s});
        QCOMPARE(m_keyring->entries.value(QString()), (PortalSecret{u"parola"_s, u"sifre"_s}));
        // The file alone looks empty at this point. Only the keyring's entry under the empty name
        // shows that something was stored before, and so the complete set brings no restart.
        save(kFull);
        QCOMPARE(m_messages, (QStringList{kSaved, kSaved}));
        QCOMPARE(m_restarts, 0);
    }

    // Characters the settings file's code page lacks stay in the keyring; the user code is the
    // account as the file gives it back.
    void theKeyringKeepsEveryCharacter()
    {
        // The code page has no check mark, so the file gives "Çağrı✓" back as "Çağrı?". The entry
        // has to carry that second form, or a later show would ask for a name that does not exist.
        // Password and PIN never pass through the file and keep their characters.
        save({u"Çağrı✓"_s, u"pa✓s€"_s, u"şİğ"_s});
        QCOMPARE(m_keyring->entries.keys(), QStringList{u"Çağrı?"_s});
        QCOMPARE(m_keyring->entries.value(u"Çağrı?"_s), (PortalSecret{u"pa✓s€"_s, u"şİğ"_s}));
        QList<Credentials> fills;
        m_page->showStored([&fills](const Credentials& values) { fills << values; });
        QTRY_COMPARE(fills.size(), 2);
        compareCredentials(fills.last(), {u"Çağrı?"_s, u"pa✓s€"_s, u"şİğ"_s});
    }

    void entryText_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("ours");
        QTest::addColumn<PortalSecret>("secret");
        QTest::newRow("ours") << u"{\"password\":\"pa\\\"ss\",\"pin\":\"1234\"}"_s << true
                              << PortalSecret{u"pa\"ss"_s, u"1234"_s};
        QTest::newRow("empty values") << u"{\"password\":\"\",\"pin\":\"\"}"_s << true << PortalSecret{};
        // Text that is not an object with both values as strings is refused as a whole; no
        // half-filled secret is returned.
        QTest::newRow("a bare password") << u"parola"_s << false << PortalSecret{};
        QTest::newRow("PIN missing") << u"{\"password\":\"x\"}"_s << false << PortalSecret{};
        QTest::newRow("PIN a number") << u"{\"password\":\"x\",\"pin\":1234}"_s << false << PortalSecret{};
    }

    void entryText()
    {
        QFETCH(QString, entry);
        QFETCH(bool, ours);
        QFETCH(PortalSecret, secret);
        const std::optional<PortalSecret> read = PortalSecret::fromEntry(entry);
        QCOMPARE(read.has_value(), ours);
        if (ours) {
            QCOMPARE(*read, secret);
            // Compares the secrets and not the texts, so toEntry is free to order or space its
            // output differently from the entry that was read.
            QCOMPARE(PortalSecret::fromEntry(read->toEntry()), read);
        }
    }
};

// The waits need an event loop but no window, so the application object without a GUI is enough.
QTEST_GUILESS_MAIN(tst_CredentialStore)
#include "tst_credentialstore.moc"
