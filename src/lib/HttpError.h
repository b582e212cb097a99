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
    HttpError(const QString& text, const QString& passingReason, int status = 0, const QStringList& headerLines = {})
        : AppError(text), m_passingReason(passingReason), m_status(status), m_headerLines(headerLines)
    {
    }

    // The passing cause in the user's words ("bağlantı kurulamadı"); empty for any other failure.
    const QString& passingReason() const { return m_passingReason; }
    // The server's status; 0 when no answer came or the answer was refused while it arrived.
    int status() const { return m_status; }
    const QStringList& headerLines() const { return m_headerLines; }

private:
    QString m_passingReason;
    int m_status;
    QStringList m_headerLines;
};
