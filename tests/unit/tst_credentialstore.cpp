#include "AnsiCodePage.h"
#include "CredentialStore.h"
#include "ExDB.h"
#include "HeldTimeouts.h"
#include "KeyringRefusal.h"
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
const QString kSaved = u"Kayıt Edildi."_s;
const QString kSavedRestarting = u"Kayıt Edildi, Uygulama Yeniden Başlatılıyor."_s;
const QString kInKeyring = u"Parola ve şifre sistemin parola deposunda saklanıyor."_s;
const QString kInFile = u"Parola ve şifre ayar dosyasında saklanıyor."_s;
const QString kRefused =
    u"Sistemin parola deposu kullanılamadı: \"Kaydet\"e yeniden basılana dek ayar dosyası kullanılır."_s;

using Credentials = CredentialStore::Credentials;
using Behaviour = MemorySecretStore::Behaviour;
using Place = CredentialStore::Place;

// The first value names the keyring entry, the other two are its content.
const Credentials kFull = {u"1234567"_s, u"parola"_s, u"sifre"_s};

} // namespace

Q_DECLARE_METATYPE(Credentials)
Q_DECLARE_METATYPE(Behaviour)

// The password and PIN in a keyring (in memory here, timed as the program times the real one, its time
// limits run out by the test): the settings page's save and show, the move from an older settings
// file, and every way a keyring fails.
class tst_CredentialStore : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TExDB> m_db;
    HeldTimeouts m_timeouts;
    MemorySecretStore* m_keyring = nullptr; // owned by m_credentials
    std::unique_ptr<CredentialStore> m_credentials;
    std::unique_ptr<SettingsPage> m_page;
    RecordingMessages m_boxes;
    // Refers to the list inside m_boxes, so it shows new messages without being fetched again.
    QStringList& m_messages = m_boxes.messages;
    int m_restarts = 0;

    QString file() const { return m_dir->filePath(u"Kandil.exdb"_s); }
    QString refusalFile() const { return m_dir->filePath(u"keyring-refused"_s); }

    // A start of the program: a store and a page of its own on the same files, its keyring holding
    // what the last one held.
    void restart()
    {
        const auto entries = m_keyring->entries;
        const auto behaviour = m_keyring->behaviour;
        const QStringList requests = m_keyring->requests;
        m_page.reset();
        m_credentials.reset();
        makeStore();
        m_keyring->entries = entries;
        m_keyring->behaviour = behaviour;
        m_keyring->requests = requests;
    }

    void makeStore()
    {
        auto keyring = std::make_unique<MemorySecretStore>();
        m_keyring = keyring.get();
        m_credentials = std::make_unique<CredentialStore>(
            *m_db, std::make_unique<TimedSecretStore>(std::move(keyring), m_timeouts.starter()),
            KeyringRefusal(refusalFile()));
        m_page = std::make_unique<SettingsPage>(*m_db, *m_credentials, m_boxes, [this] { ++m_restarts; });
    }

    // Lets the keyring's answers come, and then the time run out for those that did not.
    void runOutOfTime()
    {
        QCoreApplication::processEvents();
        m_timeouts.runOut();
        QCoreApplication::processEvents();
    }

    // The start of the main window: the boxes filled, an older file's password and PIN moved in.
    QList<Credentials> start()
    {
        QList<Credentials> fills;
        m_page->showStored([&fills](const Credentials& values) { return fills << values, true; });
        m_credentials->moveIn();
        const bool settled = QTest::qWaitFor(
            [&] {
                runOutOfTimeIfSilent();
                return !m_credentials->isWaiting();
            },
            5000);
        if (!settled)
            QTest::qFail("the keyring's answers never came", __FILE__, __LINE__);
        return fills;
    }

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
        const qsizetype before = m_messages.size();
        m_page->save(boxes);
        QTRY_VERIFY_WITH_TIMEOUT((runOutOfTimeIfSilent(), m_messages.size() > before), 5000);
        QVERIFY(!m_page->isSaving());
    }

    bool moveIn()
    {
        std::optional<bool> moved;
        m_credentials->moveIn([&moved](bool result) { moved = result; });
        return QTest::qWaitFor(
                   [&] {
                       runOutOfTimeIfSilent();
                       return moved.has_value();
                   },
                   5000) &&
               *moved;
    }

    void runOutOfTimeIfSilent()
    {
        if (m_keyring->behaviour == Behaviour::Silent)
            runOutOfTime();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_db = std::make_unique<TExDB>(file(), kDefaultKey, true, false);
        makeStore();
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
        QSignalSpy places(m_credentials.get(), &CredentialStore::stateChanged);
        QCOMPARE(m_credentials->place(), Place::Unknown);
        save({u" 1234567 "_s, u" parola"_s, u"sifre\t"_s});
        QCOMPARE(m_messages, QStringList{kSavedRestarting});
        QCOMPARE(m_restarts, 1);
        QCOMPARE(m_keyring->entries, (QMap<QString, PortalSecret>{{u"1234567"_s, {u"parola"_s, u"sifre"_s}}}));
        // Written, then read back before the file lets go.
        QCOMPARE(m_keyring->requests, (QStringList{u"load "_s, u"save 1234567"_s, u"load 1234567"_s}));
        compareCredentials(stored(), {u"1234567"_s, QString(), QString()});
        QCOMPARE(m_credentials->place(), Place::Keyring);
        QVERIFY(!places.isEmpty());
    }

    void showFillsFromTheFileThenFromTheKeyring()
    {
        storeInFile({u"1234567"_s, QString(), QString()});
        m_keyring->entries.insert(u"1234567"_s, {u"parola"_s, u"sifre"_s});
        QList<Credentials> fills;
        m_page->showStored([&fills](const Credentials& values) { return fills << values, true; });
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
        m_page->showStored([&fills](const Credentials& values) { return fills << values, true; });
        QCOMPARE(fills.size(), 1);
        compareCredentials(fills.first(), kFull);
        QVERIFY(!m_credentials->isLoadingSecret());
        QVERIFY(m_keyring->requests.isEmpty());
    }

    void showWithoutAnswerLeavesThemEmpty_data()
    {
        QTest::addColumn<Behaviour>("behaviour");
        QTest::addColumn<QString>("line");
        const QString noAnswer = u"Sistemin parola deposu yanıt vermedi; kayıtlı parola ve şifre değiştirilmedi."_s;
        QTest::newRow("no keyring") << Behaviour::NoKeyring << noAnswer;
        QTest::newRow("unlock refused") << Behaviour::RefusesUnlock << kRefused;
        QTest::newRow("no answer in time") << Behaviour::Silent << noAnswer;
    }

    void showWithoutAnswerLeavesThemEmpty()
    {
        QFETCH(Behaviour, behaviour);
        QFETCH(QString, line);
        storeInFile({u"1234567"_s, QString(), QString()});
        m_keyring->entries.insert(u"1234567"_s, {u"parola"_s, u"sifre"_s});
        m_keyring->behaviour = behaviour;
        QList<Credentials> fills;
        m_page->showStored([&fills](const Credentials& values) { return fills << values, true; });
        QCOMPARE(m_page->secretPlaceText(), u"Sistemin parola deposunun yanıtı bekleniyor."_s);
        QTRY_COMPARE_WITH_TIMEOUT((runOutOfTimeIfSilent(), fills.size()), 2, 5000);
        compareCredentials(fills.last(), {u"1234567"_s, QString(), QString()});
        // Not known where they are: neither the keyring nor the file is named.
        QCOMPARE(m_credentials->place(), Place::Unknown);
        QCOMPARE(m_page->secretPlaceText(), line);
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

    // While the move-in waits for the keyring, "Kaydet" waits too: a save then could be undone by it.
    void saveWaitsForTheMoveIn()
    {
        storeInFile(kFull);
        m_keyring->behaviour = Behaviour::Holds;
        std::optional<bool> moved;
        m_credentials->moveIn([&moved](bool result) { moved = result; });
        QVERIFY(!m_page->maySave());
        m_page->save({u"7654321"_s, u"yeni"_s, u"pin"_s});
        QVERIFY(m_messages.isEmpty());
        QVERIFY(m_keyring->answerHeld());
        QVERIFY(m_keyring->answerHeld());
        QTRY_VERIFY(moved.has_value());
        QVERIFY(*moved);
        QVERIFY(m_page->maySave());
        compareCredentials(stored(), {u"1234567"_s, QString(), QString()});
        QCOMPARE(m_keyring->entries.value(u"1234567"_s), (PortalSecret{u"parola"_s, u"sifre"_s}));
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

    // An entry is removed only by boxes that showed it and were emptied: a new user code leaves the
    // old one's entry as it is.
    void changingTheUserCodeKeepsTheOldEntry()
    {
        storeInFile({u"1111111"_s, QString(), QString()});
        m_keyring->entries.insert(u"1111111"_s, {u"eski"_s, u"0000"_s});
        start();
        save({u"2222222"_s, u"yeni"_s, u"1234"_s});
        QCOMPARE(m_messages, QStringList{kSaved});
        QCOMPARE(m_keyring->entries, (QMap<QString, PortalSecret>{{u"1111111"_s, {u"eski"_s, u"0000"_s}},
                                                                  {u"2222222"_s, {u"yeni"_s, u"1234"_s}}}));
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
        save({u"Çağrı✓"_s, u"pa✓s€"_s, u"şİğ"_s});
        QCOMPARE(m_keyring->entries.keys(), QStringList{u"Çağrı?"_s});
        QCOMPARE(m_keyring->entries.value(u"Çağrı?"_s), (PortalSecret{u"pa✓s€"_s, u"şİğ"_s}));
        QList<Credentials> fills;
        m_page->showStored([&fills](const Credentials& values) { return fills << values, true; });
        QTRY_COMPARE(fills.size(), 2);
        compareCredentials(fills.last(), {u"Çağrı?"_s, u"pa✓s€"_s, u"şİğ"_s});
    }

    // "Kaydet" while the keyring's answer is on its way (an unlock prompt may hold it for a minute):
    // the boxes still show the file's empty password, and a save then would remove the entry.
    void kaydetWaitsForTheKeyringsAnswer()
    {
        storeInFile({u"1234567"_s, QString(), QString()});
        m_keyring->entries.insert(u"1234567"_s, {u"parola"_s, u"sifre"_s});
        m_keyring->behaviour = Behaviour::Holds;
        QList<Credentials> fills;
        m_page->showStored([&fills](const Credentials& values) { return fills << values, true; });
        QVERIFY(!m_page->maySave());
        m_page->save(fills.last());
        QVERIFY(m_keyring->answerHeld());
        QTRY_COMPARE(fills.size(), 2);
        compareCredentials(fills.last(), kFull);
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(m_keyring->entries.value(u"1234567"_s), (PortalSecret{u"parola"_s, u"sifre"_s}));
        QCOMPARE(m_keyring->requests, QStringList{u"load 1234567"_s});
        QVERIFY(m_page->maySave());
        QCOMPARE(m_page->secretPlaceText(), kInKeyring);
    }

    void emptySaveOfWhatWasNotKnownRemovesNothing_data()
    {
        QTest::addColumn<Behaviour>("behaviour");
        QTest::newRow("unlock dismissed") << Behaviour::RefusesUnlock;
        QTest::newRow("no answer in time") << Behaviour::Silent;
        QTest::newRow("no keyring") << Behaviour::NoKeyring;
    }

    // Empty boxes that showed no password, because the keyring did not give it, remove nothing: what
    // is stored was not known.
    void emptySaveOfWhatWasNotKnownRemovesNothing()
    {
        QFETCH(Behaviour, behaviour);
        storeInFile({u"1234567"_s, QString(), QString()});
        m_keyring->entries.insert(u"1234567"_s, {u"parola"_s, u"sifre"_s});
        m_keyring->behaviour = behaviour;
        compareCredentials(start().last(), {u"1234567"_s, QString(), QString()});
        m_keyring->behaviour = Behaviour::Answers;
        save({u"1234567"_s, QString(), QString()});
        QCOMPARE(m_messages, QStringList{kSaved});
        QCOMPARE(m_keyring->entries.value(u"1234567"_s), (PortalSecret{u"parola"_s, u"sifre"_s}));
        restart();
        compareCredentials(start().last(), kFull);
    }

    void emptiedBoxesThatShowedTheEntryRemoveIt()
    {
        storeInFile({u"1234567"_s, QString(), QString()});
        m_keyring->entries.insert(u"1234567"_s, {u"parola"_s, u"sifre"_s});
        compareCredentials(start().last(), kFull);
        save({u"1234567"_s, u" "_s, QString()});
        QCOMPARE(m_messages, QStringList{kSaved});
        QVERIFY(m_keyring->entries.isEmpty());
        compareCredentials(stored(), {u"1234567"_s, QString(), QString()});
        QCOMPARE(m_credentials->place(), Place::None);
        QCOMPARE(m_page->secretPlaceText(), u"Kayıtlı parola ve şifre yok."_s);
    }

    // A removal whose time ran out may still land: the user is told it failed, the file keeps what the
    // boxes showed, and when the keyring's late answer comes nothing acts on it.
    void removalPastItsTimeLosesNothing()
    {
        storeInFile({u"1234567"_s, QString(), QString()});
        m_keyring->entries.insert(u"1234567"_s, {u"parola"_s, u"sifre"_s});
        start();
        m_keyring->behaviour = Behaviour::Holds;
        m_page->save({u"1234567"_s, QString(), QString()});
        QVERIFY(!m_page->maySave());
        m_timeouts.runOut();
        QTRY_COMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first(), u"Kayıt Edilemedi! (Sistemin parola deposu silmeyi onaylamadı; parola ve şifre "
                                     u"ayar dosyasında saklanıyor.)"_s);
        compareCredentials(stored(), kFull);
        QCOMPARE(m_page->secretPlaceText(), kInFile);
        // The late answer: the entry goes, as was asked, and nothing else happens.
        QVERIFY(m_keyring->answerHeld());
        QCoreApplication::processEvents();
        QVERIFY(m_keyring->entries.isEmpty());
        compareCredentials(stored(), kFull);
        QCOMPARE(m_page->secretPlaceText(), kInFile);
        QCOMPARE(m_messages.size(), 1);
        restart();
        m_keyring->behaviour = Behaviour::Answers;
        compareCredentials(start().last(), kFull);
    }

    // One request at a time: while one whose time ran out is still out, the next is answered at once
    // and never reaches the keyring, where it would run minutes later behind the first.
    void oneRequestAtATime()
    {
        HeldTimeouts timeouts;
        auto keyring = std::make_unique<MemorySecretStore>();
        MemorySecretStore& inner = *keyring;
        inner.behaviour = Behaviour::Holds;
        TimedSecretStore timed(std::move(keyring), timeouts.starter());
        using Outcome = SecretStore::Outcome;
        QList<Outcome> answers;
        const auto record = [&answers](const SecretStore::Answer& answer) { answers << answer.outcome; };
        timed.load(u"1234567"_s, record);
        timeouts.runOut();
        QCOMPARE(answers, QList<Outcome>{Outcome::NoAnswer});
        QVERIFY(timed.isBusy());
        timed.save(u"1234567"_s, {u"parola"_s, u"sifre"_s}, record);
        QTRY_COMPARE(answers.size(), 2);
        QCOMPARE(answers.last(), Outcome::NoAnswer);
        QCOMPARE(inner.requests, QStringList{u"load 1234567"_s});
        // The late answer reaches nobody, and the keyring is free again.
        QVERIFY(inner.answerHeld());
        QCOMPARE(answers.size(), 2);
        QVERIFY(!timed.isBusy());
        inner.behaviour = Behaviour::Answers;
        timed.save(u"1234567"_s, {u"parola"_s, u"sifre"_s}, record);
        QTRY_COMPARE(answers.size(), 3);
        QCOMPARE(answers.last(), Outcome::Done);
        QCOMPARE(inner.entries.value(u"1234567"_s), (PortalSecret{u"parola"_s, u"sifre"_s}));
    }

    // A cancelled prompt (the password of a keyring yet to be made) is raised once: the next starts
    // leave the keyring alone and the file keeps the password and PIN until "Kaydet" asks again.
    void cancelledPromptIsNotRaisedAgainByAStart()
    {
        storeInFile(kFull);
        m_keyring->behaviour = Behaviour::CancelsPrompt;
        for (int run = 0; run < 3; ++run) {
            restart();
            compareCredentials(start().last(), kFull);
        }
        QCOMPARE(m_keyring->requests, QStringList{u"save 1234567"_s});
        compareCredentials(stored(), kFull);
        QCOMPARE(m_page->secretPlaceText(), kInFile + u" "_s + kRefused);
        QVERIFY(QFile::exists(refusalFile()));
        m_keyring->behaviour = Behaviour::Answers;
        save(kFull);
        QCOMPARE(m_messages, QStringList{kSaved});
        QCOMPARE(m_keyring->requests, (QStringList{u"save 1234567"_s, u"save 1234567"_s, u"load 1234567"_s}));
        compareCredentials(stored(), {u"1234567"_s, QString(), QString()});
        QCOMPARE(m_page->secretPlaceText(), kInKeyring);
        QVERIFY(!QFile::exists(refusalFile()));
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
