#include "ProcessHelpers.h"

#include "UserMessages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <chrono>

namespace {

bool onWindowThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

void WaitWithMessages(int milliseconds)
{
    if (milliseconds < 0)
        return;
    if (milliseconds == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // A wait cycle is a millisecond on the clock, not a sleep: a 1 ms sleep lasts a whole timer tick
    // (15.6 ms) on Windows and a little more than 1 ms elsewhere, so counted sleeps would stretch
    // every pause. The wait blocks in the event loop until an event comes or the deadline timer
    // fires, and handles the events of every wake-up.
    const QDeadlineTimer deadline(std::chrono::milliseconds(milliseconds), Qt::PreciseTimer);
#ifdef Q_OS_WIN
    // Windows' event loop was seen never to wake from its blocking wait again, not even for its own
    // timers, once a worker thread that used Qt had ended (the window thread of a document fetch
    // stalled for good under Wine): the wait handles what is there and sleeps one tick at a time,
    // which it cannot miss.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    } while (!deadline.hasExpired());
#else
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    do {
        if (!wake.isActive())
            wake.start(std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } while (!deadline.hasExpired());
#endif
}

void ShowMessageEx(UserMessages& messages, const QString& message)
{
    if (onWindowThread()) {
        messages.showMessage(message);
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&messages, &message] { messages.showMessage(message); },
        Qt::BlockingQueuedConnection);
}
