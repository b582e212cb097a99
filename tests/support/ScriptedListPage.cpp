/*
 * Clicks move the shown page through a queue, and scripts are recorded before a hook decides their
 * result.
 */
#include "ScriptedListPage.h"

#include "AppError.h"

using namespace Qt::StringLiterals;

void ScriptedListPage::showPages(const QStringList& pages)
{
    shown = pages.value(0);
    first = pages.value(0);
    next = pages.mid(1);
}

bool ScriptedListPage::executeScript(const QString& script)
{
    scripts << script;
    return onScript ? onScript(script) : true;
}

void ScriptedListPage::clickByTitle(const QString& title)
{
    clicks << title;
    // The click is already recorded, so its index is the size less one; -1 never matches.
    if (clicks.size() - 1 == failingClick)
        throw AppError(u"Sayfada HTML belgesi yok."_s);
    m_busy = busyAfterClick;
    if (title == u"İlk Sayfa"_s) {
        // The queue is not refilled: going back after page 2 of 3 still leaves page 3 as the next
        // one.
        shown = first;
    } else if (title == u"Sonraki Sayfa"_s) {
        if (onNextClick)
            onNextClick();
        if (!next.isEmpty())
            shown = next.takeFirst();
    }
}
