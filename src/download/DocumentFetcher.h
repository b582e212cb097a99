#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

struct AppState;
class HttpClient;
struct InstallSettings;
class FetchRowSource;
class UserMessages;
struct Pacing;

// What became of one document: stored (its path, size and the SHA-256 of its content) or failed with
// the message that told why, and whether a bulk run can go on after it.
struct DocumentOutcome
{
    // Why a bulk run must stop after this document: the storage folder cannot be written, the portal
    // stayed out of reach past the outage budget, the portal's session has ended, or "Durdur" ended
    // a wait for the portal.
    enum class RunStop
    {
        None,
        Disk,
        Outage,
        Session,
        Stopped
    };

    QString storedPath;
    qint64 size = -1;
    QString sha256; // lower-case hex
    QString failure;
    RunStop stop = RunStop::None;
    QString unwritableFolder; // Disk: the folder, as the user reads it
    QString writeReason;      // Disk: why it cannot be written

    bool stored() const { return !storedPath.isEmpty(); }

    static DocumentOutcome failedWith(const QString& failure)
    {
        DocumentOutcome outcome;
        outcome.failure = failure;
        return outcome;
    }
};

// Fetches the documents whose addresses the portal opens in the hidden download page, and stores
// them: during a bulk run under their systematic name in the storage folder, otherwise under the
// server's own name in the temporary folder, opened for the user unless it is a program or script.
//
// Each attempt runs the request on a worker thread of its own while the window thread keeps
// handling events; a failed attempt is repeated, at most maxAttempts times an address. A failure
// that passes by itself (no connection, a busy portal) is repeated after a growing pause; during a
// bulk run such failures do not count against the attempts: the run waits on the document for up to
// the outage budget. An answer that is the portal's page instead of a document (its session ended)
// is not repeated. However a fetch ends, DownloadInProgress goes false and DownloadDone true, so the
// bulk run and later addresses go on.
class DocumentFetcher : public QObject
{
    Q_OBJECT

public:
    using OutcomeReport = std::function<void(const DocumentOutcome& outcome)>;

    // Hands a stored document to the desktop for showing.
    using Opener = std::function<void(const QString& path)>;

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
    void setTempFolder(const QString& folder) { m_tempFolder = folder; }
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // From here until endBulkRun() the fetch tells its messages to the given ones instead of the
    // fetcher's own, and reports each document's outcome, so that a bulk run can go on unattended
    // and journal every document. The run's requests share one client and so one connection.
    // `stopping` says when "Durdur" (or the process's end) should end a wait for the portal.
    void beginBulkRun(UserMessages& messages, OutcomeReport report, std::function<bool()> stopping = {});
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
    // What an attempt came to: stored or ended (no repetition), or to be repeated for a reason
    // (passing: after a pause of the retry schedule).
    struct Outcome
    {
        bool repeat = false;
        QString failure;
        DocumentOutcome document;
        bool passing = false;
    };

    UserMessages& messages() { return m_runMessages ? *m_runMessages : m_messages; }
    // Shows the message of a document given up and tells it as the document's outcome.
    Outcome giveUp(const QString& message);
    void report(const DocumentOutcome& outcome);

    bool stopping() const { return m_stopping && m_stopping(); }
    // Pauses between attempts; false when "Durdur" ended the pause.
    bool pauseUnlessStopped(int ms);
    // The document given up on: the portal stayed out of reach, or "Durdur" ended the wait.
    DocumentOutcome endedOutage(DocumentOutcome::RunStop stop, const QString& reason);
    // Waits for the attempt's worker; an attempt into an outage ends at once with "Durdur".
    std::shared_ptr<Attempt> runAttempt(const QString& address, bool cancelOnStop);
    Outcome storeAnswer(const Attempt& attempt);
    Outcome storeBulk(const QString& serverFileName, const QByteArray& body);
    Outcome storeSingle(const QString& serverFileName, const QByteArray& body);
    // The portal answered with a page of its own: its session has ended, repeating will not help.
    Outcome sessionEnded();
    // A document the storage folder refused: told, and the run stops after it.
    Outcome cannotWrite(const QString& message, const QString& folder, const QString& reason);

    AppState& m_state;
    FetchRowSource& m_rows;
    UserMessages& m_messages;
    UserMessages* m_runMessages = nullptr;
    OutcomeReport m_report;
    std::function<bool()> m_stopping;
    std::shared_ptr<HttpClient> m_runClient;
    const Pacing& m_pacing;
    QString m_extraCaFile;
    int m_maxAttempts = kDefaultMaxAttempts;
    qint64 m_outageBudgetMs;
    int m_connectTimeoutMs = kConnectTimeoutMs;
    int m_readTimeoutMs = kReadTimeoutMs;
    qint64 m_maxDocumentBytes = kMaxDocumentBytes;
    QString m_tempFolder;
    Opener m_opener;
};
