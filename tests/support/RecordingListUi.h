/*
 * Keeps the latest state of the controls in plain fields and the order of the calls in events, so
 * a test can check either. The on/off setters share record(), while the other calls add their own
 * entry.
 */
#pragma once

#include "DeclarationRow.h"
#include "ListLoaderUi.h"

#include <QStringList>

// The list load's controls as plain values, with every call kept in order as well.
class RecordingListUi : public ListLoaderUi
{
public:
    void setLoadButtonEnabled(bool on) override { record(buttonEnabled, on, QStringLiteral("button %1")); }
    void setLoadPanelVisible(bool on) override { record(panelVisible, on, QStringLiteral("panel %1")); }
    void setControllerTimerActive(bool on) override { record(timerActive, on, QStringLiteral("timer %1")); }
    void setBrowserInputEnabled(bool on) override { record(browserInput, on, QStringLiteral("input %1")); }
    void clearList() override
    {
        events << QStringLiteral("clear");
        rows.clear();
    }
    void appendRows(const QList<DeclarationRow>& added) override
    {
        // The entry holds the number added, not the total: a second page of 25 logs "rows 25"
        // while rowCount() gives 50.
        events << QStringLiteral("rows %1").arg(added.size());
        rows += added;
    }
    int rowCount() const override { return int(rows.size()); }
    void setListTabVisible(bool on) override { record(listTabVisible, on, QStringLiteral("listTab %1")); }
    void bringListTabToFront() override { events << QStringLiteral("front list"); }
    void bringPopupTabToFront() override { events << QStringLiteral("front popup"); }
    void showLoadProgress(const QString& text) override
    {
        progress << text;
        events << QStringLiteral("progress ") + text;
    }
    void showLoadCount(const QString& text) override
    {
        // Only the last text stays here; earlier ones remain in events.
        count = text;
        events << QStringLiteral("count ") + text;
    }

    // The ids follow the order of appending, and duplicates are kept.
    QStringList ids() const
    {
        QStringList result;
        for (const DeclarationRow& row : rows)
            result << row.RowId;
        return result;
    }

    QStringList events;
    QList<DeclarationRow> rows;
    QStringList progress; // every progress text, in order
    QString count;
    bool buttonEnabled = false;
    bool panelVisible = false;
    bool timerActive = false;
    bool browserInput = true;
    bool listTabVisible = false;

private:
    // The event text needs a "%1", which becomes 1 or 0, as in "button 1". A call that leaves the
    // value as it was is logged too.
    void record(bool& value, bool on, const QString& event)
    {
        value = on;
        events << event.arg(on);
    }
};
