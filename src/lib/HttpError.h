#pragma once

#include "AppError.h"

#include <QStringList>

// A request that failed, with what a caller needs to read the failure: the server's status and
// header lines when it answered (Location, Retry-After), and when no answer came, whether the cause
// passes by itself (no connection, a connection reset or closed without an answer, a time-out, a name
// that does not resolve, a failed TLS handshake).
class HttpError : public AppError
{
public:
    // What made a request fail, where the caller must tell it apart from the server's answer and from
    // a passing failure of the network.
    enum class Cause
    {
        Other,      // the server's answer (see status), a passing failure, or anything not below
        Untrusted,  // the server's certificate did not verify
        TrustSetup, // the extra CA (Tls/ExtraCaFile) could not be read or taken
        TooLong,    // the answer was longer than the client accepts
        SinkFailed, // the received data could not be written
        Cancelled   // the cancel flag ended the request
    };

    HttpError(const QString& text, const QString& passingReason, int status = 0, const QStringList& headerLines = {},
              Cause cause = Cause::Other, const QByteArray& body = {})
        : AppError(text), m_passingReason(passingReason), m_status(status), m_headerLines(headerLines), m_cause(cause),
          m_body(body)
    {
    }
    HttpError(const QString& text, Cause cause) : HttpError(text, QString(), 0, {}, cause) {}

    // The passing cause in the user's words ("bağlantı kurulamadı"); empty for any other failure.
    const QString& passingReason() const { return m_passingReason; }
    // The server's status; 0 when no answer came or the answer was refused while it arrived.
    int status() const { return m_status; }
    const QStringList& headerLines() const { return m_headerLines; }
    Cause cause() const { return m_cause; }
    // The body of the server's answer (its error page), when it was kept in memory.
    const QByteArray& body() const { return m_body; }

private:
    QString m_passingReason;
    int m_status;
    QStringList m_headerLines;
    Cause m_cause;
    QByteArray m_body;
};
