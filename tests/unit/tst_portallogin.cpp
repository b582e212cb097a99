/*
 * Checks how portal addresses are built from a host, how blanks are trimmed, and what PortalLogin
 * decides from the address of a page. The addresses come first: a PortalAddresses made from the
 * host is handed to PortalLogin, which recognises the start and login pages, takes the session
 * token out of the dispatch address and fills in the login form. A ScriptedListPage records the
 * filled fields, so no browser or portal is needed.
 */
#include "ExLib.h"
#include "PortalAddresses.h"
#include "PortalLogin.h"
#include "ScriptedListPage.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The port is part of the host text and has to reappear in the built addresses.
const QString host = u"portal.example:8443"_s;

} // namespace

// The portal addresses, the logout address for a user code, and the login decisions.
class tst_PortalLogin : public QObject
{
    Q_OBJECT

private slots:
    void addressesComeFromTheHost();
    void logoutAddress_data();
    void logoutAddress();
    void trimText_data();
    void trimText();
    void startAndLoginPages_data();
    void startAndLoginPages();
    void captureToken_data();
    void captureToken();
    void fillLoginForm_data();
    void fillLoginForm();
};

void tst_PortalLogin::addressesComeFromTheHost()
{
    const PortalAddresses addresses(host);
    QCOMPARE(addresses.StartPage(), u"https://portal.example:8443/index.html"_s);
    QCOMPARE(addresses.LoginPage(), u"https://portal.example:8443/giris.html"_s);
    QCOMPARE(addresses.LoginDispatch(), u"https://portal.example:8443/dispatch?cmd=LOGIN"_s);
}

void tst_PortalLogin::logoutAddress_data()
{
    QTest::addColumn<QString>("userCode");
    // The test appends "%3D%3D" to every token, so the ending is the same however much padding the
    // encoding itself produced.
    QTest::addColumn<QString>("token"); // the TOKEN value before "%3D%3D"
    QTest::newRow("one padding character removed") << u"ABC"_s << u"MCwwLDAsMCxBQkM"_s;
    QTest::newRow("two padding characters removed") << u"AB"_s << u"MCwwLDAsMCxBQg"_s;
    QTest::newRow("no padding to remove") << u"1234"_s << u"MCwwLDAsMCwxMjM0"_s;
    // Gives the same token as plain "ABC", so the user code is trimmed before it is encoded.
    QTest::newRow("blanks around") << u"  ABC \t"_s << u"MCwwLDAsMCxBQkM"_s;
    QTest::newRow("control characters around") << u"\u0001ABC\r\n"_s << u"MCwwLDAsMCxBQkM"_s;
    QTest::newRow("Turkish letters from UTF-8") << u"ÇİĞ"_s << u"MCwwLDAsMCzDh8SwxJ4"_s;
    // Plus and slash stay as they are, neither percent-encoded nor swapped for the URL-safe Base64
    // characters.
    QTest::newRow("plus and slash unchanged") << u">>>?"_s << u"MCwwLDAsMCw+Pj4/"_s;
    QTest::newRow("long code without line breaks")
        << QString(60, u'x')
        << u"MCwwLDAsMCx4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHg"_s;
}

void tst_PortalLogin::logoutAddress()
{
    QFETCH(QString, userCode);
    QFETCH(QString, token);
    QCOMPARE(PortalAddresses(host).LogoutAddress(userCode),
             u"https://portal.example:8443/eyeks?eyekscommand=ajaxlogout&redirectionpath=context1&TOKEN="_s + token +
                 u"%3D%3D"_s);
}

void tst_PortalLogin::trimText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("plain") << u"kod"_s << u"kod"_s;
    QTest::newRow("spaces") << u"  k o d  "_s << u"k o d"_s;
    // Control characters such as U+0001 go too, which QString::trimmed() would leave in place.
    QTest::newRow("controls") << u"\t\u0001kod\u001f\n"_s << u"kod"_s;
    // QString compares null and empty as equal, so either result passes.
    QTest::newRow("only blanks") << u" \t "_s << QString();
    // QString::trimmed() would remove this one, so it cannot replace TrimBlanks.
    QTest::newRow("no-break space kept") << u"\u00a0kod"_s << u"\u00a0kod"_s;
}

void tst_PortalLogin::trimText()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(TrimBlanks(text), trimmed);
}

// The whole address has to match apart from letter case. A query or a fragment already makes it
// another page.
void tst_PortalLogin::startAndLoginPages_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("isStart");
    QTest::addColumn<bool>("isLogin");
    QTest::newRow("start page") << u"https://portal.example:8443/index.html"_s << true << false;
    QTest::newRow("start page, other letter case") << u"HTTPS://Portal.Example:8443/INDEX.html"_s << true << false;
    QTest::newRow("start page with a query") << u"https://portal.example:8443/index.html?x=1"_s << false << false;
    QTest::newRow("start page with a fragment") << u"https://portal.example:8443/index.html#top"_s << false << false;
    QTest::newRow("plain http") << u"http://portal.example:8443/index.html"_s << false << false;
    QTest::newRow("login page") << u"https://portal.example:8443/giris.html"_s << false << true;
    QTest::newRow("login page, other letter case") << u"https://portal.example:8443/Giris.HTML"_s << false << true;
    // The host is the same name without the port, and that is enough to make it another one.
    QTest::newRow("another host") << u"https://portal.example/giris.html"_s << false << false;
}

void tst_PortalLogin::startAndLoginPages()
{
    QFETCH(QString, address);
    QFETCH(bool, isStart);
    QFETCH(bool, isLogin);
    // The braces matter: with parentheses this line would declare a function instead of an object.
    const PortalLogin login{PortalAddresses(host)};
    QCOMPARE(login.IsStartPage(address), isStart);
    QCOMPARE(login.IsLoginPage(address), isLogin);
}

void tst_PortalLogin::captureToken_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("token"); // the token afterwards, which starts as "OLD"
    const QString dispatch = u"https://portal.example:8443/dispatch?cmd=LOGIN"_s;
    // Everything after the first "TOKEN=" is taken, so the later parameter stays part of the
    // token.
    QTest::newRow("token with a later parameter") << dispatch + u"&TOKEN=ABC123&lang=tr"_s << u"ABC123&lang=tr"_s;
    QTest::newRow("token at the end") << dispatch + u"&TOKEN=ABC123"_s << u"ABC123"_s;
    QTest::newRow("first TOKEN= counts") << dispatch + u"&TOKEN=A&TOKEN=B"_s << u"A&TOKEN=B"_s;
    QTest::newRow("no TOKEN=") << dispatch + u"&lang=tr"_s << u"OLD"_s;
    QTest::newRow("token= in lower case") << dispatch + u"&token=ABC"_s << u"OLD"_s;
    // Here letter case counts, in the path as well as in the command, unlike in the page checks
    // above.
    QTest::newRow("command in other letter case")
        << u"https://portal.example:8443/dispatch?cmd=login&TOKEN=ABC"_s << u"OLD"_s;
    QTest::newRow("path in other letter case")
        << u"https://portal.example:8443/Dispatch?cmd=LOGIN&TOKEN=ABC"_s << u"OLD"_s;
    QTest::newRow("another host") << u"https://other.example/dispatch?cmd=LOGIN&TOKEN=ABC"_s << u"OLD"_s;
    // An empty token is still a capture: the old one is replaced by nothing and the call returns
    // true.
    QTest::newRow("empty token") << dispatch + u"&TOKEN="_s << QString();
}

void tst_PortalLogin::captureToken()
{
    QFETCH(QString, address);
    QFETCH(QString, token);
    const PortalLogin login{PortalAddresses(host)};
    // The start value shows whether the call left the variable alone when nothing was captured.
    QString sessionToken = u"OLD"_s;
    // The expected result is derived from the token, so "OLD" in a row means no capture and cannot
    // be used as a captured value.
    QCOMPARE(login.CaptureToken(address, sessionToken), token != u"OLD"_s);
    QCOMPARE(sessionToken, token);
}

void tst_PortalLogin::fillLoginForm_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("pin");
    // Entries are "field=value" in the order of filling. An empty list means that nothing was
    // filled and the call returned false.
    QTest::addColumn<QStringList>("filled");
    const QString loginPage = u"https://portal.example:8443/giris.html"_s;
    // The numbering of the fields is crossed: the password goes into password2 and the PIN into
    // password1.
    QTest::newRow("all three, trimmed, password before PIN")
        << loginPage << u" 12345678901 "_s << u"\tparola "_s << u" 1234"_s
        << QStringList{u"username=12345678901"_s, u"password2=parola"_s, u"password1=1234"_s};
    // A PIN of blanks is empty after trimming and counts as missing. One missing value leaves all
    // three fields untouched.
    QTest::newRow("PIN missing") << loginPage << u"kod"_s << u"parola"_s << u"  "_s << QStringList{};
    QTest::newRow("user code missing") << loginPage << QString() << u"parola"_s << u"1234"_s << QStringList{};
    QTest::newRow("another page") << u"https://portal.example:8443/index.html"_s << u"kod"_s << u"parola"_s << u"1234"_s
                                  << QStringList{};
}

void tst_PortalLogin::fillLoginForm()
{
    QFETCH(QString, address);
    QFETCH(QString, userCode);
    QFETCH(QString, password);
    QFETCH(QString, pin);
    QFETCH(QStringList, filled);
    ScriptedListPage page;
    const PortalLogin login{PortalAddresses(host)};
    // The return value has to agree with the record, and the next line checks names, values and
    // order.
    QCOMPARE(login.FillLoginForm(page, address, userCode, password, pin), !filled.isEmpty());
    QCOMPARE(page.filled, filled);
}

// Creates a QCoreApplication without a GUI, unlike the APPLESS variant, which creates no
// application object.
QTEST_GUILESS_MAIN(tst_PortalLogin)
#include "tst_portallogin.moc"
