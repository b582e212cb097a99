#pragma once

#include "AppError.h"

#include <QStringList>

// A request that failed, with what a caller needs to decide whether to try again: whether the cause
// passes by itself (no connection, a connection reset or closed without an answer, a time-out, a name
// that does not resolve, a failed TLS handshake, HTTP 408, 429, 500, 502, 503, 504) and, when the
// server answered, its header lines (Retry-After).
class HttpError : public AppError
{
public:
    HttpError(const QString& text, const QString& passingReason, const QStringList& headerLines = {})
        : AppError(text), m_passingReason(passingReason), m_headerLines(headerLines)
    {
    }

    // The passing cause in the user's words ("bağlantı kurulamadı"); empty for any other failure.
    const QString& passingReason() const { return m_passingReason; }
    const QStringList& headerLines() const { return m_headerLines; }

private:
    QString m_passingReason;
    QStringList m_headerLines;
};
