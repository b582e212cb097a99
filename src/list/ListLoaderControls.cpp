/*
 * Carries out the list load's requests on the widgets handed over at construction. The pointers
 * are used without a null check, so the widget set must be complete before the first call.
 */
#include "ListLoaderControls.h"

#include "ListViewRows.h"

#include <QAbstractButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

void ListLoaderControls::setLoadButtonEnabled(bool enabled)
{
    m_w.loadButton->setEnabled(enabled);
}

void ListLoaderControls::setLoadPanelVisible(bool visible)
{
    m_w.loadPanel->setVisible(visible);
}

void ListLoaderControls::setControllerTimerActive(bool active)
{
    // start() on a running QTimer begins its interval anew, so repeated activation postpones the
    // next tick.
    if (active)
        m_w.controllerTimer->start();
    else
        m_w.controllerTimer->stop();
}

// A disabled view takes neither mouse nor keyboard input, so the user cannot move the portal page
// while the pager is being walked.
void ListLoaderControls::setBrowserInputEnabled(bool enabled)
{
    m_w.popupBrowser->setEnabled(enabled);
}

void ListLoaderControls::clearList()
{
    m_w.list->clear();
}

void ListLoaderControls::appendRows(const QList<DeclarationRow>& rows)
{
    AppendRows(m_w.list, rows);
}

int ListLoaderControls::rowCount() const
{
    return m_w.list->topLevelItemCount();
}

void ListLoaderControls::setListTabVisible(bool visible)
{
    // Qt switches tab visibility by index, so the index is looked up on each call and stays right
    // when tabs move.
    m_w.tabs->setTabVisible(m_w.tabs->indexOf(m_w.listTab), visible);
}

void ListLoaderControls::bringListTabToFront()
{
    m_w.tabs->setCurrentWidget(m_w.listTab);
}

void ListLoaderControls::bringPopupTabToFront()
{
    m_w.tabs->setCurrentWidget(m_w.popupTab);
}
