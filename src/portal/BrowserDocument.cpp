/*
 * Runs JavaScript in a browser page and turns the engine's asynchronous answer into an ordinary
 * return value. The public operations go through evaluate, which starts the script and handles
 * window messages until an answer comes or the page or its renderer is gone. Caller texts are
 * quoted as JavaScript literals before they are joined to a script. ExecuteScript runs in the
 * page's own script world, while searching, clicking, serialising and field filling use the
 * isolated one. Since events run during each wait, the page can navigate or be deleted between two
 * steps.
 */
#include "BrowserDocument.h"

#include "AppError.h"
#include "Pacing.h"
#include "PortalPage.h"
#include "ProcessHelpers.h"
#include "UserMessages.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QWebEnginePage>
#include <QWebEngineScript>

using namespace Qt::StringLiterals;

namespace {

// A text as a JavaScript string literal.
QString literal(const QString& text)
{
    // A JSON array with one string is written and its brackets are cut off: a"b becomes ["a\"b"]
    // and then "a\"b". Quotes, backslashes and line breaks come out escaped, so the text cannot
    // end the literal early.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// Read from the resource once and kept for the life of the process. A failed open is kept too, as
// an empty text, which GetDocumentHtml checks for.
const QString& serialiserScript()
{
    static const QString script = [] {
        QFile file(u":/portal/serialize.js"_s);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return script;
}

// Number 1 marks an error the wrapper reported, 2 a page that gave no answer.
QString executeFailure(int number, const QString& error)
{
    return u"Exception from execute script! (%1)"_s.arg(number) + u"\r\r"_s + error;
}

} // namespace

bool BrowserDocument::hasDocument(const QWebEnginePage* page)
{
    return page && !page->url().isEmpty();
}

std::optional<QVariant> BrowserDocument::evaluate(QWebEnginePage* page, const QString& script, bool isolated)
{
    // Waiting for an answer the held engine cannot give would never end.
    if (!hasDocument(page) || PortalPage::InsideEngineCallback())
        return std::nullopt;
    // Shared with the script's callback, which may still run after evaluate has given up; its own
    // reference keeps the record alive until then.
    struct Answer
    {
        bool arrived = false;
        QVariant value;
    };
    auto answer = std::make_shared<Answer>();
    // Becomes null if an event handled during the wait deletes the page.
    QPointer<QWebEnginePage> guard(page);
    bool rendererGone = false;
    // The handler writes to a local variable, so the connection must be cut before this function
    // returns. A deleted page takes the connection with it.
    const QMetaObject::Connection crash = QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page,
                                                           [&rendererGone] { rendererGone = true; });
    page->runJavaScript(script, isolated ? QWebEngineScript::ApplicationWorld : QWebEngineScript::MainWorld,
                        [answer](const QVariant& value) {
                            answer->arrived = true;
                            answer->value = value;
                        });
    while (!answer->arrived && guard && !rendererGone)
        WaitWithMessages(1);
    if (guard)
        QObject::disconnect(crash);
    // A script value that arrives as an invalid QVariant counts as no answer, so scripts run
    // through here should return a definite value.
    if (!answer->arrived || !answer->value.isValid())
        return std::nullopt;
    return answer->value;
}

bool BrowserDocument::ExecuteScript(QWebEnginePage* page, const QString& script, const QString& language,
                                    UserMessages& messages)
{
    // Checked ahead of evaluate so that a missing document gets its own message instead of failure
    // number 2.
    if (!hasDocument(page)) {
        messages.showMessage(u"ExecuteScript: Doc=nil"_s);
        return false;
    }
    // Indirect eval runs the text in the page's global scope, as the old browser's execScript did;
    // the try/catch turns a script error into text.
    const QString wrapper = uR"~((function (source, language) {
    if (!(document instanceof HTMLDocument)) return ["nodoc"];
    if (!document.defaultView) return ["nowin"];
    if (!/^(javascript|jscript)$/i.test(language)) return ["error", "Unsupported script language: " + language];
    try { (0, eval)(source); return ["ok"]; } catch (e) { return ["error", String(e)]; }
})()~"_s + literal(script) + u", "_s +
                            literal(language) + u")"_s;
    const std::optional<QVariant> answer = evaluate(page, wrapper, false);
    if (!answer) {
        messages.showMessage(executeFailure(2, u"The page did not answer."_s));
        return false;
    }
    // The wrapper answers with a state and, for errors, a text. value() gives an empty variant
    // past the end, so an answer of another shape ends in the error branch below.
    const QVariantList result = answer->toList();
    const QString state = result.value(0).toString();
    if (state == u"nodoc"_s) {
        messages.showMessage(u"ExecuteScript: Doc=nil"_s);
        return false;
    }
    if (state == u"nowin"_s) {
        messages.showMessage(u"ExecuteScript: Win=nil"_s);
        return false;
    }
    if (state != u"ok"_s) {
        messages.showMessage(executeFailure(1, result.value(1).toString()));
        return false;
    }
    return true;
}

void BrowserDocument::EBeyanname_ControlClick(QWebEnginePage* page, const QString& title, const Pacing& pacing)
{
    // The search runs in Kandil's own script world: the page's scripts can neither see the element
    // kept for the click nor disturb the title comparison.
    const auto findFrom = [page, &title](int from) {
        return evaluate(page, uR"~((function (wanted, from) {
    if (!(document instanceof HTMLDocument)) return -2;
    if (!(document.body instanceof Element)) return -3;
    var all = document.body.getElementsByTagName("*");
    for (var i = from; i < all.length; ++i) {
        try {
            if (all[i].title === wanted) { window.kandilClickTarget = all[i]; return i; }
        } catch (e) {}
    }
    return -1;
})()~"_s + literal(title) + u", %1)"_s.arg(from),
                        true);
    };
    // The search answers with the element's index, or -1 for no match, -2 for no HTML document and
    // -3 for no body. Just this first search throws; a negative answer to a later one ends the
    // loop quietly.
    std::optional<QVariant> found = findFrom(0);
    if (!found || found->toInt() == -2)
        throw AppError(u"EBeyanname_ControlClick: Invalid HTML document"_s);
    if (found->toInt() == -3)
        throw AppError(u"EBeyanname_ControlClick: Can't find <body> element"_s);
    while (found && found->toInt() >= 0) {
        // bounded(n) gives 0 to n - 1, so a pause of 1000 with a spread of 500 waits 1000 to 1499
        // ms. A spread of zero or less adds nothing.
        const int spread =
            pacing.clickPauseSpread > 0 ? int(QRandomGenerator::global()->bounded(pacing.clickPauseSpread)) : 0;
        WaitWithMessages(pacing.clickPause + spread);
        // The click uses the element kept by the search, not its index, because the page may have
        // changed during the pause. A new document has no kept element and answers "gone".
        const std::optional<QVariant> clicked = evaluate(page, uR"~((function () {
    var target = window.kandilClickTarget;
    window.kandilClickTarget = null;
    if (!target) return "gone";
    try { target.click(); return "clicked"; } catch (e) { return "failed"; }
})())~"_s,
                                                         true);
        // A page that went away during the pause took its element along: nothing is clicked.
        if (!clicked || clicked->toString() != u"failed"_s)
            return;
        // Reached when click() threw: a failure at index 12 resumes the search at 13, so the same
        // element is not tried twice.
        found = findFrom(found->toInt() + 1);
    }
}

QString BrowserDocument::GetDocumentHtml(QWebEnginePage* page)
{
    if (serialiserScript().isEmpty())
        return {};
    const std::optional<QVariant> html = evaluate(page, serialiserScript(), true);
    // Anything but a string is refused rather than converted, so a caller gets either the
    // serialised text or an empty one.
    return html && html->typeId() == QMetaType::QString ? html->toString() : QString();
}

void BrowserDocument::SetInputValue(QWebEnginePage* page, const QString& id, const QString& text)
{
    // The script answers true even when no input has the id, so a missing field passes silently
    // and the exception below is left for a missing document or answer.
    const std::optional<QVariant> done = evaluate(page, uR"~((function (id, text) {
    if (!(document instanceof HTMLDocument)) return false;
    var field = document.getElementById(id);
    if (field instanceof HTMLInputElement) field.value = text;
    return true;
})()~"_s + literal(id) + u", "_s + literal(text) + u")"_s,
                                                  true);
    if (!done || !done->toBool())
        throw AppError(u"SetInputValue: Invalid HTML document"_s);
}
