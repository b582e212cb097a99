#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QIODevice;

// The answer to a request that succeeded (a 2xx status).
struct HttpResponse
{
    int status = 0;
    QString statusLine;      // "HTTP/1.1 200 OK"
    QStringList headerLines; // the raw header lines as received, without the status line
    QByteArray body;         // empty when the body went to a device

    // The whole header line ("Name: value") whose name equals the given one with letter case
    // ignored; empty when there is none.
    QString header(const QString& name) const;
};

// Every request Kandil makes itself goes through this client: one blocking GET at a time (meant for
// worker threads; any thread, never two at once), the fixed user-agent value, no cookies, redirects not followed, TLS
// peers always verified against the system's roots plus the installation's optional extra CA. Every failure
// (connection, TLS, time limit, redirect, a status other than 2xx, a failing sink) throws HttpError
// with a readable text, the server's status and header lines when it answered, and whether a failure
// without an answer passes by itself; what an answer means is for the caller to read. A client keeps its connection
// open between its requests, so the requests of one client to one server pay for the TLS handshake once; every request
// is set up afresh.
class HttpClient
{
public:
    // Called as the body arrives: bytes received so far and the size the answer announced (-1 when
    // it announced none).
    using Progress = std::function<void(qint64 received, qint64 announced)>;

    // The user-agent value the portal and the maker's service expect: this whole text is the value,
    // so the header line sent names "User-Agent" twice.
    static QString defaultUserAgent() { return QStringLiteral("User-Agent: Mozilla/4.0"); }

    // extraCaFile: a PEM file of one more trusted CA (Tls/ExtraCaFile); empty for the system roots only.
    explicit HttpClient(const QString& extraCaFile = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Time limits in milliseconds; 0 waits without limit. The read limit is the longest silence
    // allowed between the connection and the first byte and between later bytes.
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    void setReadTimeout(int ms) { m_readTimeoutMs = ms; }
    void setUserAgent(const QString& value) { m_userAgent = value; }
    // The accept value sent; empty sends curl's own ("*/*").
    void setAccept(const QString& value) { m_accept = value; }
    // The longest body accepted, in bytes; 0 accepts any. A longer answer (announced or received)
    // ends the request with an error as soon as it shows, before the excess is stored.
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }
    // A flag another thread may raise to end the request under way (within about a second, also while
    // it connects); null for none.
    void setCancelFlag(const std::atomic_bool* flag) { m_cancel = flag; }

    // How many connections the client has opened so far; a request over a kept connection opens none.
    long connectionsOpened() const { return m_connectionsOpened; }

    // GET into memory.
    HttpResponse get(const QString& url);
    // GET into a device opened for writing; a failed write ends the request with an error.
    HttpResponse get(const QString& url, QIODevice& sink, const Progress& progress = {});

private:
    struct Transfer;
    HttpResponse perform(const QString& url, Transfer& transfer);

    // The one easy handle of the client: its connection cache keeps the connection for the next request.
    struct HandleDeleter
    {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, HandleDeleter> m_handle;
    long m_connectionsOpened = 0;

    QString m_extraCaFile;
    QByteArray m_extraCaPem;
    QString m_userAgent = defaultUserAgent();
    QString m_accept;
    qint64 m_maxBodyBytes = 0;
    const std::atomic_bool* m_cancel = nullptr;
    int m_connectTimeoutMs = 30000;
    int m_readTimeoutMs = 30000;
};
