#pragma once

#include <QDateTime>
#include <QStringList>
#include <optional>

struct Pacing;

// The pauses between tries of something that is expected to come back: the first pause, then twice
// the one before up to the longest. A server that asks for a longer pause with Retry-After gets it,
// up to a bound, so a portal that is already overloaded is not asked again sooner than it wants.
class RetrySchedule
{
public:
    RetrySchedule(int firstMs, int longestMs, int retryAfterLongestMs = 0);
    // A document whose fetch failed in a way that passes by itself (2, 4, 8, 16, 30, 30, … seconds as
    // the program is paced).
    static RetrySchedule forDocuments(const Pacing& pacing);
    // The portal's start page while it is down or busy (5, 10, 20, 30, 30, … seconds); the engine
    // shows no Retry-After.
    static RetrySchedule forStartPage(const Pacing& pacing);

    // The pause after the given number of passing failures in a row (1: after the first), given the
    // pause the server asked for, if any.
    int pauseMs(int failures, std::optional<qint64> retryAfterMs = std::nullopt) const;

    // The pause a Retry-After value asks for: delay seconds, or an HTTP date counted from now (a date
    // already past asks for none). Nothing when the value is neither.
    static std::optional<qint64> retryAfterMs(const QString& value, const QDateTime& now);
    // The same from an answer's header lines; nothing when there is no Retry-After line.
    static std::optional<qint64> retryAfterMs(const QStringList& headerLines, const QDateTime& now);

private:
    int m_firstMs;
    int m_longestMs;
    int m_retryAfterLongestMs;
};
