#pragma once

#include "DocumentPage.h"

#include <QStringList>
#include <functional>

// A pop-up page without a browser, driven as the portal's pager drives its list: it shows `shown`;
// "İlk Sayfa" brings `first`, each "Sonraki Sayfa" the next of `next` in turn (nothing changes once
// they have run out). It records the clicks, the scripts and the filled inputs.
class ScriptedListPage : public DocumentPage
{
public:
    // Shows the first of the pages, which the pager then walks from the first to the last.
    void showPages(const QStringList& pages);

    QString documentHtml() override { return shown; }
    bool executeScript(const QString& script) override;
    void clickByTitle(const QString& title) override;
    void setInputValue(const QString& id, const QString& text) override { filled << id + u'=' + text; }
    bool isBusy() const override { return m_busy-- > 0; }

    QString shown;
    QString first;
    QStringList next;

    QStringList clicks;
    QStringList scripts;
    QStringList filled; // "id=text"
    // The click with this index (from 0) throws AppError, as a page without a document does.
    int failingClick = -1;
    // After a click the page reports itself busy this many times.
    int busyAfterClick = 0;
    std::function<void()> onNextClick;
    // What running a script does; it runs and succeeds unless set.
    std::function<bool(const QString& script)> onScript;

private:
    mutable int m_busy = 0;
};
