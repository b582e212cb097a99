/*
 * Checks the condition every 10 ms inside a local event loop, which the timeout also ends.
 */
#include "WaitUntil.h"

#include <QEventLoop>
#include <QTimer>

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(10);
    if (!condition())
        loop.exec();
    // The loop may have ended by timeout, so the condition decides the result once more.
    return condition();
}
