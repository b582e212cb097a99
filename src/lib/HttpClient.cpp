#include "HttpClient.h"

#include "AppError.h"
#include "HttpError.h"
#include "HttpHeaders.h"
#include "HttpStatus.h"

#include <QFile>
#include <QIODevice>
#include <QScopeGuard>
#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void initialiseCurlOnce()
{
    // Clients may be constructed on several threads at once; the flag lets one of them run the
    // process-wide set-up while the others wait for it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Header bytes are ASCII in practice; a server that sends UTF-8 file names gets them back intact,
// anything else is taken byte for byte.
QString decodeHeaderLine(const char* data, size_t size)
{
    // The data curl passes is not null-terminated, so the size decides its end. The line still
    // carries its CR LF; the blank line that closes the headers therefore comes out empty.
    QByteArray bytes(data, qsizetype(size));
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    // Invalid UTF-8 decodes to U+FFFD, which triggers the fallback: a lone byte 0xE9 becomes "é"
    // through Latin-1.
    const QString utf8 = QString::fromUtf8(bytes);
    return utf8.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(bytes) : utf8;
}

using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// Reads one certificate after another, as a PEM file may hold several. It stops at the end of the
// data or at the first block that does not parse, and returns what it had read by then.
std::vector<Certificate> readCertificates(const QByteArray& pem)
{
    // The BIO reads the array's memory in place, so pem must outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), &BIO_free);
    std::vector<Certificate> certificates;
    while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
        certificates.emplace_back(cert, &X509_free);
    // The read that ends the loop leaves an error in this thread's OpenSSL queue, where a later
    // TLS call could take it for its own failure.
    ERR_clear_error();
    return certificates;
}

// Adds the extra CA's certificates to the store curl has already filled with the system's roots.
CURLcode addExtraCa(CURL*, void* sslContext, void* pem)
{
    // The store still belongs to the SSL_CTX and must not be freed here.
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    int added = 0;
    for (const Certificate& cert : readCertificates(*static_cast<const QByteArray*>(pem))) {
        // The store takes its own reference, so the list may release its certificates afterwards.
        if (X509_STORE_add_cert(store, cert.get()) == 1)
            ++added;
    }
    ERR_clear_error();
    // One accepted certificate is enough; with none, the error code makes curl abandon the
    // connection.
    return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// Peers are checked against the system's roots plus the installation's extra CA. libcurl with
// OpenSSL knows no roots on Windows unless told to load the system store (CURLSSLOPT_NATIVE_CA);
// elsewhere that option changes nothing, so the same settings serve every system. A setting curl
// refuses (a TLS backend without SSL_CTX access) fails the request: the extra CA is never
// silently dropped.
void setUpTrust(CURL* c, const QByteArray* extraCaPem)
{
    const auto check = [](CURLcode code, const char* what) {
        if (code != CURLE_OK)
            throw HttpError(QStringLiteral("TLS trust could not be set up (%1): %2")
                                .arg(QLatin1String(what), QString::fromUtf8(curl_easy_strerror(code))),
                            HttpError::Cause::TrustSetup);
    };
    check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L), "verify peer");
    check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L), "verify host");
    check(curl_easy_setopt(c, CURLOPT_SSL_OPTIONS, long(CURLSSLOPT_NATIVE_CA)), "system roots");
    if (extraCaPem->isEmpty())
        return;
    if (readCertificates(*extraCaPem).empty())
        throw HttpError(QStringLiteral("The extra CA file holds no certificate."), HttpError::Cause::TrustSetup);
    check(curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &addExtraCa), "extra CA");
    check(curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, extraCaPem), "extra CA");
}

bool isSuccess(int status)
{
    return HttpStatus::read(status) == HttpStatus::Kind::Success;
}

// The failures of the network that pass by themselves, in the user's words; empty for the others
// (a certificate that does not verify, a refused protocol, …), which trying again would not mend.
QString passingReason(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("sunucu adı çözülemedi");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("bağlantı kurulamadı");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("zaman aşımı");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("bağlantı kesildi");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("TLS bağlantısı kurulamadı");
    default:
        return QString();
    }
}

// The failures of ours that are not the server's: the trust in its certificate.
HttpError::Cause causeOf(CURLcode code)
{
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
        return HttpError::Cause::Untrusted;
    case CURLE_SSL_CACERT_BADFILE:
        return HttpError::Cause::TrustSetup;
    default:
        return HttpError::Cause::Other;
    }
}

// How much of an error page is kept for the caller to read (a portal's page says why it refused).
constexpr qsizetype kErrorPageBytes = 64 * 1024;

} // namespace

QString HttpResponse::header(const QString& name) const
{
    return HttpHeaders::line(headerLines, name);
}

struct HttpClient::Transfer
{
    CURL* curl = nullptr;
    QIODevice* sink = nullptr;
    const Progress* progress = nullptr;
    HttpResponse response;
    QByteArray errorPage; // the start of an error status's page, never the sink's
    qint64 received = 0;
    int readTimeoutMs = 0;
    qint64 maxBodyBytes = 0;
    bool bodyTooLong = false;
    // Until this is set, onTick does not measure silence; the connect limit covers that phase.
    bool connected = false;
    Clock::time_point lastActivity = Clock::now();
    bool readTimedOut = false;
    bool sinkFailed = false;
    const std::atomic_bool* cancel = nullptr;
    bool cancelled = false;

    int currentStatus() const
    {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        return int(status);
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        const size_t bytes = size * count;
        t->lastActivity = Clock::now();
        const QString line = decodeHeaderLine(data, bytes);
        if (line.startsWith(QLatin1String("HTTP/"))) {
            // A new answer begins (after an interim "100 Continue", for instance).
            t->response.statusLine = line;
            t->response.headerLines.clear();
        } else if (!line.isEmpty()) {
            t->response.headerLines.append(line);
        }
        // Any other count than the one received would make curl end the transfer with a write
        // error.
        return bytes;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        const size_t bytes = size * count;
        t->lastActivity = Clock::now();
        // An error page is not the document; the status becomes the error, with the page's start.
        if (!isSuccess(t->currentStatus())) {
            t->errorPage.append(data,
                                qMin(qsizetype(bytes), qMax(qsizetype(0), kErrorPageBytes - t->errorPage.size())));
            return bytes;
        }
        if (t->exceedsMaxBody(qint64(bytes))) {
            t->bodyTooLong = true;
            return CURL_WRITEFUNC_ERROR;
        }
        if (t->sink) {
            if (t->sink->write(data, qint64(bytes)) != qint64(bytes)) {
                t->sinkFailed = true;
                return CURL_WRITEFUNC_ERROR;
            }
        } else {
            t->response.body.append(data, qsizetype(bytes));
        }
        t->received += qint64(bytes);
        if (t->progress && *t->progress) {
            curl_off_t announced = -1;
            curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            (*t->progress)(t->received, qint64(announced));
        }
        return bytes;
    }

    // The announced length is checked too, so an answer that says it is too long is refused at
    // its first bytes.
    bool exceedsMaxBody(qint64 arriving) const
    {
        if (maxBodyBytes <= 0)
            return false;
        curl_off_t announced = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        // With a limit of 100 and 90 received, 10 more bytes pass and 11 are refused. An unknown
        // length is -1 and never exceeds the limit.
        return received + arriving > maxBodyBytes || qint64(announced) > maxBodyBytes;
    }

    // Curl calls this once the connection stands, TLS handshake included, or a kept one is taken
    // up, and before the request is sent. The silence is counted from here.
    static int onConnected(void* self, char*, char*, int, int)
    {
        auto* t = static_cast<Transfer*>(self);
        t->connected = true;
        t->lastActivity = Clock::now();
        return CURL_PREREQFUNC_OK;
    }

    // Curl calls this often during a transfer and about once a second while idle: that is where
    // the silence between bytes is measured.
    static int onTick(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* t = static_cast<Transfer*>(self);
        // Tested before the connected check below, so that a request can also be stopped while it
        // connects.
        if (t->cancel && *t->cancel) {
            t->cancelled = true;
            return 1;
        }
        if (t->readTimeoutMs <= 0 || !t->connected)
            return 0;
        const auto silence = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t->lastActivity);
        // With a limit of 30000, a silence of 30000 ms passes and 30001 ends the request. Ticks
        // can be about a second apart, so the end may come that much later.
        if (silence.count() > t->readTimeoutMs) {
            t->readTimedOut = true;
            return 1;
        }
        return 0;
    }
};

HttpClient::HttpClient(const QString& extraCaFile) : m_extraCaFile(extraCaFile)
{
    initialiseCurlOnce();
    // A file that cannot be read does not throw here: the bytes stay empty and perform refuses
    // each request. The file is read just once, so later changes to it need a new client.
    if (!extraCaFile.isEmpty()) {
        QFile file(extraCaFile);
        if (file.open(QIODevice::ReadOnly))
            m_extraCaPem = file.readAll();
    }
}

HttpClient::~HttpClient() = default;

void HttpClient::HandleDeleter::operator()(void* handle) const
{
    curl_easy_cleanup(static_cast<CURL*>(handle));
}

HttpResponse HttpClient::get(const QString& url)
{
    Transfer transfer;
    return perform(url, transfer);
}

// The addresses kept in the Transfer are used only until perform returns. After a failure the sink
// may already hold part of the body.
HttpResponse HttpClient::get(const QString& url, QIODevice& sink, const Progress& progress)
{
    Transfer transfer;
    transfer.sink = &sink;
    transfer.progress = &progress;
    return perform(url, transfer);
}

HttpResponse HttpClient::perform(const QString& url, Transfer& transfer)
{
    if (!m_extraCaFile.isEmpty() && m_extraCaPem.isEmpty())
        throw HttpError(QStringLiteral("The extra CA file could not be read: ") + m_extraCaFile,
                        HttpError::Cause::TrustSetup);

    if (!m_handle)
        m_handle.reset(curl_easy_init());
    if (!m_handle)
        throw AppError(QStringLiteral("The HTTP client could not be created."));
    // Every option is set again below; the reset keeps only the open connections and TLS sessions.
    CURL* c = static_cast<CURL*>(m_handle.get());
    curl_easy_reset(c);
    // Nor does the idle handle keep pointers into this call's buffers.
    const auto resetAfter = qScopeGuard([c] { curl_easy_reset(c); });
    transfer.curl = c;
    transfer.readTimeoutMs = m_readTimeoutMs;
    transfer.maxBodyBytes = m_maxBodyBytes;
    transfer.cancel = m_cancel;

    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    const QByteArray userAgent = m_userAgent.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_USERAGENT, userAgent.constData());
    const QByteArray acceptLine = "Accept: " + m_accept.toUtf8();
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, &curl_slist_free_all);
    if (!m_accept.isEmpty()) {
        headers.reset(curl_slist_append(nullptr, acceptLine.constData()));
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    }
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    setUpTrust(c, &m_extraCaPem);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, &Transfer::onConnected);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Transfer::onTick);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode result = curl_easy_perform(c);
    long opened = 0;
    curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &opened);
    m_connectionsOpened += opened;
    if (transfer.cancelled)
        throw HttpError(QStringLiteral("İstek durduruldu."), HttpError::Cause::Cancelled);
    if (transfer.readTimedOut)
        throw HttpError(QStringLiteral("Read timed out: no data for %1 ms.").arg(m_readTimeoutMs),
                        passingReason(CURLE_OPERATION_TIMEDOUT));
    if (transfer.bodyTooLong)
        throw HttpError(QStringLiteral("Sunucunun yanıtı çok uzun: en çok %1 bayt kabul edilir.").arg(m_maxBodyBytes),
                        HttpError::Cause::TooLong);
    if (transfer.sinkFailed)
        throw HttpError(QStringLiteral("The received data could not be written: ") + transfer.sink->errorString(),
                        HttpError::Cause::SinkFailed);
    if (result != CURLE_OK) {
        const QString detail =
            errorText[0] ? QString::fromUtf8(errorText).trimmed() : QString::fromUtf8(curl_easy_strerror(result));
        throw HttpError(result == CURLE_OPERATION_TIMEDOUT ? QStringLiteral("Connect timed out: ") + detail : detail,
                        passingReason(result), 0, {}, causeOf(result));
    }

    HttpResponse& response = transfer.response;
    response.status = transfer.currentStatus();
    if (const HttpStatus::Kind kind = HttpStatus::read(response.status);
        kind == HttpStatus::Kind::Redirect || kind == HttpStatus::Kind::NotModified) {
        const QString location = response.header(QStringLiteral("Location"));
        throw HttpError(location.isEmpty() ? response.statusLine
                                           : response.statusLine + QStringLiteral(" (") + location + QLatin1Char(')'),
                        QString(), response.status, response.headerLines);
    }
    if (!isSuccess(response.status))
        throw HttpError(response.statusLine.isEmpty() ? QStringLiteral("HTTP status %1").arg(response.status)
                                                      : response.statusLine,
                        QString(), response.status, response.headerLines, HttpError::Cause::Other, transfer.errorPage);
    return std::move(response);
}
