/*
 * Loads small fixture pages from a local HTTPS server into PortalPage objects and runs the
 * BrowserDocument functions on them. What an operation did is then read back by evaluating an
 * expression in the page, while failures are looked for in the recorded messages or as a raised
 * AppError. The certificate authority, server and profile are built once, in that order of need,
 * and shared by the tests; a test makes its own page from the profile. The certificate test stands
 * apart and builds its own server and profile for each row.
 */
#include "AppError.h"
#include "BrowserDocument.h"
#include "DemoCertificates.h"
#include "DemoServer.h"
#include "Pacing.h"
#include "PortalPage.h"
#include "PortalProfile.h"
#include "RecordingMessages.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A list page in ordinary modern markup: lower-case tags, quoted attributes, entities, comments,
// scripts, and a table whose <tbody> only the parser adds.
const char* const listFixture = R"~(<!DOCTYPE html>
<html lang="tr">
<head>
<meta charset="utf-8">
<title>Beyanname Listesi</title>
<script>var limit = 1 < 2 && "x" > "a";</script>
<style>td > b { color: red; }</style>
</head>
<body>
<!-- ARSIV LISTESI -->
<div class="list header">Beyanname&nbsp;Listesi</div>
<table id="list">
<tr id="row12" class="odd"><td align="left">ÖRNEK GIDA LTD. ŞTİ.</td><td><b><font size="2">Onaylandı</font></b></td><td><a href="/x?a=1&amp;b=2" onclick="return go('a b', &quot;q&quot;);">İndir</a></td></tr>
</table>
<p id="satır">a &lt; b &amp; c &gt; d</p>
<img src="/i.png" alt=""><br>
<input type="checkbox" name="sec_1" checked>
</body>
</html>
)~";

// Each handler adds its id to clicks, so the array tells which elements were clicked and in what
// order. A click bubbles from the inner element to the div, which adds "untitled" after it; the
// element with id ilk stops that.
const char* const clickFixture = R"~(<!DOCTYPE html>
<html><head><meta charset="utf-8"><script>var clicks = [];</script></head>
<body><div id="untitled" onclick="clicks.push('untitled')">
<span title="Sonraki Sayfa" id="first" onclick="clicks.push('first')">1</span>
<a title="Sonraki Sayfa" id="second" onclick="clicks.push('second')">2</a>
<b title="sonraki sayfa" id="lower" onclick="clicks.push('lower')">3</b>
<i title="İlk Sayfa" id="ilk" onclick="clicks.push('ilk'); event.stopPropagation();">4</i>
</div></body></html>
)~";

const char* const formFixture = R"~(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head>
<body><form><input type="text" id="username"><input type="password" id="password2">
<div id="notinput">x</div><textarea id="area"></textarea></form></body></html>
)~";

// The body is removed once parsing ends, which is before the load finishes, so a test that waited
// for the load finds an HTML document without a body.
const char* const noBodyFixture = R"~(<!DOCTYPE html>
<html><head><meta charset="utf-8"><script>
document.addEventListener("DOMContentLoaded", function () { document.documentElement.removeChild(document.body); });
</script></head><body><p title="x">x</p></body></html>
)~";

// Holds an element with a title the click test looks for, yet is no HTML document, so the
// operations must turn it down for its kind and not for lack of a match.
const char* const xmlFixture = R"~(<?xml version="1.0"?><liste><satir title="Sonraki Sayfa">1</satir></liste>)~";

} // namespace

// The four document operations and the serialiser against pages served over HTTPS on loopback.
class tst_BrowserDocument : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void serialiserWritesTheOldForm_data();
    void serialiserWritesTheOldForm();
    void serialiserLeavesNoEndTagForVoidElements();
    void documentHtmlIsEmptyWithoutDocument();

    void executeScriptRunsInGlobalScope();
    void executeScriptReportsFailures_data();
    void executeScriptReportsFailures();

    void controlClickPicksTheFirstExactTitle_data();
    void controlClickPicksTheFirstExactTitle();
    void controlClickRaisesForUnusableDocuments_data();
    void controlClickRaisesForUnusableDocuments();

    void setInputValueFillsOnlyInputs_data();
    void setInputValueFillsOnlyInputs();
    void setInputValueRaisesWithoutHtmlDocument();

    void certificatesAreChecked_data();
    void certificatesAreChecked();

private:
    PortalPage* newPage();
    bool load(PortalPage* page, const QString& origin, const QString& path);
    QVariant mainWorld(PortalPage* page, const QString& expression);

    QTemporaryDir m_dir;
    std::unique_ptr<DemoCertificates> m_ca;
    std::unique_ptr<DemoServer> m_server;
    std::unique_ptr<PortalProfile> m_profile;
    QString m_caFile;
    RecordingMessages m_boxes;
    // Bound to a member of m_boxes, so it has to be declared after it; members are initialised in
    // order of declaration.
    QStringList& m_messages = m_boxes.messages;
    const Pacing m_pacing = briefPacing();
    // Owns the pages made by newPage(). They stay alive until cleanupTestCase(), even when a test
    // returns early on a failed check.
    QList<PortalPage*> m_pages;
};

PortalPage* tst_BrowserDocument::newPage()
{
    auto* page = new PortalPage(*m_profile);
    m_pages.append(page);
    return page;
}

// Returns false both when the load fails and when no answer comes within 30 seconds. The spy is
// set up before load() so that the signal cannot be missed.
bool tst_BrowserDocument::load(PortalPage* page, const QString& origin, const QString& path)
{
    QSignalSpy finished(page, &QWebEnginePage::loadFinished);
    page->load(QUrl(origin + path));
    if (!finished.wait(30000))
        return false;
    return finished.first().first().toBool();
}

// An evaluation without a result becomes an invalid QVariant, which the callers read as an empty
// string or as 0.
QVariant tst_BrowserDocument::mainWorld(PortalPage* page, const QString& expression)
{
    return BrowserDocument::evaluate(page, expression, false).value_or(QVariant());
}

void tst_BrowserDocument::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_ca = std::make_unique<DemoCertificates>();
    m_caFile = m_dir.filePath(u"ca.pem"_s);
    // The PEM file has to exist before its path is given to the profile on the next line.
    QVERIFY(m_ca->writeCaPem(m_caFile));
    m_profile = std::make_unique<PortalProfile>(m_caFile);

    m_server = std::make_unique<DemoServer>(*m_ca);
    // The handler keeps the bare pointers to body and type and reads them at each request, so both
    // must outlive the server. The fixtures and literals passed below do, having static storage.
    const auto serve = [this](const char* path, const char* body, const char* type) {
        m_server->http().Get(path, [body, type](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, type);
        });
    };
    serve("/list.html", listFixture, "text/html; charset=utf-8");
    serve("/click.html", clickFixture, "text/html; charset=utf-8");
    serve("/form.html", formFixture, "text/html; charset=utf-8");
    serve("/nobody.html", noBodyFixture, "text/html; charset=utf-8");
    serve("/data.xml", xmlFixture, "application/xml");
    QVERIFY(m_server->start());
}

void tst_BrowserDocument::cleanupTestCase()
{
    // Qt WebEngine requires a profile to outlive its pages, so the pages go first.
    qDeleteAll(m_pages);
    m_pages.clear();
    m_profile.reset();
    m_server.reset();
}

void tst_BrowserDocument::init()
{
    m_messages.clear();
}

// Each row is a fragment that must occur somewhere in the serialised list page. Together they fix
// the form: upper-case tag names, attribute values bare where possible, and text escaped except
// inside script and style.
void tst_BrowserDocument::serialiserWritesTheOldForm_data()
{
    QTest::addColumn<QString>("expected");
    QTest::newRow("document element") << u"<HTML lang=tr><HEAD>"_s;
    QTest::newRow("bare value") << u"<META charset=utf-8>"_s;
    QTest::newRow("row marker and tbody") << u"<TBODY><TR id=row12 class=odd>"_s;
    QTest::newRow("cell alignment") << u"<TD align=left>ÖRNEK GIDA LTD. ŞTİ.</TD>"_s;
    QTest::newRow("status cell") << u"<TD><B><FONT size=2>Onaylandı</FONT></B></TD>"_s;
    QTest::newRow("value with space quoted, nbsp") << u"<DIV class=\"list header\">Beyanname&nbsp;Listesi</DIV>"_s;
    QTest::newRow("comment intact") << u"<!-- ARSIV LISTESI -->"_s;
    QTest::newRow("script raw") << u"<SCRIPT>var limit = 1 < 2 && \"x\" > \"a\";</SCRIPT>"_s;
    QTest::newRow("style raw") << u"<STYLE>td > b { color: red; }</STYLE>"_s;
    // The parser turns the source's &amp; into a plain &, which is written back unescaped in a
    // value, while a double quote inside a value becomes &quot;.
    QTest::newRow("address and script values")
        << u"<A href=\"/x?a=1&b=2\" onclick=\"return go('a b', &quot;q&quot;);\">İndir</A>"_s;
    QTest::newRow("non-ASCII value quoted, text escaped") << u"<P id=\"satır\">a &lt; b &amp; c &gt; d</P>"_s;
    QTest::newRow("empty value quoted") << u"<IMG src=\"/i.png\" alt=\"\"><BR>"_s;
    // A bare attribute such as checked has an empty value in the document, so it comes out with
    // the quotes that empty values get.
    QTest::newRow("boolean attribute, underscore bare") << u"<INPUT type=checkbox name=sec_1 checked=\"\">"_s;
    // The two end tags touch although the source has a line break between them, because the HTML
    // parser moves white space after the body into it.
    QTest::newRow("end") << u"</BODY></HTML>"_s;
}

void tst_BrowserDocument::serialiserWritesTheOldForm()
{
    QFETCH(QString, expected);
    PortalPage* page = newPage();
    QVERIFY(load(page, m_server->origin(), u"/list.html"_s));
    const QString html = BrowserDocument::GetDocumentHtml(page);
    QVERIFY2(html.contains(expected), qPrintable(html));
    QVERIFY(html.startsWith(u"<HTML"_s));
    QVERIFY(!html.contains(u"<!DOCTYPE"_s, Qt::CaseInsensitive));
}

void tst_BrowserDocument::serialiserLeavesNoEndTagForVoidElements()
{
    PortalPage* page = newPage();
    QVERIFY(load(page, m_server->origin(), u"/list.html"_s));
    const QString html = BrowserDocument::GetDocumentHtml(page);
    for (const char* tag : {"</META>", "</BR>", "</IMG>", "</INPUT>"})
        QVERIFY2(!html.contains(QLatin1String(tag)), tag);
}

// A null page and a page that never loaded are both accepted: the result is empty, with no
// message.
void tst_BrowserDocument::documentHtmlIsEmptyWithoutDocument()
{
    QVERIFY(BrowserDocument::GetDocumentHtml(nullptr).isEmpty());
    QVERIFY(BrowserDocument::GetDocumentHtml(newPage()).isEmpty());
    QVERIFY(m_messages.isEmpty());
}

void tst_BrowserDocument::executeScriptRunsInGlobalScope()
{
    PortalPage* page = newPage();
    QVERIFY(load(page, m_server->origin(), u"/click.html"_s));
    // Declarations must survive the call. If the script ran inside a function, declared and helper
    // would be local to it and the later evaluation could not reach them; as globals they give 5 *
    // 2 = 10.
    QVERIFY(BrowserDocument::ExecuteScript(page, u"var declared = 5; function helper() { return declared * 2; }"_s,
                                           u"JavaScript"_s, m_boxes));
    QCOMPARE(mainWorld(page, u"helper()"_s).toInt(), 10);
    // The page's own functions are in reach, as the portal's document scripts need.
    QVERIFY(BrowserDocument::ExecuteScript(page, u"clicks.push('script')"_s, u"JavaScript"_s, m_boxes));
    QCOMPARE(mainWorld(page, u"clicks.join(',')"_s).toString(), u"script"_s);
    QVERIFY(m_messages.isEmpty());
}

void tst_BrowserDocument::executeScriptReportsFailures_data()
{
    QTest::addColumn<QString>("path"); // empty: a page that never loaded anything
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("message");
    // The text after the two carriage returns is the script engine's own wording, so these rows
    // depend on Chromium's messages as well as on the prefix.
    QTest::newRow("thrown error") << u"/click.html"_s << u"throw new Error('boom')"_s
                                  << u"Exception from execute script! (1)\r\rError: boom"_s;
    QTest::newRow("unknown function")
        << u"/click.html"_s << u"openLoginPopup()"_s
        << u"Exception from execute script! (1)\r\rReferenceError: openLoginPopup is not defined"_s;
    QTest::newRow("syntax error")
        << u"/click.html"_s << u"ajaxLogout(\"eyeks\""_s
        << u"Exception from execute script! (1)\r\rSyntaxError: missing ) after argument list"_s;
    QTest::newRow("no document") << QString() << u"openLoginPopup()"_s << u"ExecuteScript: Doc=nil"_s;
    // An XML page counts as having no document here, even though it loaded and its script would be
    // valid.
    QTest::newRow("not an HTML document") << u"/data.xml"_s << u"1"_s << u"ExecuteScript: Doc=nil"_s;
}

void tst_BrowserDocument::executeScriptReportsFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, script);
    QFETCH(QString, message);
    PortalPage* page = newPage();
    if (!path.isEmpty())
        QVERIFY(load(page, m_server->origin(), path));
    // A failure is told in two ways at once: the false result and exactly one message.
    QVERIFY(!BrowserDocument::ExecuteScript(page, script, u"JavaScript"_s, m_boxes));
    QCOMPARE(m_messages, QStringList{message});
    QVERIFY(!message.contains(u'\n'));
}

void tst_BrowserDocument::controlClickPicksTheFirstExactTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("clicked");
    // Two elements carry this title and the earlier one in the document wins. The click then
    // bubbles to the div, hence "untitled" in second place.
    QTest::newRow("first of two") << u"Sonraki Sayfa"_s << u"first,untitled"_s;
    QTest::newRow("Turkish letters") << u"İlk Sayfa"_s << u"ilk"_s;
    QTest::newRow("case differs") << u"SONRAKI SAYFA"_s << QString();
    QTest::newRow("part of a title") << u"Sonraki"_s << QString();
    // Elements without a title attribute match an empty title. The body has none either and comes
    // before the div, so a click landing on the div shows that the search covers what is inside
    // the body.
    QTest::newRow("empty title: first untitled element") << QString() << u"untitled"_s;
}

void tst_BrowserDocument::controlClickPicksTheFirstExactTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, clicked);
    PortalPage* page = newPage();
    QVERIFY(load(page, m_server->origin(), u"/click.html"_s));
    // A title that matches nothing is no error: the call returns normally and clicks stays empty.
    BrowserDocument::EBeyanname_ControlClick(page, title, m_pacing);
    QCOMPARE(mainWorld(page, u"clicks.join(',')"_s).toString(), clicked);
    QVERIFY(m_messages.isEmpty());
}

void tst_BrowserDocument::controlClickRaisesForUnusableDocuments_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");
    QTest::newRow("no document") << QString() << u"EBeyanname_ControlClick: Invalid HTML document"_s;
    QTest::newRow("XML document") << u"/data.xml"_s << u"EBeyanname_ControlClick: Invalid HTML document"_s;
    QTest::newRow("body removed") << u"/nobody.html"_s << u"EBeyanname_ControlClick: Can't find <body> element"_s;
}

void tst_BrowserDocument::controlClickRaisesForUnusableDocuments()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    PortalPage* page = newPage();
    if (!path.isEmpty())
        QVERIFY(load(page, m_server->origin(), path));
    try {
        // The page without a body had a paragraph titled "x" before its body was removed, so the
        // error has to come from the missing body and not from an unknown title.
        BrowserDocument::EBeyanname_ControlClick(page, u"x"_s, m_pacing);
        QFAIL("no error");
    } catch (const AppError& raised) {
        QCOMPARE(raised.text(), error);
    }
}

void tst_BrowserDocument::setInputValueFillsOnlyInputs_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("read"); // expression read back in the page
    QTest::addColumn<QString>("expected");
    // The value has spaces at both ends and a Turkish letter, and must arrive untrimmed and
    // unchanged.
    QTest::newRow("text input") << u"username"_s << u"document.getElementById('username').value"_s << u"  Kod Ş "_s;
    QTest::newRow("password input") << u"password2"_s << u"document.getElementById('password2').value"_s
                                    << u"  Kod Ş "_s;
    // A div has no value property. Reading "undefined" back shows that none was added to it by a
    // careless assignment.
    QTest::newRow("not an input") << u"notinput"_s << u"String(document.getElementById('notinput').value)"_s
                                  << u"undefined"_s;
    QTest::newRow("text area") << u"area"_s << u"document.getElementById('area').value"_s << QString();
    // An unknown id is passed over without an error, and the field read back shows that nothing
    // else was filled instead.
    QTest::newRow("missing id") << u"nothing"_s << u"document.getElementById('username').value"_s << QString();
}

void tst_BrowserDocument::setInputValueFillsOnlyInputs()
{
    QFETCH(QString, id);
    QFETCH(QString, read);
    QFETCH(QString, expected);
    PortalPage* page = newPage();
    QVERIFY(load(page, m_server->origin(), u"/form.html"_s));
    BrowserDocument::SetInputValue(page, id, u"  Kod Ş "_s);
    QCOMPARE(mainWorld(page, read).toString(), expected);
    QVERIFY(m_messages.isEmpty());
}

// Unlike an unknown id, a document of the wrong kind raises an error.
void tst_BrowserDocument::setInputValueRaisesWithoutHtmlDocument()
{
    PortalPage* page = newPage();
    QVERIFY(load(page, m_server->origin(), u"/data.xml"_s));
    QVERIFY_THROWS_EXCEPTION(AppError, BrowserDocument::SetInputValue(page, u"username"_s, u"x"_s));
}

void tst_BrowserDocument::certificatesAreChecked_data()
{
    QTest::addColumn<QString>("issuer");       // "trusted" (the extra CA) or "other"
    QTest::addColumn<QStringList>("dnsNames"); // the server certificate's names
    QTest::addColumn<bool>("withExtraCa");
    QTest::addColumn<bool>("loads");
    const QStringList localhost{u"localhost"_s};
    QTest::newRow("configured extra CA") << u"trusted"_s << localhost << true << true;
    QTest::newRow("no extra CA configured") << u"trusted"_s << localhost << false << false;
    QTest::newRow("untrusted issuer") << u"other"_s << localhost << true << false;
    // The issuer is accepted in this row, so the refusal can come from the name alone.
    QTest::newRow("host-name mismatch") << u"trusted"_s << QStringList{u"portal.example"_s} << true << false;
}

void tst_BrowserDocument::certificatesAreChecked()
{
    QFETCH(QString, issuer);
    QFETCH(QStringList, dnsNames);
    QFETCH(bool, withExtraCa);
    QFETCH(bool, loads);

    // Declared ahead of the server that may use it, so it is destroyed after it. The page further
    // down likewise goes before its profile.
    DemoCertificates other(u"Another CA"_s);
    DemoServer server(issuer == u"trusted"_s ? *m_ca : other, dnsNames, {});
    server.http().Get("/ok.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<!DOCTYPE html><html><body><p id=\"ok\">ok</p></body></html>", "text/html");
    });
    QVERIFY(server.start());

    // An empty path stands for no extra CA.
    PortalProfile profile(withExtraCa ? m_caFile : QString());
    auto page = std::make_unique<PortalPage>(profile);
    QSignalSpy finished(page.get(), &QWebEnginePage::loadFinished);
    page->load(QUrl(server.origin() + u"/ok.html"_s));
    // loadFinished is also sent for a refused load, with false, so the wait succeeds in every row
    // and the flag decides.
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().first().toBool(), loads);
    // A refused certificate ends the TLS handshake before any HTTP request is sent, so the server
    // must have seen the request exactly when the page loads.
    QCOMPARE(!server.receivedRequests(u"/ok.html"_s).isEmpty(), loads);
}

QTEST_MAIN(tst_BrowserDocument)
#include "tst_browserdocument.moc"
