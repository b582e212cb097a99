#include "CredentialStore.h"
#include "ExDB.h"
#include "InstallSettings.h"
#include "KeychainSecretStore.h"
#include "TimedSecretStore.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// A session without any Secret Service (the tests' bus address leads nowhere, as on a desktop whose
// keyring daemon is not running): QtKeychain answers with the same error as for a cancelled prompt,
// yet the user refused nothing, so the next start asks the keyring again.
class tst_KeyringAbsent : public QObject
{
    Q_OBJECT

private slots:
    void noSecretServiceIsNoRefusal()
    {
        QTemporaryDir folder;
        TExDB db(folder.filePath(u"Kandil.exdb"_s), InstallSettings().storeKey.toLatin1(), true, false);
        const QString refusalFile = folder.filePath(u"keyring-refused"_s);
        CredentialStore credentials(db,
                                    std::make_unique<TimedSecretStore>(std::make_unique<KeychainSecretStore>(), 30000),
                                    KeyringRefusal(refusalFile));
        std::optional<std::optional<QString>> failure;
        credentials.store({u"44444444444"_s, u"parola"_s, u"9999"_s},
                          [&failure](const std::optional<QString>& given) { failure = given; });
        QVERIFY(QTest::qWaitFor([&] { return failure.has_value(); }, 30000));
        QCOMPARE(*failure, std::nullopt);
        QCOMPARE(credentials.readFile(), (CredentialStore::Credentials{u"44444444444"_s, u"parola"_s, u"9999"_s}));
        QCOMPARE(credentials.place(), CredentialStore::Place::File);
        QVERIFY(!credentials.keyringRefused());
        QVERIFY(!QFileInfo::exists(refusalFile));
    }
};

QTEST_GUILESS_MAIN(tst_KeyringAbsent)
#include "tst_keyringabsent.moc"
