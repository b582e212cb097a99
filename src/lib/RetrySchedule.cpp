#include "RetrySchedule.h"

#include "HttpHeaders.h"
#include "Pacing.h"

#include <QLocale>
#include <QTimeZone>

using namespace Qt::StringLiterals;

RetrySchedule::RetrySchedule(int firstMs, int longestMs, int retryAfterLongestMs)
    : m_firstMs(firstMs), m_longestMs(longestMs), m_retryAfterLongestMs(retryAfterLongestMs)
{
}

RetrySchedule RetrySchedule::forDocuments(const Pacing& pacing)
{
    return RetrySchedule(pacing.retryFirstMs, pacing.retryLongestMs, pacing.retryAfterLongestMs);
}

RetrySchedule RetrySchedule::forStartPage(const Pacing& pacing)
{
    // The third bound stays 0, so a requested pause would add nothing.
    return RetrySchedule(pacing.startPageRetryFirst, pacing.startPageRetryMax);
}

int RetrySchedule::pauseMs(int failures, std::optional<qint64> retryAfterMs) const
{
    qint64 pause = m_firstMs;
    // With 2000 and 30000, four failures give 16000 and the fifth 32000, cut to 30000 below.
    // Stopping at the longest pause also keeps a high count from overflowing.
    for (int i = 1; i < failures && pause < m_longestMs; ++i)
        pause *= 2;
    pause = qMin<qint64>(pause, m_longestMs);
    // A request can lengthen the pause but not shorten it.
    if (retryAfterMs)
        pause = qMax(pause, qBound(qint64(0), *retryAfterMs, qint64(m_retryAfterLongestMs)));
    return int(pause);
}

std::optional<qint64> RetrySchedule::retryAfterMs(const QString& value, const QDateTime& now)
{
    const QString text = value.trimmed();
    bool isNumber = false;
    const qint64 seconds = text.toLongLong(&isNumber);
    // Capped before multiplying, so a huge count cannot overflow.
    if (isNumber && seconds >= 0)
        return qMin<qint64>(seconds, std::numeric_limits<int>::max()) * 1000;
    if (isNumber)
        return std::nullopt;
    // The preferred form "Sun, 06 Nov 1994 08:49:37 GMT"; the obsolete forms Qt reads as RFC 2822.
    QDateTime date = QLocale::c().toDateTime(text, u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s);
    // GMT is matched as plain text, leaving a local time; this keeps the clock reading and makes
    // it UTC.
    if (date.isValid())
        date.setTimeZone(QTimeZone::utc());
    else
        date = QDateTime::fromString(text, Qt::RFC2822Date);
    if (!date.isValid())
        return std::nullopt;
    return qMax<qint64>(0, now.msecsTo(date));
}

std::optional<qint64> RetrySchedule::retryAfterMs(const QStringList& headerLines, const QDateTime& now)
{
    if (HttpHeaders::line(headerLines, u"Retry-After"_s).isEmpty())
        return std::nullopt;
    return retryAfterMs(HttpHeaders::value(headerLines, u"Retry-After"_s), now);
}
