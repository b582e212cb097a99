/*
 * Reads the document's kind and id out of a row script, builds an address and passes it to
 * openInDownloadPage from a timer.
 */
#include "ScriptedPopupPage.h"

#include "AppError.h"
#include "DemoDocumentArea.h"

#include <QRegularExpression>
#include <QTimer>

using namespace Qt::StringLiterals;

bool ScriptedPopupPage::executeScript(const QString& script)
{
    executed << script;
    if (lostItsDocument)
        throw AppError(u"Sayfada HTML belgesi yok."_s);
    if (failing.contains(script))
        return false;
    static const QRegularExpression call(u"^(beyanname|tahakkuk)Goruntule\\('([^']*)'"_s);
    const QRegularExpressionMatch match = call.match(script);
    // A script that is no document call still succeeds; it just brings no address.
    if (!match.hasMatch() || dropped.contains(script))
        return true;
    const QString kind = match.captured(1) == u"beyanname"_s ? u"BYN"_s : u"THK"_s;
    // A script listed in both broken and sentTo gets the unknown address.
    const QUrl address(broken.contains(script) ? origin + u"/yok"_s
                       : sentTo.contains(script)
                           ? origin + sentTo.value(script)
                           : origin + DemoDocumentArea::documentTarget(kind, match.captured(2), token));
    const int delayMs = kind == u"BYN"_s ? declarationAddressDelayMs : accrualAddressDelayMs;
    // The timer is not bound to this page, so the page must outlive the delay and
    // openInDownloadPage must be set by then.
    QTimer::singleShot(delayMs, [this, address] { openInDownloadPage(address); });
    return true;
}

QString ScriptedPopupPage::declarationScript(const QString& oid)
{
    return u"beyannameGoruntule('"_s + oid + u"','KDV1')"_s;
}

QString ScriptedPopupPage::accrualScript(const QString& oid)
{
    return u"tahakkukGoruntule('"_s + oid + u"','KDV1')"_s;
}
