#pragma once

#include <algorithm>
#include <functional>
#include <time.h>

// The processor time this thread has used, in milliseconds: on a machine shared with other work the
// wall clock mostly measures the neighbours.
inline double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The best of a few runs, in milliseconds of processor time.
inline double bestOf(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const double start = threadMilliseconds();
        work();
        best = std::min(best, threadMilliseconds() - start);
    }
    return best;
}
