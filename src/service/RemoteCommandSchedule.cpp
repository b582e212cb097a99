#include "RemoteCommandSchedule.h"

#include <QScopeGuard>

RemoteCommandSchedule::RemoteCommandSchedule(RemoteCommandTarget& target, UserMessages& messages,
                                             bool programFolderWritable, int latestWaitMs, QObject* parent)
    : QObject(parent), m_runner(target, messages, programFolderWritable)
{
    m_latest.setSingleShot(true);
    m_latest.setInterval(latestWaitMs);
    // The timeout takes the same way as the real permission, so whichever comes later finds the
    // flag set and does nothing.
    connect(&m_latest, &QTimer::timeout, this, &RemoteCommandSchedule::allowWindows);
}

void RemoteCommandSchedule::answerArrived(const QString& response)
{
    m_waiting = RemoteCommands::parse(response);
    while (!m_waiting.isEmpty() && !RemoteCommands::makesWindow(m_waiting.constFirst().kind)) {
        if (!runHeld(m_waiting.takeFirst())) {
            m_waiting.clear(); // the process ends: nothing more runs
            return;
        }
    }
    if (m_waiting.isEmpty())
        return;
    if (m_windowsAllowed)
        QTimer::singleShot(0, this, &RemoteCommandSchedule::runNextWaiting);
    else
        m_latest.start();
}

void RemoteCommandSchedule::allowWindows()
{
    // A second call must not post another pass over the same queue.
    if (m_windowsAllowed)
        return;
    m_windowsAllowed = true;
    m_latest.stop();
    if (!m_waiting.isEmpty())
        QTimer::singleShot(0, this, &RemoteCommandSchedule::runNextWaiting);
}

bool RemoteCommandSchedule::runHeld(const RemoteCommand& command)
{
    m_commandRunning = true;
    const auto release = qScopeGuard([this] { m_commandRunning = false; });
    return m_runner.runCommand(command);
}

void RemoteCommandSchedule::runNextWaiting()
{
    // Called from inside a box's event loop: the command that shows the box goes on after it.
    if (m_commandRunning)
        return;
    // One window a pass; the main window's size and place that follow the banners go with the pass
    // before them, as one change of the main window.
    while (!m_waiting.isEmpty()) {
        const RemoteCommand command = m_waiting.takeFirst();
        if (!runHeld(command)) {
            m_waiting.clear();
            return;
        }
        if (RemoteCommands::makesWindow(command.kind) && !m_waiting.isEmpty() &&
            RemoteCommands::makesWindow(m_waiting.constFirst().kind)) {
            QTimer::singleShot(0, this, &RemoteCommandSchedule::runNextWaiting);
            return;
        }
    }
}
