#include "DocumentFetcher.h"

#include "AppError.h"
#include "AppState.h"
#include "ContentDisposition.h"
#include "DeclarationRow.h"
#include "DocumentFileName.h"
#include "ExLib.h"
#include "FetchRowSource.h"
#include "HttpClient.h"
#include "HttpError.h"
#include "InstallSettings.h"
#include "Pacing.h"
#include "ProcessHelpers.h"
#include "ProgramFileTypes.h"
#include "RetrySchedule.h"
#include "UserMessages.h"
#include "WriteFailure.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

// The state of one attempt, shared by the window thread and the attempt's worker.
struct DocumentFetcher::Attempt
{
    QString URL;
    std::shared_ptr<HttpClient> Client;
    HttpResponse Response;
    QString error; // written by the worker before ThreadDone, as the rest below
    QString passingReason;
    QStringList errorHeaderLines;
    std::atomic_bool cancel = false;
    std::atomic_bool ThreadDone = false;
    std::atomic_bool TekrarIndir = false;
};

namespace {

DocumentRowFields fieldsOf(const DeclarationRow& row)
{
    return {row.AdSoyadUnvan, row.Donemi, row.VergiNo};
}

// How messages name the list row a document belongs to.
QString rowLabel(const std::optional<DeclarationRow>& row)
{
    if (!row)
        return QString();
    return u" (Sıra No "_s + row->SiraNo + u", "_s + row->AdSoyadUnvan + u')';
}

// An answer of the portal's own pages (its login page once the session has ended) rather than a
// document: HTML, and without Content-Disposition.
bool isPortalPage(const HttpResponse& response)
{
    const QString line = response.header(u"Content-Type"_s);
    return line.mid(line.indexOf(u':') + 1).trimmed().startsWith(u"text/html"_s, Qt::CaseInsensitive);
}

// "." and ".." name folders, not files.
bool isUsableFileName(const QString& name)
{
    return !name.isEmpty() && name.count(u'.') != name.size();
}

} // namespace

DocumentFetcher::DocumentFetcher(AppState& state, const InstallSettings& settings, FetchRowSource& rows,
                                 UserMessages& messages, const Pacing& pacing, Opener opener, QObject* parent)
    : QObject(parent), m_state(state), m_rows(rows), m_messages(messages), m_pacing(pacing),
      m_extraCaFile(settings.extraCaFile), m_outageBudgetMs(qint64(settings.outageMinutes) * 60 * 1000),
      m_tempFolder(GetTempFolder()), m_opener(std::move(opener))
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
}

void DocumentFetcher::endBulkRun()
{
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

DocumentFetcher::Outcome DocumentFetcher::giveUp(const QString& message)
{
    messages().showMessage(message);
    Outcome outcome;
    outcome.document.failure = message;
    return outcome;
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
                report(giveUp(error.text()).document);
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

    // A bulk run waits out an outage on this document; a single download keeps to its attempts.
    const bool bridgeOutages = m_runMessages != nullptr;
    const RetrySchedule schedule = RetrySchedule::forDocuments(m_pacing);
    QElapsedTimer outage; // since the first of the passing failures in a row
    int passingInARow = 0;
    int attempts = 0;
    QString failure;
    for (;;) {
        const std::shared_ptr<Attempt> current = runAttempt(address, passingInARow > 0);
        if (current->cancel) {
            report(endedOutage(DocumentOutcome::RunStop::Stopped, failure));
            return;
        }
        const Outcome outcome = storeAnswer(*current);
        if (!outcome.repeat) {
            report(outcome.document);
            return;
        }
        failure = outcome.failure;
        int pause = 0;
        if (outcome.passing) {
            if (!outage.isValid())
                outage.start();
            pause = schedule.pauseMs(++passingInARow, RetrySchedule::retryAfterMs(current->errorHeaderLines,
                                                                                  QDateTime::currentDateTimeUtc()));
        } else {
            // The portal answered: whatever went wrong, it is reachable again.
            passingInARow = 0;
            outage.invalidate();
        }
        if (bridgeOutages && outcome.passing) {
            if (outage.elapsed() + pause > m_outageBudgetMs) {
                report(endedOutage(DocumentOutcome::RunStop::Outage, current->passingReason));
                return;
            }
            messages().showMessage(u"Bağlantı sorunu: %1. %2 sn sonra yeniden denenecek."_s.arg(current->passingReason)
                                       .arg((pause + 999) / 1000));
        } else {
            if (++attempts >= m_maxAttempts)
                break;
            if (!current->error.isNull())
                ShowMessageEx(messages(), u"Yükleme esnasında hata oluştu, tekrar denenecek.\r\r"_s + failure);
        }
        if (!pauseUnlessStopped(pause)) {
            report(endedOutage(DocumentOutcome::RunStop::Stopped, failure));
            return;
        }
    }
    const QString label = m_state.BulkDownloadActive ? rowLabel(m_rows.currentRow()) : QString();
    report(giveUp(u"Belge indirilemedi"_s + label + u": "_s + QString::number(m_maxAttempts) +
                  u" denemenin hiçbiri başarılı olmadı.\r\r"_s + failure)
               .document);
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
    return !stopping() || ms == 0;
}

DocumentOutcome DocumentFetcher::endedOutage(DocumentOutcome::RunStop stop, const QString& reason)
{
    const QString label = rowLabel(m_rows.currentRow());
    const QString message =
        stop == DocumentOutcome::RunStop::Outage
            ? QString(u"Belge indirilemedi"_s + label + u": portala ulaşılamıyor ("_s + reason + u")."_s)
            : QString(u"Belge indirilmedi"_s + label + u": indirme durduruldu."_s);
    DocumentOutcome outcome = giveUp(message).document;
    outcome.stop = stop;
    return outcome;
}

std::shared_ptr<DocumentFetcher::Attempt> DocumentFetcher::runAttempt(const QString& address, bool cancelOnStop)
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
        try {
            attempt->Response = attempt->Client->get(attempt->URL);
        } catch (const HttpError& error) {
            attempt->error = error.text();
            attempt->passingReason = error.passingReason();
            attempt->errorHeaderLines = error.headerLines();
        } catch (const AppError& error) {
            attempt->error = error.text();
        } catch (const std::exception& error) {
            attempt->error = QString::fromLocal8Bit(error.what());
        }
        attempt->Client->setCancelFlag(nullptr);
        attempt->TekrarIndir = !attempt->error.isNull();
        attempt->ThreadDone = true;
    }).detach();

    while (!attempt->ThreadDone) {
        // A request into an outage may hang until its time limit; "Durdur" need not wait for it.
        if (cancelOnStop && stopping())
            attempt->cancel = true;
        WaitWithMessages(m_pacing.busyPoll);
    }
    // Raised after the request had succeeded, the flag does not stand.
    if (!attempt->TekrarIndir)
        attempt->cancel = false;
    return attempt;
}

DocumentFetcher::Outcome DocumentFetcher::storeAnswer(const Attempt& attempt)
{
    // A failure that passes by itself is told by its cause in the user's words, not the client's text.
    if (attempt.TekrarIndir && !attempt.passingReason.isEmpty())
        return {true, attempt.passingReason, {}, true};
    if (attempt.TekrarIndir)
        return {true, attempt.error, {}};
    const QString headerLine = FindContentDispositionLine(attempt.Response.headerLines);
    if (headerLine.isEmpty() && isPortalPage(attempt.Response))
        return sessionEnded();
    if (headerLine.isEmpty())
        return {true, u"Sunucunun cevabında \"Content-Disposition\" başlığı yok."_s, {}};
    const QString serverFileName = ServerFileName(headerLine);
    const bool bulk = m_state.BulkDownloadActive;
    if (serverFileName.isEmpty()) {
        const QString label = bulk ? rowLabel(m_rows.currentRow()) : QString();
        return giveUp(u"Belge kaydedilmedi"_s + label + u": sunucunun cevabında dosya adı yok.\r\r"_s + headerLine);
    }
    return bulk ? storeBulk(serverFileName, attempt.Response.body) : storeSingle(serverFileName, attempt.Response.body);
}

DocumentFetcher::Outcome DocumentFetcher::storeBulk(const QString& serverFileName, const QByteArray& body)
{
    const std::optional<DeclarationRow> row = m_rows.currentRow();
    if (!row)
        return giveUp(u"Belge kaydedilmedi: listede seçili satır yok."_s);
    const QString path = BuildBulkFilePath(m_rows.storageFolder(), serverFileName, fieldsOf(*row));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        const QString reason = WriteFailure::diagnose(folder, body.size(), {}).reason();
        return cannotWrite(u"Belge kaydedilemedi"_s + rowLabel(row) + u": klasör oluşturulamadı.\r\r"_s +
                               QDir::toNativeSeparators(folder) + u"\r\r"_s + reason,
                           folder, reason);
    }
    SystemError error;
    if (!WriteFileWhole(path, body, FileRights::Usual, &error)) {
        const QString reason = WriteFailure::diagnose(folder, body.size(), error).reason();
        return cannotWrite(u"Belge kaydedilemedi"_s + rowLabel(row) + u": dosya yazılamadı.\r\r"_s +
                               QDir::toNativeSeparators(path) + u"\r\r"_s + reason,
                           folder, reason);
    }
    WaitWithMessages(m_pacing.storedFileCheck);
    if (!QFile::exists(path))
        return {true, u"Dosya yazıldıktan sonra bulunamadı: "_s + QDir::toNativeSeparators(path), {}};
    Outcome stored;
    stored.document.storedPath = path;
    stored.document.size = body.size();
    stored.document.sha256 = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    return stored;
}

DocumentFetcher::Outcome DocumentFetcher::storeSingle(const QString& serverFileName, const QByteArray& body)
{
    const QString path = m_tempFolder + serverFileName;
    if (!isUsableFileName(serverFileName))
        return giveUp(u"Belge kaydedilemedi: dosya yazılamadı.\r\r"_s + QDir::toNativeSeparators(path) +
                      u"\r\rGeçersiz dosya adı."_s);
    // The temporary folder is shared by every user of the machine outside Windows: a tax document
    // opened from the page is readable by its user alone.
    SystemError error;
    if (!WriteFileWhole(path, body, FileRights::OwnerOnly, &error))
        return giveUp(u"Belge kaydedilemedi: dosya yazılamadı.\r\r"_s + QDir::toNativeSeparators(path) + u"\r\r"_s +
                      WriteFailure::diagnose(m_tempFolder, body.size(), error).reason());
    WaitWithMessages(m_pacing.openSingleDocument);
    if (QFile::exists(path) && !IsProgramOrScriptFile(serverFileName))
        m_opener(path);
    return {};
}

DocumentFetcher::Outcome DocumentFetcher::sessionEnded()
{
    const QString label = m_state.BulkDownloadActive ? rowLabel(m_rows.currentRow()) : QString();
    Outcome outcome = giveUp(u"Belge alınamadı"_s + label +
                             u": portal belge yerine bir sayfa gönderdi; portal oturumu sona ermiş olabilir."_s);
    outcome.document.stop = DocumentOutcome::RunStop::Session;
    return outcome;
}

DocumentFetcher::Outcome DocumentFetcher::cannotWrite(const QString& message, const QString& folder,
                                                      const QString& reason)
{
    Outcome outcome = giveUp(message);
    outcome.document.stop = DocumentOutcome::RunStop::Disk;
    outcome.document.unwritableFolder = QDir::toNativeSeparators(folder);
    outcome.document.writeReason = reason;
    return outcome;
}
