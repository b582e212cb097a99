#pragma once

#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QTreeWidget>

struct AppState;
struct DeclarationRow;
class DocumentPage;
class UserMessages;
struct Pacing;

// The controls a bulk run uses; any may be null where a caller has none.
struct BulkDownloadControls
{
    QPointer<QTreeWidget> list;      // ListView_BeyannameListesi
    QPointer<QWidget> panel;         // Panel_YuklemeIslemleri
    QPointer<QWidget> button;        // Button_YuklemeIslemleriDosyalariIndir
    QPointer<QWidget> popupTab;      // TabSheet_WebBrowserPopup
    QPointer<QProgressBar> progress; // ProgressBar_YuklemeDurumu
};

// "Dosyaları Indir.": for every row of the list, runs the portal's scripts for the documents the row
// marks "Evet" in the pop-up page and waits until the fetch they cause has ended. The row under work
// is the first selected row, which the fetch names the file after.
class BulkDownloadRun
{
public:
    // How long a document's address may take to arrive after its script ran.
    static constexpr int kDefaultAddressWaitMs = 20000;

    BulkDownloadRun(AppState& state, DocumentPage& popupPage, BulkDownloadControls controls, UserMessages& messages,
                    const Pacing& pacing);

    void setAddressWaitMs(int ms) { m_addressWaitMs = ms; }
    // A fixed pause after the accrual script instead of waiting for its fetch, as the portal's
    // first assistants paced it; 0 (the default) waits for the fetch. For comparison measurements.
    void setAccrualFixedPause(int cycles) { m_accrualFixedPause = cycles; }

    void run();

private:
    void setControlsEnabled(bool enabled);
    // Returns false when the application is terminating and the run must end at once.
    bool processRow(int index);
    // Runs a document script and waits until its fetch has ended, or until no address has arrived
    // within the bound; false when the application is terminating.
    bool fetchDocument(const QString& script, const DeclarationRow& row, const QString& documentName);

    AppState& m_state;
    DocumentPage& m_popupPage;
    BulkDownloadControls m_controls;
    UserMessages& m_messages;
    const Pacing& m_pacing;
    int m_addressWaitMs = kDefaultAddressWaitMs;
    int m_accrualFixedPause = 0;
};
