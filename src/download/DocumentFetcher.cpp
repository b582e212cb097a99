#include "DocumentFetcher.h"

#include "AppError.h"
#include "AppState.h"
#include "ExLib.h"
#include "FetchRowSource.h"
#include "HttpClient.h"
#include "HttpError.h"
#include "InstallSettings.h"
#include "Pacing.h"
#include "PortalAnswer.h"
#include "ProcessHelpers.h"
#include "RetrySchedule.h"
#include "SupportPages.h"
#include "UserMessages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr int kNotGivenTries = 2;
constexpr int kPageTries = 3;
// This many documents in a row answered by pages make a busy portal.
constexpr int kPageDocumentsForBusy = 3;
// A document held back after this many passing failures (a dropped connection, a front-end's error, a
// busy answer) has the rest of its attempts when the run comes back to it.
constexpr int kPassingAnswersBeforeHold = 3;

} // namespace

// The state of one attempt, shared by the window thread and the attempt's worker.
struct DocumentFetcher::Attempt
{
    QString URL;
    std::shared_ptr<HttpClient> Client;
    DocumentReply reply; // written by the worker before ThreadDone
    std::atomic_bool cancel = false;
    std::atomic_bool ThreadDone = false;
};

DocumentFetcher::DocumentFetcher(AppState& state, const InstallSettings& settings, FetchRowSource& rows,
                                 UserMessages& messages, const Pacing& pacing, Opener opener, QObject* parent)
    : QObject(parent), m_state(state), m_rows(rows), m_messages(messages), m_pacing(pacing),
      m_store(rows, pacing, std::move(opener)), m_extraCaFile(settings.extraCaFile),
      m_outageBudgetMs(qint64(settings.outageMinutes) * 60 * 1000)
{
}

DocumentFetcher::~DocumentFetcher() = default;

void DocumentFetcher::setTimeouts(int connectMs, int readMs)
{
    m_connectTimeoutMs = connectMs;
    m_readTimeoutMs = readMs;
}

void DocumentFetcher::beginBulkRun(UserMessages& messages, OutcomeReport report, std::function<bool()> stopping)
{
    m_runMessages = &messages;
    m_report = std::move(report);
    m_stopping = std::move(stopping);
    m_runClient = std::make_shared<HttpClient>(m_extraCaFile);
    m_pageKept = false;
    m_pageDocumentsInARow = 0;
    m_heldInARow = 0;
    m_heldDocuments.clear();
    m_holdingBack = true;
    m_quietUntil.setRemainingTime(0);
    m_storedDocuments.clear();
}

void DocumentFetcher::endBulkRun()
{
    m_quietUntil.setRemainingTime(0);
    m_runMessages = nullptr;
    m_report = nullptr;
    m_stopping = nullptr;
    m_runClient.reset();
}

void DocumentFetcher::report(const DocumentOutcome& outcome)
{
    if (m_report)
        m_report(outcome);
}

DocumentOutcome DocumentFetcher::giveUp(const QString& message)
{
    messages().showMessage(message);
    return DocumentOutcome::failedWith(message);
}

QString DocumentFetcher::rowLabel()
{
    return m_state.BulkDownloadActive ? FetchRowSource::label(m_rows.currentRow()) : QString();
}

void DocumentFetcher::WebBrowser2BeforeNavigate2(const QUrl& address, bool* cancel)
{
    *cancel = true;
    // A new window starts out blank; only document addresses are fetched.
    const QString scheme = address.scheme().toLower();
    if (scheme != u"http"_s && scheme != u"https"_s)
        return;
    if (m_state.DownloadInProgress)
        return;
    m_state.DownloadDone = false;
    // Taken now, so an address arriving before the fetch begins is dropped as during the fetch.
    m_state.DownloadInProgress = true;
    // A nested wait inside the browser engine's navigation callback would stall the engine.
    // No event handler lies around a queued call, so its error is reported here.
    QMetaObject::invokeMethod(
        this,
        [this, url = address.toString(QUrl::FullyEncoded)] {
            try {
                BeyannameIndir(url);
            } catch (const AppError& error) {
                report(giveUp(error.text()));
            }
        },
        Qt::QueuedConnection);
}

void DocumentFetcher::BeyannameIndir(const QString& address)
{
    m_state.DownloadInProgress = true;
    m_state.DownloadDone = false;
    const auto finish = qScopeGuard([this] {
        m_state.DownloadInProgress = false;
        m_state.DownloadDone = true;
    });
    const DocumentOutcome outcome = fetch(address);
    m_pageDocumentsInARow = outcome.pagesInstead ? m_pageDocumentsInARow + 1 : 0;
    m_heldInARow = outcome.heldBack ? m_heldInARow + 1 : 0;
    report(outcome);
}

DocumentOutcome DocumentFetcher::fetch(const QString& address)
{
    using Kind = PortalAnswer::Kind;
    // A bulk run waits out an outage or a busy portal on this document; a single download keeps to
    // its attempts.
    const bool waitOut = m_runMessages != nullptr;
    const RetrySchedule schedule = RetrySchedule::forDocuments(m_pacing);
    // A document held back goes on with the requests and attempts it had used, and with its pauses.
    const HeldDocument held = m_heldDocuments.take(address);
    int requests = held.requests;
    int attempts = held.attempts;
    QElapsedTimer waiting; // since the first of the waits in a row
    int waitsInARow = held.waits;
    if (m_heldInARow > 0) {
        waiting = m_heldWaiting;
        waitsInARow = m_heldWaits;
    }
    int passingAnswers = 0;
    if (!pauseUnlessStopped(int(m_quietUntil.remainingTime())))
        return stopped();
    QElapsedTimer sinceAnswer;
    for (;;) {
        const std::shared_ptr<Attempt> attempt = runAttempt(address);
        if (attempt->cancel)
            return stopped();
        ++requests;
        sinceAnswer.start();
        PortalAnswer answer = ReadPortalAnswer(attempt->reply, QUrl(address), QDateTime::currentDateTimeUtc());
        if (answer.kind == Kind::Document) {
            if (std::optional<DocumentOutcome> outcome = store(answer.serverFileName, attempt->reply.body)) {
                if (waitOut && outcome->stored())
                    m_storedDocuments.insert(address, {requests, sinceAnswer});
                return *outcome;
            }
            answer.kind = Kind::LocalForDocument;
            answer.reason = u"dosya yazıldıktan hemen sonra bulunamadı (bir virüs tarayıcısı kaldırmış olabilir)"_s;
        }
        switch (answer.kind) {
        case Kind::SessionEnded:
            return sessionEnded(answer.reason);
        case Kind::LocalForRun:
            return failsEveryDocument(answer.reason);
        case Kind::LocalForDocument:
            // Not the portal's doing, and asking again would end the same way.
            return giveUp(u"Belge indirilemedi"_s + rowLabel() + u": "_s + DocumentOutcome::sentence(answer.reason));
        default:
            break;
        }
        if (!answer.page.isEmpty())
            keepForSupport(answer.page);
        // Pages instead of the documents, document after document: the portal is busy, not this
        // document.
        const bool busyByPages =
            answer.kind == Kind::PageInstead && waitOut && m_pageDocumentsInARow + 1 >= kPageDocumentsForBusy;
        if (busyByPages)
            answer.kind = Kind::PortalBusy;

        int pause = 0;
        if (waitOut && answer.waitsOut()) {
            // Coming back to a document held back, its passing failures are waited out too: the portal may
            // be down again. The pauses go on from those it had, so a short outage passes within its
            // requests.
            if (!waiting.isValid())
                waiting.start();
            pause = schedule.pauseMs(++waitsInARow, answer.retryAfterMs);
            if (waiting.elapsed() + pause > m_outageBudgetMs)
                return outageOutlasted(answer.reason);
            // One document that keeps getting them: the next one tells whether the portal is down. Over
            // an outage the documents are held back one after another, the wait going on from one to the
            // next, so the outage's budget and pauses are those of one wait.
            if (m_holdingBack && !busyByPages && ++passingAnswers >= passingAnswersBeforeHold() &&
                requests < m_maxAttempts) {
                m_heldWaiting = waiting;
                m_heldWaits = waitsInARow;
                m_heldDocuments.insert(address, {requests, attempts, waitsInARow});
                return pauseUnlessStopped(pause) ? heldBack(answer.reason) : stopped();
            }
        } else {
            // The portal answered: whatever went wrong, it is reachable again.
            waitsInARow = 0;
            waiting.invalidate();
            if (++attempts >= triesFor(answer.kind))
                return givenUp(answer, attempts);
            pause = schedule.pauseMs(attempts, answer.retryAfterMs);
        }
        // However the portal answers, one document is asked for a bounded number of times in all.
        if (requests >= m_maxAttempts) {
            if (waitOut && answer.waitsOut())
                keepQuietFor(pause);
            return givenUp(answer, requests);
        }
        if (waitOut && answer.waitsOut()) {
            tellWait(answer.reason, pause);
        } else if (!attempt->reply.failure.isNull()) {
            // Told by the answer's reading in the user's words, not the server's status line.
            ShowMessageEx(messages(), u"Yükleme esnasında hata oluştu, tekrar denenecek.\r\r"_s +
                                          DocumentOutcome::sentence(answer.reason));
        }
        // Coming back to a held document, the portal may be out or busy as a whole again: then the
        // document is not asked for again until the portal serves a document it stored.
        if (waitOut && answer.waitsOut() && !m_holdingBack) {
            if (std::optional<DocumentOutcome> stop = waitUntilStoredIsServed(waiting, waitsInARow, pause))
                return *stop;
        }
        // However the answer read, the portal is not asked for the same document again at once: the
        // next request goes out some time after this one was answered, so also after it arrived.
        if (!pauseUnlessStopped(int(qMax<qint64>(pause, m_pacing.sameDocumentGapMs - sinceAnswer.elapsed()))))
            return stopped();
    }
}

std::optional<DocumentOutcome> DocumentFetcher::waitUntilStoredIsServed(QElapsedTimer& waiting, int& waitsInARow,
                                                                        int& pause)
{
    const RetrySchedule schedule = RetrySchedule::forDocuments(m_pacing);
    for (QString stored = storedAddressToAsk(); !stored.isEmpty(); stored = storedAddressToAsk()) {
        StoredDocument& document = m_storedDocuments[stored];
        if (!pauseUnlessStopped(int(qMax<qint64>(pause, m_pacing.sameDocumentGapMs - document.answered.elapsed()))))
            return stopped();
        ++document.requests;
        const std::shared_ptr<Attempt> attempt = runAttempt(stored);
        if (attempt->cancel)
            return stopped();
        document.answered.start();
        const PortalAnswer answer = ReadPortalAnswer(attempt->reply, QUrl(stored), QDateTime::currentDateTimeUtc());
        if (answer.kind == PortalAnswer::Kind::SessionEnded)
            return sessionEnded(answer.reason);
        if (answer.kind == PortalAnswer::Kind::LocalForRun)
            return failsEveryDocument(answer.reason);
        if (!answer.waitsOut()) {
            // The portal answered: it is reachable, and the held document's trouble is its own.
            waiting.invalidate();
            pause = 0;
            return std::nullopt;
        }
        pause = schedule.pauseMs(++waitsInARow, answer.retryAfterMs);
        if (waiting.elapsed() + pause > m_outageBudgetMs)
            return outageOutlasted(answer.reason);
        tellWait(answer.reason, pause);
    }
    return std::nullopt;
}

void DocumentFetcher::tellWait(const QString& reason, int pause)
{
    messages().showMessage(
        u"Bağlantı sorunu: %1. %2 sn sonra yeniden denenecek."_s.arg(reason).arg((pause + 999) / 1000));
}

QString DocumentFetcher::storedAddressToAsk() const
{
    QString least;
    int fewest = m_maxAttempts;
    for (auto it = m_storedDocuments.cbegin(); it != m_storedDocuments.cend(); ++it) {
        if (it->requests < fewest) {
            least = it.key();
            fewest = it->requests;
        }
    }
    return least;
}

void DocumentFetcher::keepQuietFor(int ms)
{
    m_quietUntil.setRemainingTime(ms);
}

int DocumentFetcher::passingAnswersBeforeHold() const
{
    // A request is left for the return to the document.
    return qMin(kPassingAnswersBeforeHold, m_maxAttempts - 1);
}

int DocumentFetcher::triesFor(PortalAnswer::Kind kind) const
{
    using Kind = PortalAnswer::Kind;
    // A document the portal refuses is asked for once more, in case the refusal was a slip.
    if (kind == Kind::DocumentNotGiven)
        return qMin(kNotGivenTries, m_maxAttempts);
    if (kind == Kind::PageInstead)
        return qMin(kPageTries, m_maxAttempts);
    return m_maxAttempts;
}

DocumentOutcome DocumentFetcher::givenUp(const PortalAnswer& answer, int attempts)
{
    const QString start = u"Belge indirilemedi"_s + rowLabel() + u": "_s;
    DocumentOutcome outcome =
        giveUp(answer.kind == PortalAnswer::Kind::DocumentNotGiven
                   ? QString(start + DocumentOutcome::sentence(answer.reason))
                   : start + QString::number(attempts) + u" denemenin hiçbiri başarılı olmadı.\r\r"_s +
                         DocumentOutcome::sentence(answer.reason));
    if (answer.portalsRefusal() || answer.waitsOut())
        outcome.portalReason = answer.reason;
    outcome.pagesInstead = answer.kind == PortalAnswer::Kind::PageInstead;
    return outcome;
}

bool DocumentFetcher::pauseUnlessStopped(int ms)
{
    QElapsedTimer paused;
    paused.start();
    while (paused.elapsed() < ms) {
        if (stopping())
            return false;
        WaitWithMessages(int(qMin<qint64>(m_pacing.busyPoll, ms - paused.elapsed())));
    }
    return !stopping();
}

DocumentOutcome DocumentFetcher::stopped()
{
    DocumentOutcome outcome = giveUp(u"Belge indirilmedi"_s + rowLabel() + u": indirme durduruldu."_s);
    outcome.stop = DocumentOutcome::RunStop::Stopped;
    return outcome;
}

DocumentOutcome DocumentFetcher::outageOutlasted(const QString& reason)
{
    DocumentOutcome outcome =
        giveUp(u"Belge indirilemedi"_s + rowLabel() + u": portala ulaşılamıyor ("_s + reason + u")."_s);
    outcome.stop = DocumentOutcome::RunStop::Outage;
    return outcome;
}

DocumentOutcome DocumentFetcher::failsEveryDocument(const QString& reason)
{
    DocumentOutcome outcome =
        giveUp(u"Belge indirilemedi"_s + rowLabel() + u": "_s + DocumentOutcome::sentence(reason));
    outcome.stop = DocumentOutcome::RunStop::Local;
    outcome.localCause = reason;
    return outcome;
}

DocumentOutcome DocumentFetcher::heldBack(const QString& reason)
{
    messages().showMessage(u"Belge sonraya bırakıldı"_s + rowLabel() + u": "_s + reason +
                           u". Sıradaki belgeler indirildikten sonra yeniden denenecek."_s);
    DocumentOutcome outcome;
    outcome.heldBack = true;
    return outcome;
}

DocumentOutcome DocumentFetcher::sessionEnded(const QString& reason)
{
    DocumentOutcome outcome =
        giveUp(u"Belge alınamadı"_s + rowLabel() + u": "_s + reason + u"; portal oturumu sona ermiş olabilir."_s);
    outcome.stop = DocumentOutcome::RunStop::Session;
    return outcome;
}

void DocumentFetcher::keepForSupport(const QString& page)
{
    if (m_pageKept || !m_runMessages || m_supportFolder.isEmpty())
        return;
    m_pageKept = true;
    const SupportPages::Saved saved = SupportPages::saveAnswer(m_supportFolder, page, QDateTime::currentDateTime());
    messages().showMessage(saved.folder.isEmpty()
                               ? u"Portalın belge yerine gönderdiği sayfa kaydedilemedi: "_s + saved.error
                               : u"Portalın belge yerine gönderdiği sayfa destek için kaydedildi: "_s + saved.folder);
}

std::shared_ptr<DocumentFetcher::Attempt> DocumentFetcher::runAttempt(const QString& address)
{
    auto attempt = std::make_shared<Attempt>();
    attempt->URL = address;
    // The window thread waits for each attempt's worker before it starts the next, so the run's
    // client serves one request at a time.
    attempt->Client = m_runClient ? m_runClient : std::make_shared<HttpClient>(m_extraCaFile);
    attempt->Client->setConnectTimeout(m_connectTimeoutMs);
    attempt->Client->setReadTimeout(m_readTimeoutMs);
    attempt->Client->setMaxBodyBytes(m_maxDocumentBytes);
    attempt->Client->setCancelFlag(&attempt->cancel);

    std::thread([attempt] {
        DocumentReply& reply = attempt->reply;
        try {
            HttpResponse response = attempt->Client->get(attempt->URL);
            reply.status = response.status;
            reply.headerLines = std::move(response.headerLines);
            reply.body = std::move(response.body);
        } catch (const HttpError& error) {
            reply.failure = error.text();
            reply.passingReason = error.passingReason();
            reply.status = error.status();
            reply.headerLines = error.headerLines();
            reply.body = error.body();
            reply.cause = error.cause();
        } catch (const AppError& error) {
            reply.failure = error.text();
        } catch (const std::exception& error) {
            reply.failure = QString::fromLocal8Bit(error.what());
        }
        attempt->Client->setCancelFlag(nullptr);
        attempt->ThreadDone = true;
    }).detach();

    while (!attempt->ThreadDone) {
        // "Durdur" does not wait for a request the portal holds without answering: the request is
        // cancelled and left to its worker, which owns what it uses; the client may take a second to
        // notice, so any later request of the run gets a client of its own.
        if (stopping()) {
            attempt->cancel = true;
            if (attempt->Client == m_runClient)
                m_runClient = std::make_shared<HttpClient>(m_extraCaFile);
            return attempt;
        }
        WaitWithMessages(m_pacing.busyPoll);
    }
    return attempt;
}

std::optional<DocumentOutcome> DocumentFetcher::store(const QString& serverFileName, const QByteArray& body)
{
    const std::optional<DocumentOutcome> outcome = m_state.BulkDownloadActive
                                                       ? m_store.storeBulk(serverFileName, body)
                                                       : m_store.storeSingle(serverFileName, body);
    if (outcome && !outcome->failure.isEmpty())
        messages().showMessage(outcome->failure);
    return outcome;
}
