#pragma once

// The pauses between tries of something that is expected to come back: the first pause, then each
// one doubled, never longer than the last.
class RetrySchedule
{
public:
    RetrySchedule(int firstMs, int maxMs) : m_firstMs(firstMs), m_maxMs(maxMs), m_nextMs(firstMs) {}

    // The pause before the next try; the one after it is doubled.
    int next();
    // Starts over with the first pause, after a try succeeded.
    void reset() { m_nextMs = m_firstMs; }

private:
    int m_firstMs;
    int m_maxMs;
    int m_nextMs;
};
