#include "ProcessHelpers.h"

#include "UserMessages.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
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

void WaitWithMessages(int cycles)
{
    if (cycles < 0)
        return;
    if (cycles == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    for (int cycle = 0; cycle < cycles; ++cycle) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (terminationRequested)
            EndProcess();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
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
