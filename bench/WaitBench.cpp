// How long WaitWithMessages(n) lasts against the n milliseconds it stands for: idle, and with a
// timer firing every 10 ms as the window's own timers do during a wait. Prints figures only. Like the
// program, it runs on Qt's own event dispatcher rather than GLib's.

#include "ProcessHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kRuns = 5;

struct Figures
{
    double meanMs = 0;
    double worstMs = 0;
};

Figures measure(int cycles)
{
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        WaitWithMessages(cycles);
        runs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    Figures figures;
    for (const double ms : runs)
        figures.meanMs += ms / kRuns;
    figures.worstMs = *std::max_element(runs.begin(), runs.end());
    return figures;
}

void report(const char* load, int cycles)
{
    const Figures figures = measure(cycles);
    std::printf("%-14s %6d %12.2f %12.2f %10.4f %10.4f\n", load, cycles, figures.meanMs, figures.worstMs,
                figures.meanMs / cycles, figures.worstMs / cycles);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    std::printf("WaitWithMessages(n), %d runs each; ratio = measured / nominal (n ms)\n", kRuns);
    WaitWithMessages(25); // the event dispatcher's first use is not part of any figure
    std::printf("%-14s %6s %12s %12s %10s %10s\n", "load", "n", "mean ms", "worst ms", "ratio", "worst");
    for (const int cycles : {25, 500, 1000})
        report("idle", cycles);

    QTimer busy;
    int ticks = 0;
    QObject::connect(&busy, &QTimer::timeout, [&ticks] { ++ticks; });
    busy.start(10);
    for (const int cycles : {25, 500, 1000})
        report("10 ms timer", cycles);
    std::printf("timer events handled during the waits: %d\n", ticks);
    return 0;
}
