#pragma once

#include "BulkRunMessages.h"
#include "DocumentFetcher.h"
#include "DownloadJournal.h"
#include "RoutedMessages.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QTreeWidget>
#include <functional>
#include <optional>

struct AppState;
struct DeclarationRow;
class DocumentPage;
class UserMessages;
struct Pacing;

// The controls a bulk run uses; any may be null where a caller has none. The run ends at once when
// terminating says the process is ending; without it the run never stops for the end.
struct BulkDownloadControls
{
    QPointer<QTreeWidget> list = {};        // ListView_BeyannameListesi
    QPointer<QWidget> panel = {};           // Panel_YuklemeIslemleri
    QPointer<QWidget> button = {};          // Button_YuklemeIslemleriDosyalariIndir
    QPointer<QWidget> popupTab = {};        // TabSheet_WebBrowserPopup
    QPointer<QProgressBar> progress = {};   // ProgressBar_YuklemeDurumu
    QPointer<QLineEdit> storageFolder = {}; // Edit_DepolamaKonumu: where the journal lives
    QPointer<QAbstractButton> stop = {};    // Button_YuklemeIslemleriDurdur
    QPointer<QListWidget> messageList = {}; // ListBox_YuklemeIslemleriMesajlar
    std::function<bool()> terminating = {}; // whether the process is ending
};

// "Dosyaları Indir.": for every row of the list, runs the portal's scripts for the documents the row
// marks "Evet" in the pop-up page and waits until the fetch they cause has ended. The row under work
// is the first selected row, which the fetch names the file after.
//
// The run goes on unattended: its messages and those of its fetches go into the message list, every
// document gets a line in the storage folder's journal, a document the journal shows as stored is
// not asked for again, "Durdur" ends the run at once (the document in progress stopped), and one box at the end
// tells how many documents were downloaded, skipped and failed. A run that cannot go on (the storage
// folder cannot be written, the portal stays out of reach, its session has ended) stops after the
// document in progress with one box that says why; the journal lets the next run resume. So does a
// portal that gives up several documents in a row for its own reasons (server errors, refusals, pages
// instead of them), and at once a cause of ours that fails every document (the portal's certificate).
// A document "Durdur" ended is neither counted nor journalled: the next run asks for it. A document
// that keeps getting no answer, the front-end's 502 or 504, or a busy answer while the next ones are
// served is asked for again after the others, then given up as its own failure.
class BulkDownloadRun
{
public:
    // How long a document's address may take to arrive after its script ran.
    static constexpr int kDefaultAddressWaitMs = 20000;

    BulkDownloadRun(AppState& state, DocumentPage& popupPage, DocumentFetcher& fetcher, BulkDownloadControls controls,
                    UserMessages& messages, const Pacing& pacing);

    void setAddressWaitMs(int ms) { m_addressWaitMs = ms; }
    // A fixed pause after the accrual script instead of waiting for its fetch, as the portal's
    // first assistants paced it; 0 (the default) waits for the fetch. For comparison measurements.
    void setAccrualFixedPause(int milliseconds) { m_accrualFixedPause = milliseconds; }
    // The messages of the pop-up page, which the run takes into its list while it runs.
    void setPageMessages(RoutedMessages* messages) { m_pageMessages = messages; }

    void run();
    // "Durdur": the run ends at once; the document in progress, its request cancelled, is left for the
    // next run.
    void stop() { m_stopRequested = true; }
    // The pop-up page has left the portal's work area for its login page: the run stops after the
    // document in progress and says that the session has ended.
    void sessionEnded() { m_sessionEnded = true; }

    struct Counts
    {
        int downloaded = 0;
        int skipped = 0;
        int failed = 0;
    };
    Counts counts() const { return m_counts; }
    // Whether the last run stopped because the portal's session had ended.
    bool stoppedForEndedSession() const;
    // The messages of the last run, in order.
    const QStringList& runMessages() const { return m_runMessages.texts(); }

private:
    void setControlsEnabled(bool enabled);
    void openJournal();
    // The list, the panel, "Durdur" and the progress bar as they are outside a run.
    void restoreControls();
    // Returns false when the run must end at once: the process is ending, or "Durdur" was pressed
    // while an earlier fetch was still under way.
    bool processRow(int index);
    // One marked document: skipped when stored, failed with the message when its script is missing
    // (told unless the row's message already was), fetched otherwise.
    bool handleDocument(int index, const DeclarationRow& row, const QString& document, const QString& script,
                        const QString& missingMessage, bool missingShown, bool fixedPause);
    // Runs a document script and waits until its fetch has ended, or until no address has arrived
    // within the bound; false when the run must end at once.
    bool fetchDocument(const QString& script, const DeclarationRow& row, const QString& documentName);
    bool terminating() const { return m_controls.terminating && m_controls.terminating(); }
    // Journals the document; false when the journal could not take its line.
    bool record(const DeclarationRow& row, const QString& document, const DocumentOutcome& outcome);
    bool journal(JournalEntry entry, const DeclarationRow& row, const QString& document);
    // The documents held back on passing failures, asked for again once the others are done.
    void comeBackToHeldDocuments();
    // The one box of a run that cannot go on after this document; empty when it can.
    QString stopBox(const DocumentOutcome& outcome, bool journalled) const;

    AppState& m_state;
    DocumentPage& m_popupPage;
    DocumentFetcher& m_fetcher;
    BulkDownloadControls m_controls;
    UserMessages& m_messages;
    BulkRunMessages m_runMessages;
    const Pacing& m_pacing;
    int m_addressWaitMs = kDefaultAddressWaitMs;
    int m_accrualFixedPause = 0;
    RoutedMessages* m_pageMessages = nullptr;
    bool m_stopRequested = false;
    bool m_sessionEnded = false;
    // Documents given up for reasons of the portal's, one after another.
    int m_refusalsInARow = 0;
    struct HeldDocument
    {
        int index;
        QString rowId;
        QString document;
    };
    QList<HeldDocument> m_held;
    // Set when the run had to stop: told instead of the counts.
    QString m_stopBox;
    Counts m_counts;
    std::optional<DownloadJournal> m_journal;
    std::optional<DocumentOutcome> m_outcome;
    QList<QPointer<QWidget>> m_disabled;
};
