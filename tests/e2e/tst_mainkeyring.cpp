#include "AyarlarTable.h"
#include "BrowserDocument.h"
#include "DemoMainWindow.h"
#include "ExDB.h"
#include "KeyringPrompter.h"
#include "KeyringSession.h"
#include "PortalSecret.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

const QString kInKeyring = u"Parola ve şifre sistemin parola deposunda saklanıyor."_s;
const QString kRefused =
    u"Sistemin parola deposu kullanılamadı: \"Kaydet\"e yeniden basılana dek ayar dosyası kullanılır."_s;

} // namespace

// The real main window with a real Secret Service (GNOME Keyring on a private session bus) and the
// demo portal: the login form filled from the keyring, an older settings file moved into it, and
// the settings page's "Kaydet".
class tst_MainKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loginFormFilledFromTheKeyring();
    void olderSettingsFileMovesIn();
    void kaydetPutsThemInTheKeyring();
    void cancelledNewKeyringPromptComesOnce();

private:
    QString settingsFile() const;
    // The settings file of the window, as its values are given.
    void storeInFile(const QString& userCode, const QString& password, const QString& pin) const;
    QString fileValue(QLatin1String key) const;
    QString popupValue(const char* id) const;
    std::optional<PortalSecret> keyringEntry(const QString& userCode) const;

    std::unique_ptr<DemoMainWindow> m_rig;
    const DemoPortalOptions m_account = DemoPortalOptions::demoAccount();
};

void tst_MainKeyring::initTestCase()
{
    const QString reason = KeyringSession::unavailableReason();
    // An empty reason means the service can be used. A skip in initTestCase() skips the whole test
    // class.
    if (!reason.isEmpty())
        QSKIP(qPrintable(u"No Secret Service for this test: "_s + reason));
}

void tst_MainKeyring::init()
{
    m_rig = std::make_unique<DemoMainWindow>(m_account);
    QVERIFY(m_rig->start());
}

void tst_MainKeyring::cleanup()
{
    // The window goes first, so that it cannot use the entry any more when it is cleared.
    m_rig.reset();
    KeyringSession::secretTool({u"clear"_s, u"server"_s, u"Kandil"_s, u"user"_s, m_account.userCode});
}

QString tst_MainKeyring::settingsFile() const
{
    // An executable named tst_mainkeyring gives program/tst_mainkeyring.exdb in the rig's folder.
    return m_rig->dir.filePath(u"program/"_s + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                               u".exdb"_s);
}

void tst_MainKeyring::storeInFile(const QString& userCode, const QString& password, const QString& pin) const
{
    // The database is local and is closed on return, before the caller shows the window.
    TExDB db(settingsFile(), InstallSettings().storeKey.toLatin1(), true, false);
    const AyarlarTable table(db);
    table.Write(AyarlarTable::KullaniciKodu, userCode);
    table.Write(AyarlarTable::Parola, password);
    table.Write(AyarlarTable::Sifre, pin);
}

QString tst_MainKeyring::fileValue(QLatin1String key) const
{
    // Opened anew on each call, so the value comes from the file and not from what the window
    // holds in memory.
    TExDB db(settingsFile(), InstallSettings().storeKey.toLatin1(), true, false);
    return AyarlarTable(db).Read(key);
}

QString tst_MainKeyring::popupValue(const char* id) const
{
    // A missing field, or a script that gives no result, reads as an empty string. That lets the
    // tests poll before the login page has loaded. The id goes into the script unescaped.
    return BrowserDocument::evaluate(
               m_rig->window->WebBrowserPopup->page(),
               u"document.getElementById('%1') ? document.getElementById('%1').value : ''"_s.arg(QLatin1String(id)),
               false)
        .value_or(QVariant())
        .toString();
}

std::optional<PortalSecret> tst_MainKeyring::keyringEntry(const QString& userCode) const
{
    // None is returned both when no entry matches and when the entry's text cannot be read as a
    // password and PIN.
    const std::optional<QString> entry =
        KeyringSession::secretTool({u"lookup"_s, u"server"_s, u"Kandil"_s, u"user"_s, userCode});
    return entry ? PortalSecret::fromEntry(*entry) : std::nullopt;
}

// The file holds the user code alone; the password and PIN come from the keyring after the window
// is up, and the portal's login form gets them.
void tst_MainKeyring::loginFormFilledFromTheKeyring()
{
    storeInFile(m_account.userCode, QString(), QString());
    const QByteArray entry = PortalSecret{m_account.password, m_account.pin}.toEntry().toUtf8();
    QVERIFY(KeyringSession::secretTool({u"store"_s, u"--label=Kandil"_s, u"server"_s, u"Kandil"_s, u"user"_s,
                                        m_account.userCode, u"type"_s, u"plaintext"_s},
                                       entry));

    TMain& window = *m_rig->window;
    window.show();
    QVERIFY(waitUntil([&] { return popupValue("password1") == m_account.pin; }, 60000));
    QCOMPARE(popupValue("username"), m_account.userCode);
    QCOMPARE(popupValue("password2"), m_account.password);
    QCOMPARE(window.Edit_eBeyannameParola->text(), m_account.password);
    QCOMPARE(window.Label_AyarlarParolaDeposu->text(), kInKeyring);
    // The note beside the boxes says so in the same words.
    QVERIFY(window.Memo1->toPlainText().contains(u"- "_s + kInKeyring));
    QVERIFY(!window.Memo1->toPlainText().contains(u"program klasöründe"_s));
    QCOMPARE(fileValue(AyarlarTable::Parola), QString());
    QCOMPARE(m_rig->messages.log, QStringList{});
}

// An older settings file with all three: the form is filled from it at once, the keyring gets the
// password and PIN, and the file keeps the user code alone.
void tst_MainKeyring::olderSettingsFileMovesIn()
{
    storeInFile(m_account.userCode, m_account.password, m_account.pin);
    TMain& window = *m_rig->window;
    window.show();
    QVERIFY(waitUntil([&] { return popupValue("password1") == m_account.pin; }, 60000));
    // A filled form does not yet mean that the move is done, because the form is filled from the
    // file. The label is the sign to wait for before the keyring and the file are read.
    QVERIFY(waitUntil([&] { return window.Label_AyarlarParolaDeposu->text() == kInKeyring; }));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(keyringEntry(m_account.userCode), (PortalSecret{m_account.password, m_account.pin}));
    QCOMPARE(fileValue(AyarlarTable::KullaniciKodu), m_account.userCode);
    QCOMPARE(fileValue(AyarlarTable::Parola), QString());
    QCOMPARE(fileValue(AyarlarTable::Sifre), QString());
    QCOMPARE(m_rig->messages.log, QStringList{});
}

void tst_MainKeyring::kaydetPutsThemInTheKeyring()
{
    TMain& window = *m_rig->window;
    int restarts = 0;
    window.SetRestartRoutine([&restarts] { ++restarts; });
    window.show();
    window.PageControl->setCurrentWidget(window.TabSheet_Ayarlar);
    // "Kaydet" waits while the keyring is asked what it holds.
    QVERIFY(waitUntil([&] { return window.Button_AyarlarKaydet->isEnabled(); }));
    window.Edit_eBeyannameKullaniciKodu->setText(m_account.userCode);
    window.Edit_eBeyannameParola->setText(m_account.password);
    window.Edit_eBeyannameSifre->setText(m_account.pin);
    QTimer::singleShot(0, window.Button_AyarlarKaydet, &QPushButton::click);
    QVERIFY(waitUntil([&] { return !m_rig->messages.messages.isEmpty(); }));
    QCOMPARE(m_rig->messages.messages, QStringList{u"Kayıt Edildi, Uygulama Yeniden Başlatılıyor."_s});
    QCOMPARE(restarts, 1);
    QVERIFY(window.Button_AyarlarKaydet->isEnabled());
    QCOMPARE(keyringEntry(m_account.userCode), (PortalSecret{m_account.password, m_account.pin}));
    QCOMPARE(fileValue(AyarlarTable::KullaniciKodu), m_account.userCode);
    QCOMPARE(fileValue(AyarlarTable::Parola), QString());
    QCOMPARE(window.Label_AyarlarParolaDeposu->text(), kInKeyring);
}

// A desktop with no keyring yet: the first start's move-in raises the prompt for a new keyring's
// password, the user cancels it, and the next two starts raise it no more; the login form is filled
// from the file each time. Last: the session's keyring is gone afterwards.
void tst_MainKeyring::cancelledNewKeyringPromptComesOnce()
{
    QVERIFY(KeyringSession::deleteLoginKeyring());
    KeyringPrompter prompter(KeyringPrompter::Mode::CancelAtOnce);
    QVERIFY(prompter.isRegistered());
    storeInFile(m_account.userCode, m_account.password, m_account.pin);
    for (int start = 0; start < 3; ++start) {
        if (start > 0)
            QVERIFY(m_rig->restartWindow());
        TMain& window = *m_rig->window;
        window.show();
        QVERIFY(waitUntil([&] { return popupValue("password1") == m_account.pin; }, 60000));
        QVERIFY(waitUntil([&] { return window.Label_AyarlarParolaDeposu->text().endsWith(kRefused); }));
        QVERIFY(window.Button_AyarlarKaydet->isEnabled());
    }
    QCOMPARE(prompter.prompts(), 1);
    QCOMPARE(fileValue(AyarlarTable::Parola), m_account.password);
    QCOMPARE(fileValue(AyarlarTable::Sifre), m_account.pin);
    QCOMPARE(m_rig->messages.log, QStringList{});
}

KANDIL_KEYRING_TEST_MAIN(tst_MainKeyring, QApplication)
#include "tst_mainkeyring.moc"
