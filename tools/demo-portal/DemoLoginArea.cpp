/*
 * Serves the way in and out of the demo portal and keeps no state of its own; sessions, logout
 * records and fault counters live in DemoPortal. The start page opens the login page in a popup,
 * whose script posts the credentials to /login. A match opens a session and returns its token as
 * JSON, and the script carries that token to /dispatch, which checks it and builds the work area.
 * The script on that page sends the logout to /eyeks, which ends the session.
 */
#include "DemoLoginArea.h"

#include "DemoHtml.h"
#include "DemoListArea.h"
#include "DemoPortal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

constexpr auto html = "text/html; charset=utf-8";

// The raw value of a query parameter as the client sent it (no percent or "+" decoding).
QString rawParameter(const httplib::Request& request, const QString& name)
{
    // Works on the target because httplib's parsed parameters are already decoded: a logout token
    // is recognised by its literal "%3D%3D" ending, which decoding would turn into "==".
    const QString target = QString::fromStdString(request.target);
    const qsizetype question = target.indexOf(u'?');
    if (question < 0)
        return {};
    for (const QString& pair : target.mid(question + 1).split(u'&')) {
        // Including the '=' keeps a longer name such as TOKEN2 from matching TOKEN; the first
        // match wins.
        if (pair.startsWith(name + u'='))
            return pair.mid(name.size() + 1);
    }
    return {};
}

QString startPage()
{
    const QString head = uR"~(<script>
function openLoginPopup() {
  window.open("/giris.html", "eyeks", "width=1000,height=700,resizable=yes");
}
</script>
)~"_s;
    const QString body = uR"~(<h1>e-Beyanname</h1>
<p>Beyanname işlemleri için <a href="javascript:openLoginPopup()">giriş yapınız</a>.</p>
)~"_s;
    return DemoHtml::page(u"e-Beyanname"_s, head, body);
}

// The page the portal shows on its start address while it is overloaded or under maintenance:
// no login script.
QString busyStartPage()
{
    return DemoHtml::page(u"e-Beyanname"_s, {},
                          u"<h1>e-Beyanname</h1>\n<p class=\"hata\">"_s + DemoHtml::busyText() + u"</p>\n"_s);
}

void answerStartPage(DemoPortal& portal, httplib::Response& response)
{
    const DemoPortalOptions& options = portal.options();
    // The second counter is asked only once the first gives false. With startPageBusyAnswers 2 and
    // startPageWithoutScriptAnswers 1, requests 1 and 2 get 503, request 3 gets the same page with
    // 200, and request 4 gets the real start page.
    if (portal.takeFaultAnswer(u"startPageBusy"_s, options.startPageBusyAnswers)) {
        response.status = 503;
        response.set_content(DemoHtml::utf8(busyStartPage()), html);
    } else if (portal.takeFaultAnswer(u"startPageWithoutScript"_s, options.startPageWithoutScriptAnswers)) {
        response.set_content(DemoHtml::utf8(busyStartPage()), html);
    } else {
        response.set_content(DemoHtml::utf8(startPage()), html);
    }
}

} // namespace

QString DemoLoginArea::loginPage()
{
    // The field numbers run against the page order: password2 is checked against options.password
    // and password1 against options.pin. The token goes into the address unescaped, which works
    // because openSession() builds it from hex digits only.
    const QString head = uR"~(<script>
function girisYap() {
  var form = new URLSearchParams();
  form.set("username", document.getElementById("username").value);
  form.set("password2", document.getElementById("password2").value);
  form.set("password1", document.getElementById("password1").value);
  fetch("/login", { method: "POST", body: form, cache: "no-store" })
    .then(function (answer) { return answer.json(); })
    .then(function (answer) {
      if (answer.token)
        window.location.href = "/dispatch?cmd=LOGIN&TOKEN=" + answer.token + "&lang=tr";
      else
        document.getElementById("mesaj").textContent = answer.message;
    });
}
</script>
)~"_s;
    const QString body = uR"~(<h1>e-Beyanname Giriş</h1>
<form id="girisForm" onsubmit="girisYap(); return false;">
<p><label for="username">Kullanıcı Kodu</label> <input type="text" id="username" name="username" autocomplete="off"></p>
<p><label for="password2">Parola</label> <input type="password" id="password2" name="password2"></p>
<p><label for="password1">Şifre</label> <input type="password" id="password1" name="password1"></p>
<p><button type="button" id="girisButton" title="Giriş" onclick="girisYap()">Giriş</button></p>
</form>
<p id="mesaj"></p>
)~"_s;
    return DemoHtml::page(u"e-Beyanname Giriş"_s, head, body);
}

namespace {

// An empty expected value accepts any input except an empty one, so a blank field is always
// refused.
bool accepts(const QString& expected, const QString& given)
{
    return expected.isEmpty() ? !given.isEmpty() : given == expected;
}

void answerLogin(DemoPortal& portal, const httplib::Request& request, httplib::Response& response)
{
    const QUrlQuery form(QString::fromStdString(request.body));
    const auto field = [&form](const char* name) {
        return form.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
    };
    const DemoPortalOptions& options = portal.options();
    QJsonObject answer;
    if (accepts(options.userCode, field("username")) && accepts(options.password, field("password2")) &&
        accepts(options.pin, field("password1"))) {
        // The session belongs to the name as typed. Success and refusal both go out with status
        // 200; the page's script tells them apart by whether a token is present.
        answer.insert(u"token"_s, portal.openSession(field("username")));
    } else {
        answer.insert(u"message"_s, u"Kullanıcı kodu, parola veya şifre hatalı."_s);
    }
    response.set_content(QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

QString workAreaPage(const DemoPortal& portal, const QString& token)
{
    // The user name can be whatever was typed at login, so it is escaped before it enters the
    // page.
    const QString body =
        u"<h1>e-Beyanname</h1>\n<p>Hoş geldiniz, "_s + DemoHtml::escape(portal.sessionUser(token)) + uR"~(.</p>
<p><a href="javascript:ajaxLogout(&quot;eyeks&quot;)" title="Güvenli Çıkış">Güvenli Çıkış</a></p>
)~"_s + DemoListArea::workAreaLinks(token);
    return DemoHtml::page(u"e-Beyanname"_s, DemoLoginArea::sessionScript(token), body);
}

void answerDispatch(DemoPortal& portal, const httplib::Request& request, httplib::Response& response)
{
    const QString token = QString::fromStdString(request.get_param_value("TOKEN"));
    if (request.get_param_value("cmd") != "LOGIN" || !portal.isSessionOpen(token)) {
        response.status = 403;
        response.set_content(DemoHtml::utf8(DemoHtml::invalidSessionPage()), html);
        return;
    }
    response.set_content(DemoHtml::utf8(workAreaPage(portal, token)), html);
}

void answerLogout(DemoPortal& portal, const httplib::Request& request, httplib::Response& response)
{
    const QString rawToken = rawParameter(request, u"TOKEN"_s);
    if (request.get_param_value("eyekscommand") != "ajaxlogout" || rawToken.isEmpty()) {
        response.status = 400;
        return;
    }
    const QString userCode = DemoLoginArea::userCodeFromLogoutToken(rawToken);
    if (!userCode.isEmpty()) {
        portal.recordLogout(userCode);
        portal.closeSessionsOf(userCode);
    } else {
        const QString sessionToken = QUrl::fromPercentEncoding(rawToken.toUtf8());
        // The user must be looked up before the session is closed, because afterwards
        // sessionUser() gives an empty string. An unknown token records such an empty entry and is
        // still answered with ok.
        portal.recordLogout(portal.sessionUser(sessionToken));
        portal.closeSession(sessionToken);
    }
    response.set_content("{\"result\":\"ok\"}", "application/json");
}

} // namespace

void DemoLoginArea::registerRoutes(DemoPortal& portal)
{
    httplib::Server& http = portal.http();
    http.Get("/", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/index.html"); });
    http.Get("/index.html",
             [&portal](const httplib::Request&, httplib::Response& response) { answerStartPage(portal, response); });
    http.Get("/giris.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(DemoHtml::utf8(DemoLoginArea::loginPage()), html);
    });
    http.Post("/login", [&portal](const httplib::Request& request, httplib::Response& response) {
        answerLogin(portal, request, response);
    });
    http.Get("/dispatch", [&portal](const httplib::Request& request, httplib::Response& response) {
        answerDispatch(portal, request, response);
    });
    http.Get("/eyeks", [&portal](const httplib::Request& request, httplib::Response& response) {
        answerLogout(portal, request, response);
    });
}

QString DemoLoginArea::sessionScript(const QString& token)
{
    // No quotes are added around the token here, so scriptString() has to supply them. Passing
    // close twice closes the window even when the logout request fails.
    return u"<script>\nvar sessionToken = "_s + DemoHtml::scriptString(token) + uR"~(;
function ajaxLogout(context) {
  var close = function () { window.close(); };
  fetch("/" + context + "?eyekscommand=ajaxlogout&redirectionpath=context1&TOKEN=" + encodeURIComponent(sessionToken),
        { cache: "no-store" }).then(close, close);
}
</script>
)~"_s;
}

QString DemoLoginArea::userCodeFromLogoutToken(const QString& rawToken)
{
    const QLatin1String padding("%3D%3D");
    if (!rawToken.endsWith(padding))
        return {};
    QByteArray encoded = rawToken.chopped(padding.size()).toLatin1();
    // The fixed ending says nothing about the real padding, so that is worked out from the length.
    // "MCwwLDAsMCwxMg%3D%3D" leaves 14 characters, two '=' make 16, and the decoded "0,0,0,0,12"
    // gives the code "12".
    while (encoded.size() % 4 != 0)
        encoded.append('=');
    // Strict decoding makes a stray character a failure; the result is then empty and
    // answerLogout() takes the token for a session token.
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    const QString text = decoded ? QString::fromUtf8(*decoded) : QString();
    const QLatin1String prefix("0,0,0,0,");
    return text.startsWith(prefix) ? text.mid(prefix.size()) : QString();
}
