#pragma once

#include "AppError.h"

#include <QStringList>

// A request that failed, with what a caller needs to decide whether to try again: whether the cause
// passes by itself (no connection, a connection reset or closed without an answer, a time-out, a name
// that does not resolve, a failed TLS handshake, HTTP 408, 429, 500, 502, 503, 504) and, when the
// server answered, its status and header lines (Retry-After).
class HttpError : public AppError
{
public:
    HttpError(const QString& text, const QString& passingReason, int status = 0, const QStringList& headerLines = {})
        : AppError(text), m_passingReason(passingReason), m_status(status), m_headerLines(headerLines)
    {
    }

    bool isPassing() const { return !m_passingReason.isEmpty(); }
    // The passing cause in the user's words ("bağlantı kurulamadı"); empty for any other failure.
    const QString& passingReason() const { return m_passingReason; }
    int status() const { return m_status; }
    const QStringList& headerLines() const { return m_headerLines; }

private:
    QString m_passingReason;
    int m_status = 0;
    QStringList m_headerLines;
};
