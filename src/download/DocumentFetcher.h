#pragma once

#include "DocumentOutcome.h"
#include "DocumentStore.h"
#include "PortalAnswer.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

struct AppState;
class HttpClient;
struct InstallSettings;
class FetchRowSource;
class UserMessages;
struct Pacing;

// Fetches the documents whose addresses the portal opens in the hidden download page, and stores
// them: during a bulk run under their systematic name in the storage folder, otherwise under the
// server's own name in the temporary folder, opened for the user unless it is a program or script.
//
// Each attempt runs the request on a worker thread of its own while the window thread keeps
// handling events, and its answer is read for what it is (ReadPortalAnswer). A server error is tried
// again after growing pauses, at most maxAttempts times; a page instead of the document three times;
// a document the portal refuses once more; an ended session, or a cause of ours, not at all. No
// answer, a front-end that cannot reach the portal, or a busy portal, is tried again after growing
// pauses too; during a bulk run it does not count against the attempts: the run waits on the
// document for up to the outage budget. So it does when the documents before this one were given up
// on pages too: then the portal is busy. A document held back that fails so again when the run comes
// back to it is asked for again only once the portal serves a document the run stored (asked for
// again, not stored): so an outage or a busy spell at that time is waited out, within the budget, not
// taken for the document's failure. Whatever the answers, one document is asked for at most
// maxAttempts times (its requests before it was held back included). Two requests for one document
// are always some time apart, and while the portal is out or busy the run asks once a pause, whatever
// the document. However a fetch ends, DownloadInProgress goes false and DownloadDone true, so the bulk
// run and later addresses go on.
class DocumentFetcher : public QObject
{
    Q_OBJECT

public:
    using OutcomeReport = std::function<void(const DocumentOutcome& outcome)>;

    using Opener = DocumentStore::Opener;

    static constexpr int kDefaultMaxAttempts = 5;
    static constexpr int kConnectTimeoutMs = 20000;
    static constexpr int kReadTimeoutMs = 30000;
    // The portal's documents are PDF files of a few pages, well under a megabyte; a package of many
    // declarations stays within some megabytes. The answer is held in memory before it is stored, so
    // a longer one is refused while it arrives instead of growing without bound.
    static constexpr qint64 kMaxDocumentBytes = 64 * 1024 * 1024;

    DocumentFetcher(AppState& state, const InstallSettings& settings, FetchRowSource& rows, UserMessages& messages,
                    const Pacing& pacing, Opener opener, QObject* parent = nullptr);
    ~DocumentFetcher() override;

    void setMaxAttempts(int attempts) { m_maxAttempts = qMax(1, attempts); }
    // How long a bulk run waits for a portal it cannot reach (default: Download/OutageMinutes).
    void setOutageBudgetMs(qint64 ms) { m_outageBudgetMs = ms; }
    void setTimeouts(int connectMs, int readMs);
    void setMaxDocumentBytes(qint64 bytes) { m_maxDocumentBytes = bytes; }
    // The folder single mode stores into, ending with a separator (default: the temporary folder).
    void setTempFolder(const QString& folder) { m_store.setTempFolder(folder); }
    void setOpener(Opener opener) { m_store.setOpener(std::move(opener)); }
    // The data folder (ending with a separator) under whose "Destek/" the first page a bulk run gets
    // instead of a document is kept for support; empty keeps none.
    void setSupportFolder(const QString& dataFolder) { m_supportFolder = dataFolder; }

    // From here until endBulkRun() the fetch tells its messages to the given ones instead of the
    // fetcher's own, and reports each document's outcome, so that a bulk run can go on unattended
    // and journal every document. The run's requests share one client and so one connection.
    // `stopping` says when "Durdur" (or the process's end) should end the document's fetch, its
    // request under way included.
    void beginBulkRun(UserMessages& messages, OutcomeReport report, std::function<bool()> stopping = {});
    // Whether a bulk run's document that keeps failing in a way that passes (no answer, the front-end's
    // 502 or 504, a busy answer) is held back after a few such answers, so that the next document tells an outage from
    // this document's trouble (on by default). Off, as when the run comes back to the held documents, a document the
    // run stored tells it after each such answer, and they count against the document's requests.
    void setHoldingBack(bool holdingBack) { m_holdingBack = holdingBack; }
    void endBulkRun();

    // The download page's before-navigate: every navigation is cancelled; an http(s) address that
    // arrives while no fetch runs is fetched, any other is dropped. The fetch starts from the event
    // loop right after the browser engine's callback has returned.
    void WebBrowser2BeforeNavigate2(const QUrl& address, bool* cancel);

    // Fetches and stores one document; returns when it is stored or given up. Window thread only;
    // events are handled while it runs.
    void BeyannameIndir(const QString& address);

private:
    struct Attempt;

    UserMessages& messages() { return m_runMessages ? *m_runMessages : m_messages; }
    void report(const DocumentOutcome& outcome);
    // Fetches and stores, or gives up; the outcome's failure has been told.
    DocumentOutcome fetch(const QString& address);
    // Tells the message of a document given up, as its outcome.
    DocumentOutcome giveUp(const QString& message);
    // " (Sıra No …, …)" during a bulk run, to name the document's row; empty otherwise.
    QString rowLabel();

    bool stopping() const { return m_stopping && m_stopping(); }
    // Pauses between attempts; false when "Durdur" ended the pause.
    bool pauseUnlessStopped(int ms);
    // Waits for the attempt's worker; "Durdur" cancels its request.
    std::shared_ptr<Attempt> runAttempt(const QString& address);
    // Nothing when the stored file was gone right after it was written.
    std::optional<DocumentOutcome> store(const QString& serverFileName, const QByteArray& body);
    DocumentOutcome stopped();
    DocumentOutcome outageOutlasted(const QString& reason);
    DocumentOutcome failsEveryDocument(const QString& reason);
    DocumentOutcome heldBack(const QString& reason);
    void keepQuietFor(int ms);
    // "Bağlantı sorunu: …": the portal is waited for.
    void tellWait(const QString& reason, int pause);
    // Coming back to a held document that got a passing failure: asks for a stored document, a pause
    // before each request, until the portal serves it or answers otherwise. The stop of the run when the
    // wait ends it; `pause` is the pause left before the held document's next request.
    std::optional<DocumentOutcome> waitUntilStoredIsServed(QElapsedTimer& waiting, int& waitsInARow, int& pause);
    // A stored document asked for the fewest times, and fewer than maxAttempts; empty when none is.
    QString storedAddressToAsk() const;
    // How many answers of this kind a document gets before it is given up.
    int triesFor(PortalAnswer::Kind kind) const;
    // How many passing failures in a row hold a bulk run's document back.
    int passingAnswersBeforeHold() const;
    // Tells the message of a document given up after its tries, as its outcome.
    DocumentOutcome givenUp(const PortalAnswer& answer, int attempts);
    DocumentOutcome sessionEnded(const QString& reason);
    // The first page of a bulk run that stood in for a document, for support.
    void keepForSupport(const QString& page);

    AppState& m_state;
    FetchRowSource& m_rows;
    UserMessages& m_messages;
    UserMessages* m_runMessages = nullptr;
    OutcomeReport m_report;
    std::function<bool()> m_stopping;
    std::shared_ptr<HttpClient> m_runClient;
    const Pacing& m_pacing;
    DocumentStore m_store;
    QString m_extraCaFile;
    int m_maxAttempts = kDefaultMaxAttempts;
    qint64 m_outageBudgetMs;
    int m_connectTimeoutMs = kConnectTimeoutMs;
    int m_readTimeoutMs = kReadTimeoutMs;
    qint64 m_maxDocumentBytes = kMaxDocumentBytes;
    QString m_supportFolder;
    bool m_pageKept = false;
    // Documents of the run, one after another, given up on pages instead of them.
    int m_pageDocumentsInARow = 0;
    bool m_holdingBack = true;
    // Documents held back one after another: an outage that goes on is the one they met, with its
    // wait so far and the number of its pauses.
    int m_heldInARow = 0;
    // What each held-back document (by its address) had used: its requests, its attempts and its pauses.
    struct HeldDocument
    {
        int requests = 0;
        int attempts = 0;
        int waits = 0;
    };
    QHash<QString, HeldDocument> m_heldDocuments;
    QElapsedTimer m_heldWaiting;
    int m_heldWaits = 0;
    // A document given up while the portal was out or busy: the run's next request, whatever document
    // it is for, waits for the pause the wait would have made, so an outage is asked once a pause.
    QDeadlineTimer m_quietUntil;
    // The documents the run stored (by address), with the requests each has had and when the last was
    // answered: one is asked for again, not stored, to tell whether the portal serves when a held
    // document fails again.
    struct StoredDocument
    {
        int requests = 0;
        QElapsedTimer answered;
    };
    QHash<QString, StoredDocument> m_storedDocuments;
};
