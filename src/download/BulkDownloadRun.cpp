#include "BulkDownloadRun.h"

#include "AppState.h"
#include "DocumentPage.h"
#include "ListViewRows.h"
#include "Pacing.h"
#include "ProcessHelpers.h"
#include "RowScripts.h"
#include "StorageFolder.h"
#include "UserMessages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

const QString kMarked = u"Evet"_s;
const QString kDeclaration = u"Beyanname"_s;
const QString kAccrual = u"Tahakkuk"_s;
// A portal that gives no document, for whatever reason of its own, is not asked for hundreds of them.
constexpr int kRefusalsToStop = 3;
const QString kSessionEndedBox =
    u"Portal oturumu sona erdi. Yeniden giriş yapıp \"Dosyaları Indir.\" ile kaldığı yerden devam edebilirsiniz."_s;

void setEnabled(QWidget* widget, bool enabled)
{
    if (widget)
        widget->setEnabled(enabled);
}

bool isAncestorOfAny(const QWidget* widget, const QList<QWidget*>& others)
{
    for (const QWidget* other : others) {
        if (other && widget->isAncestorOf(other))
            return true;
    }
    return false;
}

// Switches off every control under `root` that takes input, except the ones kept and the containers
// they sit in (a disabled container would switch them off too). Returns what it switched off.
void disableAllBut(QWidget* root, const QList<QWidget*>& kept, QList<QPointer<QWidget>>& disabled)
{
    for (QObject* child : root->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow() || kept.contains(widget))
            continue;
        if (isAncestorOfAny(widget, kept)) {
            disableAllBut(widget, kept, disabled);
        } else if (!widget->testAttribute(Qt::WA_ForceDisabled)) {
            widget->setEnabled(false);
            disabled << widget;
        }
    }
}

} // namespace

BulkDownloadRun::BulkDownloadRun(AppState& state, DocumentPage& popupPage, DocumentFetcher& fetcher,
                                 BulkDownloadControls controls, UserMessages& messages, const Pacing& pacing)
    : m_state(state), m_popupPage(popupPage), m_fetcher(fetcher), m_controls(std::move(controls)), m_messages(messages),
      m_runMessages(m_controls.messageList, messages), m_pacing(pacing)
{
}

void BulkDownloadRun::run()
{
    QTreeWidget* list = m_controls.list;
    if (!list || list->topLevelItemCount() == 0)
        return;

    const int rowCount = list->topLevelItemCount();
    m_counts = {};
    m_stopRequested = false;
    m_sessionEnded = false;
    m_refusalsInARow = 0;
    m_held.clear();
    m_stopBox.clear();
    m_runMessages.clear();
    setControlsEnabled(false);
    if (m_controls.progress) {
        m_controls.progress->setRange(0, rowCount);
        m_controls.progress->setValue(0);
        m_controls.progress->show();
    }
    QMetaObject::Connection stopClicked;
    if (m_controls.stop) {
        stopClicked = QObject::connect(m_controls.stop, &QAbstractButton::clicked, [this] { stop(); });
        m_controls.stop->setEnabled(true);
        m_controls.stop->show();
    }
    const auto disconnectStop = qScopeGuard([&stopClicked] { QObject::disconnect(stopClicked); });
    openJournal();
    m_fetcher.beginBulkRun(
        m_runMessages, [this](const DocumentOutcome& outcome) { m_outcome = outcome; },
        [this] { return m_stopRequested || terminating(); });
    const auto endFetcherRun = qScopeGuard([this] { m_fetcher.endBulkRun(); });
    if (m_pageMessages)
        m_pageMessages->routeTo(&m_runMessages);
    const auto endPageRoute = qScopeGuard([this] {
        if (m_pageMessages)
            m_pageMessages->routeTo(nullptr);
    });
    m_state.BulkDownloadActive = true;
    list->setEnabled(false);
    // A run ended by an error gives the list and the panel back all the same.
    auto restore = qScopeGuard([this] { restoreControls(); });

    for (int index = 0; index < rowCount && !m_stopRequested; ++index) {
        // The session ended between documents (or over documents the journal skipped).
        if (m_sessionEnded) {
            m_stopBox = kSessionEndedBox;
            break;
        }
        if (terminating() || !processRow(index))
            break;
    }
    if (!m_stopRequested && m_stopBox.isEmpty() && !terminating())
        comeBackToHeldDocuments();
    restore.dismiss();
    restoreControls();
    const QString counts = u"İndirilen: %1, atlanan: %2, başarısız: %3."_s.arg(m_counts.downloaded)
                               .arg(m_counts.skipped)
                               .arg(m_counts.failed);
    if (m_stopBox.isEmpty()) {
        // A run the user stopped did not finish: the box says so, with the same counts.
        m_messages.showMessage((m_stopRequested ? u"İndirme durduruldu. "_s : u"İndirme bitti. "_s) + counts);
        return;
    }
    // The box says why the run stopped; the counts stay in the list.
    m_runMessages.showMessage(u"İndirme durduruldu. "_s + counts);
    m_messages.showMessage(m_stopBox);
}

bool BulkDownloadRun::stoppedForEndedSession() const
{
    return m_stopBox == kSessionEndedBox;
}

void BulkDownloadRun::restoreControls()
{
    if (m_controls.list)
        m_controls.list->setEnabled(true);
    m_state.BulkDownloadActive = false;
    if (m_controls.stop) {
        m_controls.stop->hide();
        m_controls.stop->setEnabled(false);
    }
    if (m_controls.progress)
        m_controls.progress->hide();
    setControlsEnabled(true);
}

void BulkDownloadRun::setControlsEnabled(bool enabled)
{
    if (enabled) {
        for (QWidget* widget : std::as_const(m_disabled))
            setEnabled(widget, true);
        m_disabled.clear();
        setEnabled(m_controls.panel, true);
        setEnabled(m_controls.button, true);
        setEnabled(m_controls.popupTab, true);
        return;
    }
    // The panel takes no input during the run, except "Durdur" and the message list.
    const QList<QWidget*> kept = {m_controls.stop, m_controls.messageList};
    if (m_controls.panel)
        disableAllBut(m_controls.panel, kept, m_disabled);
    setEnabled(m_controls.button, false);
    setEnabled(m_controls.popupTab, false);
}

void BulkDownloadRun::openJournal()
{
    const QString folder =
        StorageFolder::folderToOpen(m_controls.storageFolder ? m_controls.storageFolder->text() : QString());
    m_journal.reset();
    if (folder.isEmpty())
        return;
    m_journal.emplace(folder);
    QString problem;
    if (!m_journal->load(&problem)) {
        m_runMessages.showMessage(u"İndirme günlüğü okunamadı; bu indirmede kaldığı yerden devam edilmeyecek ve "
                                  u"günlüğe yazılmayacak.\r\r"_s +
                                  QDir::toNativeSeparators(m_journal->filePath()) + u"\r\r"_s + problem);
    }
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
    QString declarationMissing = u"Beyanname JS.OnClick Bulunamadı! ("_s + row.RowId + u')';
    QString accrualMissing = u"Tahakkuk JS.OnClick Bulunamadı! ("_s + row.RowId + u')';
    if (!scripts.found) {
        const QString message = u"Beyanname/Tahakkuk JS.OnClick Bulunamadı! ("_s + row.RowId + u')';
        m_runMessages.showMessage(message);
        declarationMissing = accrualMissing = message;
    }
    // The item may have been deleted while events were handled.
    const auto deselect = [&] {
        if (m_controls.list && index < m_controls.list->topLevelItemCount() &&
            m_controls.list->topLevelItem(index) == item)
            item->setSelected(false);
    };
    bool goOn = true;
    if (row.BIndir == kMarked && !m_stopRequested)
        goOn = handleDocument(index, row, kDeclaration, scripts.declaration, declarationMissing, !scripts.found, false);
    if (goOn && m_stopBox.isEmpty()) {
        WaitWithMessages(1);
        if (row.TIndir == kMarked && !m_stopRequested)
            goOn = handleDocument(index, row, kAccrual, scripts.accrual, accrualMissing, !scripts.found,
                                  m_accrualFixedPause > 0);
    }
    if (!goOn)
        return false;
    deselect();
    return m_stopBox.isEmpty();
}

bool BulkDownloadRun::handleDocument(int index, const DeclarationRow& row, const QString& document,
                                     const QString& script, const QString& missingMessage, bool missingShown,
                                     bool fixedPause)
{
    if (m_journal && m_journal->isUsable()) {
        if (std::optional<JournalEntry> stored = m_journal->storedDocument(row.RowId, document)) {
            stored->result = DownloadJournal::kSkipped;
            stored->description.clear();
            ++m_counts.skipped;
            journal(*stored, row, document);
            return true;
        }
    }
    if (script.isEmpty()) {
        if (!missingShown)
            m_runMessages.showMessage(missingMessage);
        record(row, document, DocumentOutcome::failedWith(missingMessage));
        return true;
    }
    if (fixedPause) {
        m_outcome.reset();
        m_popupPage.executeScript(script);
        WaitWithMessages(m_accrualFixedPause);
    } else if (!fetchDocument(script, row, document)) {
        return false;
    }
    const DocumentOutcome outcome = m_outcome.value_or(DocumentOutcome{});
    if (outcome.heldBack) {
        m_held.append({index, row.RowId, document});
        return true;
    }
    const bool journalled = record(row, document, outcome);
    m_refusalsInARow = outcome.portalReason.isEmpty() ? 0 : m_refusalsInARow + 1;
    m_stopBox = stopBox(outcome, journalled);
    return true;
}

void BulkDownloadRun::comeBackToHeldDocuments()
{
    m_fetcher.setHoldingBack(false);
    const auto holdAgain = qScopeGuard([this] { m_fetcher.setHoldingBack(true); });
    for (const HeldDocument& held : std::as_const(m_held)) {
        if (m_stopRequested || !m_stopBox.isEmpty() || terminating())
            return;
        if (m_sessionEnded) {
            m_stopBox = kSessionEndedBox;
            return;
        }
        // The portal served other documents since this one was held back: its failure is its own, not
        // one of several in a row.
        m_refusalsInARow = 0;
        // The list may have changed while events were handled: only the same row is asked for.
        QTreeWidgetItem* item = m_controls.list ? m_controls.list->topLevelItem(held.index) : nullptr;
        if (!item || RowOfItem(item).RowId != held.rowId)
            continue;
        if (m_controls.progress)
            m_controls.progress->setValue(held.index + 1);
        item->setSelected(true);
        WaitWithMessages(m_pacing.bulkRowSelect);
        const DeclarationRow row = RowOfItem(item);
        const RowScripts scripts = FindRowScripts(m_state.StoredListHtml, row.RowId, m_state.CurrentPageKind);
        const QString script = held.document == kDeclaration ? scripts.declaration : scripts.accrual;
        const bool goOn =
            handleDocument(held.index, row, held.document, script,
                           held.document + u" JS.OnClick Bulunamadı! ("_s + row.RowId + u')', false, false);
        if (!goOn)
            return;
        if (m_controls.list && m_controls.list->topLevelItem(held.index) == item)
            item->setSelected(false);
    }
}

QString BulkDownloadRun::stopBox(const DocumentOutcome& outcome, bool journalled) const
{
    switch (outcome.stop) {
    case DocumentOutcome::RunStop::None:
        if (m_refusalsInARow >= kRefusalsToStop)
            return u"Portal belgeleri veremiyor; indirme durduruldu: "_s +
                   DocumentOutcome::sentence(outcome.portalReason) +
                   u"\r\rPortal oturumu sona ermiş olabilir. Gerekirse yeniden giriş yapıp \"Dosyaları Indir.\" ile "
                   u"kaldığı yerden devam edebilirsiniz."_s;
        [[fallthrough]];
    case DocumentOutcome::RunStop::Stopped:
        // The pop-up page may have reached the login page while this document was on its way.
        return m_sessionEnded ? kSessionEndedBox : QString();
    case DocumentOutcome::RunStop::Outage:
        return u"Portala ulaşılamıyor; indirme durduruldu. Bağlantı geri gelince \"Dosyaları Indir.\" ile kaldığı "
               u"yerden devam edebilirsiniz."_s;
    case DocumentOutcome::RunStop::Session:
        return kSessionEndedBox;
    case DocumentOutcome::RunStop::Local:
        return u"İndirme durduruldu: "_s + DocumentOutcome::sentence(outcome.localCause) +
               u"\r\rBilgisayarın tarih ve saatini, ağdaki güvenlik yazılımını ya da vekil sunucuyu ve Kandil.ini "
               u"dosyasındaki Tls/ExtraCaFile ayarını denetleyin; sonra \"Dosyaları Indir.\" ile kaldığı yerden "
               u"devam edebilirsiniz."_s;
    case DocumentOutcome::RunStop::Disk:
        break;
    }
    QString box = u"İndirme durduruldu: "_s + outcome.unwritableFolder + u" klasörüne yazılamıyor: "_s +
                  DocumentOutcome::sentence(outcome.writeReason);
    // The journal shares the disk: when it too refused, the user learns that this document is not in it.
    if (!journalled)
        box += u"\r\rİndirme günlüğüne de yazılamadı; bu belge günlükte yer almıyor."_s;
    return box;
}

bool BulkDownloadRun::fetchDocument(const QString& script, const DeclarationRow& row, const QString& documentName)
{
    // A fetch still under way (a late address of an earlier script) would drop this script's address
    // and then pass for its fetch.
    while (m_state.DownloadInProgress) {
        if (terminating() || m_stopRequested)
            return false;
        WaitWithMessages(1);
    }
    m_outcome.reset();
    m_state.DownloadDone = false;
    // A script that could not run has been reported by the page; no address will come.
    if (!m_popupPage.executeScript(script))
        return true;
    QElapsedTimer sinceLastActivity;
    sinceLastActivity.start();
    while (!m_state.DownloadDone) {
        if (terminating())
            return false;
        WaitWithMessages(1);
        // Done meanwhile: the fetch has told its outcome.
        if (m_state.DownloadDone)
            break;
        if (m_state.DownloadInProgress) {
            sinceLastActivity.restart();
        } else if (m_sessionEnded) {
            // The page went to the login page: no address will come.
            m_outcome = DocumentOutcome::failedWith(documentName + u" belgesi alınamadı: portal oturumu sona erdi."_s);
            return true;
        } else if (m_stopRequested) {
            // "Durdur" does not wait for an address that may not come.
            m_outcome = DocumentOutcome::failedWith(documentName + u" belgesi alınmadı: indirme durduruldu."_s);
            m_outcome->stop = DocumentOutcome::RunStop::Stopped;
            return true;
        } else if (sinceLastActivity.elapsed() > m_addressWaitMs) {
            const QString message = documentName + u" belgesi alınamadı (Sıra No "_s + row.SiraNo + u", "_s +
                                    row.AdSoyadUnvan + u"): portal "_s + QString::number(m_addressWaitMs / 1000) +
                                    u" saniye içinde belgenin adresini açmadı. Sıradaki belgeye geçiliyor. ("_s +
                                    row.RowId + u')';
            m_runMessages.showMessage(message);
            m_outcome = DocumentOutcome::failedWith(message);
            return true;
        }
    }
    return true;
}

bool BulkDownloadRun::record(const DeclarationRow& row, const QString& document, const DocumentOutcome& outcome)
{
    // Stopped, the document has not failed: the next run asks for it.
    if (outcome.stop == DocumentOutcome::RunStop::Stopped)
        return true;
    JournalEntry entry;
    if (outcome.stored()) {
        ++m_counts.downloaded;
        entry.result = DownloadJournal::kDownloaded;
        entry.size = outcome.size;
        entry.sha256 = outcome.sha256;
        if (m_journal)
            entry.file = m_journal->relativeFilePath(outcome.storedPath);
    } else {
        ++m_counts.failed;
        entry.result = DownloadJournal::kFailed;
        entry.description = outcome.failure;
    }
    return journal(entry, row, document);
}

bool BulkDownloadRun::journal(JournalEntry entry, const DeclarationRow& row, const QString& document)
{
    if (!m_journal || !m_journal->isUsable())
        return false;
    entry.time = QDateTime::currentDateTime();
    entry.rowId = row.RowId;
    entry.siraNo = row.SiraNo;
    entry.name = row.AdSoyadUnvan;
    entry.vergiNo = row.VergiNo;
    entry.donemi = row.Donemi;
    entry.document = document;
    QString error;
    if (!m_journal->append(entry, &error)) {
        m_runMessages.showMessage(u"İndirme günlüğüne yazılamadı.\r\r"_s +
                                  QDir::toNativeSeparators(m_journal->filePath()) + u"\r\r"_s + error);
        // Told once: the run goes on without the journal.
        m_journal.reset();
        return false;
    }
    return true;
}
