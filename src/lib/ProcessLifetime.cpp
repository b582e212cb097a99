#include "ProcessLifetime.h"

#include "ProcessHelpers.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <cstdlib>

void ProcessLifetime::registerForTeardown(QObject* object)
{
    m_teardown.emplace_back(object);
}

void ProcessLifetime::requestTermination()
{
    // Posted rather than run here: a worker may ask, and a request on the window thread lets the
    // handler that made it return to the event handling first. Every pass of event handling on the
    // window thread delivers it, so a wait in progress ends the process after the pass in which the
    // request came. Posted before the flag is set: whoever sees the flag knows the end is on its
    // way, and the window thread handles at most one more pass.
    QMetaObject::invokeMethod(
        &m_endReceiver, [this] { end(); }, Qt::QueuedConnection);
    m_terminationRequested = true;
}

void ProcessLifetime::end()
{
    while (!m_teardown.empty()) {
        QPointer<QObject> object = m_teardown.back();
        m_teardown.pop_back();
        delete object.data();
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

void ProcessLifetime::quit()
{
    requestTermination();
    WaitWithMessages(0);
    end();
}

void ProcessLifetime::restart()
{
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    quit();
}
