#include "ListLoaderControls.h"

#include "ListViewRows.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

// A button switched off under the focus passes it on to whatever comes next; a load started from the
// keyboard gets it back when the button is on again.
void ListLoaderControls::setLoadButtonEnabled(bool enabled)
{
    if (!enabled && m_w.loadButton->hasFocus())
        m_focusBackToButton = true;
    m_w.loadButton->setEnabled(enabled);
    if (enabled && m_focusBackToButton) {
        m_focusBackToButton = false;
        m_w.loadButton->setFocus(Qt::OtherFocusReason);
    }
}

void ListLoaderControls::setLoadPanelVisible(bool visible)
{
    // The last load's count is no news about another page.
    if (!visible)
        m_w.loadStatus->clear();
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

// The messages of the last run are about the rows of the list that goes.
void ListLoaderControls::clearList()
{
    m_w.list->clear();
    m_w.downloadMessages->clear();
    m_w.listCount->clear();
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

// The keys that mark the rows work at once, from the first row.
void ListLoaderControls::bringListTabToFront()
{
    m_w.tabs->setCurrentWidget(m_w.listTab);
    if (!m_w.list->currentItem() && m_w.list->topLevelItemCount() > 0)
        m_w.list->setCurrentItem(m_w.list->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    m_w.list->setFocus(Qt::OtherFocusReason);
}

void ListLoaderControls::bringPopupTabToFront()
{
    m_w.tabs->setCurrentWidget(m_w.popupTab);
}

void ListLoaderControls::showLoadProgress(const QString& text)
{
    m_w.loadStatus->setText(text);
}

void ListLoaderControls::showLoadCount(const QString& text)
{
    m_w.loadStatus->setText(text);
    m_w.listCount->setText(text);
}
