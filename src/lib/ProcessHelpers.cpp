#include "ProcessHelpers.h"

#include "UserMessages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::atomic_bool terminationRequested = false;

std::vector<QPointer<QObject>>& teardownList()
{
    static std::vector<QPointer<QObject>> list;
    return list;
}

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
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    do {
        if (!wake.isActive())
            wake.start(std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (terminationRequested)
            EndProcess();
    } while (!deadline.hasExpired());
}

void RequestTermination()
{
    terminationRequested = true;
    // exit() rather than quit(): quit() first asks every window to close, and the main window's
    // close handler is itself a way out of the process.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (onWindowThread())
        QCoreApplication::exit(0);
    else
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

bool TerminationRequested()
{
    return terminationRequested;
}

void RegisterForTeardown(QObject* object)
{
    teardownList().emplace_back(object);
}

void EndProcess()
{
    auto& list = teardownList();
    while (!list.empty()) {
        QPointer<QObject> object = list.back();
        list.pop_back();
        delete object.data();
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

void QuitApplication()
{
    RequestTermination();
    WaitWithMessages(100);
    EndProcess();
}

void RestartApplication()
{
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    QuitApplication();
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
