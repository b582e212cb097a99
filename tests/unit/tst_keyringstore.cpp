#include "AnsiCodePage.h"
#include "CredentialStore.h"
#include "ExDB.h"
#include "InstallSettings.h"
#include "KeychainSecretStore.h"
#ifndef Q_OS_WIN
#include "KeyringPrompter.h"
#endif
#include "KeyringSession.h"
#include "RecordingMessages.h"
#include "SettingsPage.h"
#include "TimedSecretStore.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Outcome = SecretStore::Outcome;
using Credentials = CredentialStore::Credentials;

const QByteArray kKey = InstallSettings().storeKey.toLatin1();

std::unique_ptr<SecretStore> timedKeyring(int answerTimeMs)
{
    return std::make_unique<TimedSecretStore>(std::make_unique<KeychainSecretStore>(), answerTimeMs);
}

// The keyring's answer to one request, waited for.
SecretStore::Answer ask(const std::function<void(SecretStore::Callback)>& request)
{
    std::optional<SecretStore::Answer> answer;
    request([&answer](const SecretStore::Answer& given) { answer = given; });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 30000))
        return {Outcome::NoAnswer, {}, u"the test waited in vain"_s};
    return *answer;
}

using KeyringSession::entryOf;

} // namespace

// The system keyring through QtKeychain against a real Secret Service (GNOME Keyring on a private
// session bus), run from Qt's own event loop as the program runs: the entry as other programs see
// it, the move from an older settings file, the settings page's save, and a locked keyring.
class tst_KeyringStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString reason = KeyringSession::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(u"No Secret Service for this test: "_s + reason));
    }

    void entryRoundTrip()
    {
        KeychainSecretStore store;
        const PortalSecret secret{u"pa ss\"✓"_s, u"1234"_s};
        QCOMPARE(ask([&](auto done) { store.save(u"11111111111"_s, secret, done); }).outcome, Outcome::Done);
        const std::optional<QString> seen = entryOf(u"11111111111"_s);
        QVERIFY(seen);
        QCOMPARE(PortalSecret::fromEntry(*seen), secret);

        const SecretStore::Answer loaded = ask([&](auto done) { store.load(u"11111111111"_s, done); });
        QCOMPARE(loaded.outcome, Outcome::Done);
        QCOMPARE(loaded.secret, secret);

        QCOMPARE(ask([&](auto done) { store.remove(u"11111111111"_s, done); }).outcome, Outcome::Done);
        QVERIFY(!entryOf(u"11111111111"_s));
        QCOMPARE(ask([&](auto done) { store.load(u"11111111111"_s, done); }).outcome, Outcome::NotFound);
    }

    void movedInFromAnOlderFile()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(u"Kandil.exdb"_s);
        TExDB db(file, kKey, true, false);
        const AyarlarTable table(db);
        table.Write(AyarlarTable::KullaniciKodu, u"22222222222"_s);
        table.Write(AyarlarTable::Parola, u"eski parola"_s);
        table.Write(AyarlarTable::Sifre, u"4321"_s);

        CredentialStore credentials(db,
                                    std::make_unique<TimedSecretStore>(std::make_unique<KeychainSecretStore>(), 30000));
        std::optional<bool> moved;
        credentials.moveIn([&moved](bool result) { moved = result; });
        QVERIFY(QTest::qWaitFor([&] { return moved.has_value(); }, 30000));
        QVERIFY(*moved);
        const std::optional<QString> seen = entryOf(u"22222222222"_s);
        QVERIFY(seen);
        QCOMPARE(PortalSecret::fromEntry(*seen), (PortalSecret{u"eski parola"_s, u"4321"_s}));
        // The file holds the user code and no password or PIN: empty values, as an older Kandil reads them.
        QCOMPARE(db.ReadKey("Ayarlar", "Edit_eBeyannameKullaniciKodu"), QByteArray("22222222222"));
        QCOMPARE(db.ReadKey("Ayarlar", "Edit_eBeyannameParola"), QByteArray());
        QVERIFY(db.ReadKey_Exist());
        QCOMPARE(db.ReadKey("Ayarlar", "Edit_eBeyannameSifre"), QByteArray());
        QCOMPARE(credentials.place(), CredentialStore::Place::Keyring);
    }

    void settingsPageSave()
    {
        QTemporaryDir folder;
        TExDB db(folder.filePath(u"Kandil.exdb"_s), kKey, true, false);
        CredentialStore credentials(db,
                                    std::make_unique<TimedSecretStore>(std::make_unique<KeychainSecretStore>(), 30000));
        RecordingMessages messages;
        int restarts = 0;
        SettingsPage page(db, credentials, messages, [&restarts] { ++restarts; });
        page.save({u" 33333333333 "_s, u"yeni parola "_s, u"5678"_s});
        QVERIFY(QTest::qWaitFor([&] { return !messages.messages.isEmpty(); }, 30000));
        QCOMPARE(messages.messages, QStringList{u"Kayıt Edildi, Uygulama Yeniden Başlatılıyor."_s});
        QCOMPARE(restarts, 1);
        const std::optional<QString> seen = entryOf(u"33333333333"_s);
        QVERIFY(seen);
        QCOMPARE(PortalSecret::fromEntry(*seen), (PortalSecret{u"yeni parola"_s, u"5678"_s}));
        QCOMPARE(credentials.readFile(), (Credentials{u"33333333333"_s, QString(), QString()}));
    }

    // "Kaydet" pressed while the keyring waits on its unlock prompt: the boxes show the file's empty
    // password, and nothing is saved or removed; once the prompt is gone the entry is still there.
    // It leaves the keyring locked.
    void kaydetWhileTheUnlockPromptIsOpen()
    {
#ifdef Q_OS_WIN
        QSKIP("the Credential Manager raises no unlock prompt: it is open while its user is logged in");
#else
        QVERIFY(KeyringSession::secretTool({u"store"_s, u"--label=Kandil"_s, u"server"_s, u"Kandil"_s, u"user"_s,
                                            u"55555555555"_s, u"type"_s, u"plaintext"_s},
                                           PortalSecret{u"parola"_s, u"1234"_s}.toEntry().toUtf8()));
        QVERIFY(KeyringSession::lockLoginKeyring());
        KeyringPrompter prompter(KeyringPrompter::Mode::Hold);
        QVERIFY(prompter.isRegistered());
        QTemporaryDir folder;
        TExDB db(folder.filePath(u"Kandil.exdb"_s), kKey, true, false);
        AyarlarTable(db).Write(AyarlarTable::KullaniciKodu, u"55555555555"_s);
        CredentialStore credentials(db, timedKeyring(60000));
        RecordingMessages messages;
        SettingsPage page(db, credentials, messages, [] {});
        Credentials boxes;
        page.showStored([&boxes](const Credentials& stored) { return boxes = stored, true; });
        QVERIFY(QTest::qWaitFor([&] { return prompter.isHolding(); }, 30000));
        QVERIFY(!page.maySave());
        page.save(boxes);
        prompter.cancel();
        QVERIFY(QTest::qWaitFor([&] { return !credentials.isWaiting(); }, 30000));
        QCOMPARE(messages.messages, QStringList{});
        QCOMPARE(prompter.prompts(), 1);
        QVERIFY(KeyringSession::hasEntry(u"55555555555"_s));
        QCOMPARE(credentials.readFile(), (Credentials{u"55555555555"_s, QString(), QString()}));
#endif
    }

    // Locked, and the unlock prompt cannot be shown (as when the user dismisses it): no answer, and
    // the file keeps the password.
    void lockedKeyringLeavesThemInTheFile()
    {
#ifdef Q_OS_WIN
        QSKIP("the Credential Manager has no lock of its own: it is open while its user is logged in");
#else
        QVERIFY(KeyringSession::lockLoginKeyring());
        QTemporaryDir folder;
        TExDB db(folder.filePath(u"Kandil.exdb"_s), kKey, true, false);
        CredentialStore credentials(db,
                                    std::make_unique<TimedSecretStore>(std::make_unique<KeychainSecretStore>(), 5000));
        std::optional<QString> failure = u"not finished"_s;
        credentials.store({u"44444444444"_s, u"parola"_s, u"9999"_s},
                          [&failure](const std::optional<QString>& given) { failure = given; });
        QVERIFY(QTest::qWaitFor([&] { return !failure || *failure != u"not finished"_s; }, 30000));
        QCOMPARE(failure, std::nullopt);
        QCOMPARE(credentials.readFile(), (Credentials{u"44444444444"_s, u"parola"_s, u"9999"_s}));
        QCOMPARE(credentials.place(), CredentialStore::Place::File);
#endif
    }

    // On Windows the entries the tests made are in the user's own Credential Manager: they go. (The
    // private keyring elsewhere goes with its session.)
    void cleanupTestCase()
    {
#ifdef Q_OS_WIN
        KeychainSecretStore store;
        for (const QString& userCode : {u"22222222222"_s, u"33333333333"_s})
            ask([&](auto done) { store.remove(userCode, done); });
#endif
    }

    // A desktop whose keyring must first be made: the start's move-in raises the prompt for the new
    // keyring's password, the user cancels it, and the next two starts raise it no more. The file
    // keeps the password and PIN. Last: the keyring is gone afterwards.
    void threeStartsWithACancelledNewKeyringPrompt()
    {
#ifdef Q_OS_WIN
        QSKIP("the Credential Manager raises no prompt for a new keyring: every user has one");
#else
        QVERIFY(KeyringSession::deleteLoginKeyring());
        KeyringPrompter prompter(KeyringPrompter::Mode::CancelAtOnce);
        QVERIFY(prompter.isRegistered());
        QTemporaryDir folder;
        TExDB db(folder.filePath(u"Kandil.exdb"_s), kKey, true, false);
        const Credentials older{u"66666666666"_s, u"parola"_s, u"4321"_s};
        const AyarlarTable table(db);
        table.Write(AyarlarTable::KullaniciKodu, older.KullaniciKodu);
        table.Write(AyarlarTable::Parola, older.Parola);
        table.Write(AyarlarTable::Sifre, older.Sifre);
        for (int start = 0; start < 3; ++start) {
            CredentialStore credentials(db, timedKeyring(30000), KeyringRefusal(folder.filePath(u"keyring-refused"_s)));
            credentials.show([](const Credentials&) { return true; });
            std::optional<bool> moved;
            credentials.moveIn([&moved](bool result) { moved = result; });
            QVERIFY(QTest::qWaitFor([&] { return moved.has_value(); }, 30000));
            QVERIFY(!*moved);
            QVERIFY(credentials.keyringRefused());
            QCOMPARE(credentials.readFile(), older);
        }
        QCOMPARE(prompter.prompts(), 1);
#endif
    }
};

KANDIL_KEYRING_TEST_MAIN(tst_KeyringStore, QCoreApplication)
#include "tst_keyringstore.moc"
