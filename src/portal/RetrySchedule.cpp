#include "RetrySchedule.h"

#include <algorithm>

int RetrySchedule::next()
{
    const int pause = std::min(m_nextMs, m_maxMs);
    // Compared before doubling, so a long run of tries cannot overflow.
    m_nextMs = pause >= m_maxMs / 2 ? m_maxMs : pause * 2;
    return pause;
}
