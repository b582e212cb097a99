#include "BulkDownloadRun.h"

#include "AppState.h"
#include "DocumentPage.h"
#include "ListViewRows.h"
#include "Pacing.h"
#include "ProcessHelpers.h"
#include "RowScripts.h"
#include "UserMessages.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

const QString kMarked = u"Evet"_s;

void setEnabled(QWidget* widget, bool enabled)
{
    if (widget)
        widget->setEnabled(enabled);
}

} // namespace

BulkDownloadRun::BulkDownloadRun(AppState& state, DocumentPage& popupPage, BulkDownloadControls controls,
                                 UserMessages& messages, const Pacing& pacing)
    : m_state(state), m_popupPage(popupPage), m_controls(std::move(controls)), m_messages(messages), m_pacing(pacing)
{
}

void BulkDownloadRun::run()
{
    QTreeWidget* list = m_controls.list;
    if (!list || list->topLevelItemCount() == 0)
        return;

    const int rowCount = list->topLevelItemCount();
    setControlsEnabled(false);
    if (m_controls.progress) {
        m_controls.progress->setRange(0, rowCount);
        m_controls.progress->setValue(0);
        m_controls.progress->show();
    }
    m_state.BulkDownloadActive = true;
    list->setEnabled(false);

    for (int index = 0; index < rowCount; ++index) {
        if (TerminationRequested())
            break;
        if (!processRow(index))
            return;
    }

    if (m_controls.list)
        m_controls.list->setEnabled(true);
    m_state.BulkDownloadActive = false;
    setEnabled(m_controls.popupTab, true);
    if (m_controls.progress)
        m_controls.progress->hide();
    setEnabled(m_controls.button, true);
    setEnabled(m_controls.panel, true);
}

void BulkDownloadRun::setControlsEnabled(bool enabled)
{
    setEnabled(m_controls.panel, enabled);
    setEnabled(m_controls.button, enabled);
    setEnabled(m_controls.popupTab, enabled);
}

bool BulkDownloadRun::processRow(int index)
{
    // The list may lose rows while events are handled; a row that is gone is simply passed.
    QTreeWidget* list = m_controls.list;
    QTreeWidgetItem* item = list ? list->topLevelItem(index) : nullptr;
    if (!item)
        return true;
    if (m_controls.progress)
        m_controls.progress->setValue(index + 1);
    item->setSelected(true);
    WaitWithMessages(m_pacing.bulkRowSelect);

    const DeclarationRow row = RowOfItem(item);
    const RowScripts scripts = FindRowScripts(m_state.StoredListHtml, row.RowId, m_state.CurrentPageKind);
    if (!scripts.found) {
        m_messages.showMessage(u"Beyanname/Tahakkuk JS.OnClick Bulunamadı! ("_s + row.RowId + u')');
    } else {
        if (row.BIndir == kMarked) {
            if (scripts.declaration.isEmpty())
                m_messages.showMessage(u"Beyanname JS.OnClick Bulunamadı! ("_s + row.RowId + u')');
            else if (!fetchDocument(scripts.declaration, row, u"Beyanname"_s))
                return false;
        }
        WaitWithMessages(1);
        if (row.TIndir == kMarked) {
            if (scripts.accrual.isEmpty()) {
                m_messages.showMessage(u"Tahakkuk JS.OnClick Bulunamadı! ("_s + row.RowId + u')');
            } else if (m_accrualFixedPause > 0) {
                m_popupPage.executeScript(scripts.accrual);
                WaitWithMessages(m_accrualFixedPause);
            } else if (!fetchDocument(scripts.accrual, row, u"Tahakkuk"_s)) {
                return false;
            }
        }
    }
    // The item may have been deleted while events were handled.
    if (m_controls.list && index < m_controls.list->topLevelItemCount() && m_controls.list->topLevelItem(index) == item)
        item->setSelected(false);
    return true;
}

bool BulkDownloadRun::fetchDocument(const QString& script, const DeclarationRow& row, const QString& documentName)
{
    // A fetch still under way (a late address of an earlier script) would drop this script's address
    // and then pass for its fetch.
    while (m_state.DownloadInProgress) {
        if (TerminationRequested())
            return false;
        WaitWithMessages(1);
    }
    m_state.DownloadDone = false;
    // A script that could not run has been reported by the page; no address will come.
    if (!m_popupPage.executeScript(script))
        return true;
    QElapsedTimer sinceLastActivity;
    sinceLastActivity.start();
    while (!m_state.DownloadDone) {
        if (TerminationRequested())
            return false;
        WaitWithMessages(1);
        if (m_state.DownloadInProgress) {
            sinceLastActivity.restart();
        } else if (!m_state.DownloadDone && sinceLastActivity.elapsed() > m_addressWaitMs) {
            m_messages.showMessage(documentName + u" belgesi alınamadı (Sıra No "_s + row.SiraNo + u", "_s +
                                      row.AdSoyadUnvan + u"): portal "_s + QString::number(m_addressWaitMs / 1000) +
                                      u" saniye içinde belgenin adresini açmadı. Sıradaki belgeye geçiliyor. ("_s +
                                      row.RowId + u')');
            return true;
        }
    }
    return true;
}
