#include "AnsiCodePage.h"
#include "AyarlarTable.h"
#include "DemoPortal.h"
#include "ExDB.h"
#include "InstallSettings.h"
#include "PortalAddresses.h"
#include "ProcessesInFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The demo account, on a portal that holds every document request for a minute without answering.
const DemoPortalOptions demoAccount = [] {
    DemoPortalOptions options = DemoPortalOptions::demoAccount();
    options.heldAfterDocuments = 0;
    options.heldMs = 60000;
    return options;
}();
const QString demoUser = demoAccount.userCode;

QStringList linesOf(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts);
}

QStringList fileLines(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? linesOf(file.readAll()) : QStringList();
}

// The text after "<prefix>" of the first line that starts with it; none when no line does.
std::optional<QString> markerValue(const QStringList& lines, const QString& prefix)
{
    for (const QString& line : lines) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return std::nullopt;
}

} // namespace

// Closing the real main window, in a process of its own since the close ends the process: with an
// open portal session the page's logout runs once behind the notice window and the program does
// not start again although the portal closes its pop-up window; without a session it just ends.
class tst_MainClose : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void closingTheWindow_data();
    void closingTheWindow();

private:
    // A folder with the child program, its Kandil.ini and a settings file with the demo credentials.
    QString installChild(const QTemporaryDir& folder) const;
    QProcessEnvironment childEnvironment(const QTemporaryDir& folder, const QString& mode) const;

    QTemporaryDir m_dir;
    std::unique_ptr<DemoPortal> m_portal;
    QString m_caFile;
};

void tst_MainClose::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_portal = std::make_unique<DemoPortal>(demoAccount);
    m_caFile = m_dir.filePath(u"ca.pem"_s);
    QVERIFY(m_portal->writeCaPem(m_caFile));
    QVERIFY(m_portal->start());
}

void tst_MainClose::cleanupTestCase()
{
    m_portal.reset();
}

QString tst_MainClose::installChild(const QTemporaryDir& folder) const
{
    const QString program = folder.filePath(QFileInfo(QStringLiteral(MAIN_CLOSE_CHILD)).fileName());
    if (!QFile::copy(QStringLiteral(MAIN_CLOSE_CHILD), program))
        return {};
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QSettings ini(folder.filePath(u"Kandil.ini"_s), QSettings::IniFormat);
    ini.setValue(u"Portal/Host"_s, m_portal->host());
    ini.setValue(u"Tls/ExtraCaFile"_s, m_caFile);
    ini.sync();

    // The settings file beside the program, under the program's name.
    TExDB db(folder.filePath(QFileInfo(program).completeBaseName() + u".exdb"_s),
             AnsiCodePage::fromUnicode(InstallSettings().storeKey), true, false);
    const AyarlarTable settings(db);
    settings.Write(AyarlarTable::KullaniciKodu, demoUser);
    settings.Write(AyarlarTable::Parola, demoAccount.password);
    settings.Write(AyarlarTable::Sifre, demoAccount.pin);
    return program;
}

QProcessEnvironment tst_MainClose::childEnvironment(const QTemporaryDir& folder, const QString& mode) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"QTWEBENGINE_DISABLE_SANDBOX"_s, u"1"_s);
    environment.insert(u"QTWEBENGINE_CHROMIUM_FLAGS"_s,
                       u"--disable-background-networking --disable-component-update"_s);
    environment.insert(u"QT_NO_GLIB"_s, u"1"_s);
    environment.insert(u"KANDIL_CONFIG"_s, folder.filePath(u"Kandil.ini"_s));
    // No message box shows; each one's text goes into the log.
    environment.insert(u"KANDIL_TEST_ANSWERS"_s, QString());
    environment.insert(u"KANDIL_TEST_MESSAGE_LOG"_s, folder.filePath(u"messages.log"_s));
    environment.insert(u"MAIN_CLOSE_DIR"_s, folder.path());
    environment.insert(u"MAIN_CLOSE_MODE"_s, mode);
    environment.insert(u"TMPDIR"_s, folder.path());
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        environment.insert(QLatin1String(variable), folder.filePath(u"xdg"_s));
    return environment;
}

void tst_MainClose::closingTheWindow_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("session");
    QTest::newRow("logged in: logout behind the notice window") << u"login"_s << true;
    QTest::newRow("login form not sent: ends at once") << u"no-session"_s << false;
    QTest::newRow("during a bulk run: ends as after a login") << u"run"_s << true;
}

void tst_MainClose::closingTheWindow()
{
    QFETCH(QString, mode);
    QFETCH(bool, session);
    m_portal->server().clearReceivedRequests();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir().mkpath(folder.filePath(u"xdg"_s)));
    QFile::setPermissions(folder.filePath(u"xdg"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString program = installChild(folder);
    QVERIFY(!program.isEmpty());

    QProcess child;
    child.setProcessEnvironment(childEnvironment(folder, mode));
    child.setWorkingDirectory(folder.path());
    qint64 endedAt = 0;
    connect(&child, &QProcess::finished, this, [&endedAt] { endedAt = QDateTime::currentMSecsSinceEpoch(); });
    child.start(program, {});
    QVERIFY2(child.waitForStarted(30000), qPrintable(child.errorString()));
    const qint64 pid = child.processId();
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        QFAIL(qPrintable(u"the child did not end:\n"_s + QString::fromUtf8(child.readAllStandardOutput()) +
                         QString::fromUtf8(child.readAllStandardError())));
    }
    const QStringList out = linesOf(child.readAllStandardOutput());
    const QString report = out.join(u'\n') + u"\n--- stderr:\n"_s + QString::fromUtf8(child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(report));
    QCOMPARE(child.exitCode(), 0);
    const std::optional<QString> closedAt = markerValue(out, u"closing at="_s);
    QVERIFY2(out.contains(u"login-form"_s) && closedAt, qPrintable(report));
    QVERIFY2(!out.contains(u"close-returned"_s) && !out.contains(u"loop-ended"_s) &&
                 !markerValue(out, u"download-returned"_s),
             qPrintable(report));
    // A run waiting for a request the portal holds adds nothing to the close: the process does not
    // wait for the request's read time limit (30 s), let alone for the portal's answer (60 s). The
    // figure is printed; the bound leaves room for a loaded machine.
    const qint64 closing = endedAt - closedAt->toLongLong();
    qInfo("the process ended %lld ms after the close", closing);
    if (mode == u"run"_s) {
        QVERIFY2(closing < 15000, qPrintable(QString::number(closing)));
        QCOMPARE(m_portal->server().receivedRequests(u"/belge"_s).size(), 1);
    }
    QCOMPARE(fileLines(folder.filePath(u"messages.log"_s)), QStringList());

    const std::optional<QString> notice = markerValue(out, u"notice-shown "_s);
    QCOMPARE(notice.has_value(), session);
    QString portalToken;
    if (session) {
        QCOMPARE(*notice, u"caption=Kandil on-top=1 close-button=0 visible=1 main-hidden=1"_s);
        QVERIFY2(out.indexOf(u"closing"_s) < out.indexOf(u"notice-shown "_s + *notice), qPrintable(report));
        const std::optional<QString> token = markerValue(out, u"logged-in token="_s);
        QVERIFY2(token && token->endsWith(u"&lang=tr"_s), qPrintable(report));
        portalToken = token->section(u'&', 0, 0);
        QVERIFY(!portalToken.isEmpty());
        // The portal's own logout ended the session and closed the pop-up window.
        QVERIFY(!m_portal->isSessionOpen(portalToken));
    }
    QVERIFY2(out.contains(u"popup-closed"_s) == session, qPrintable(report));

    // The work area's logout names the session by its token; besides it only the session close sent
    // by user code when the login window opened, before the login, may have reached the portal.
    const QString sessionClose = PortalAddresses(m_portal->host()).LogoutAddress(demoUser);
    const QString pageLogout = u"/eyeks?eyekscommand=ajaxlogout&redirectionpath=context1&TOKEN="_s + portalToken;
    int pageLogouts = 0;
    for (const ReceivedRequest& request : m_portal->server().receivedRequests(u"/eyeks?"_s)) {
        if (sessionClose.endsWith(request.target))
            continue;
        QVERIFY2(session && request.target == pageLogout, qPrintable(request.target));
        ++pageLogouts;
    }
    QCOMPARE(pageLogouts, session ? 1 : 0);

    // A restart is started before the first copy ends and records its start before anything else, so
    // once no copy runs from the folder the record is complete.
    QTRY_COMPARE_WITH_TIMEOUT(processesRunningFrom(folder.path()), 0, 30000);
    const QStringList starts = fileLines(folder.filePath(u"starts"_s));
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts.first(), u"start pid=%1"_s.arg(pid));
}

QTEST_MAIN(tst_MainClose)
#include "tst_mainclose.moc"
