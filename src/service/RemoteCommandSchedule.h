#pragma once

#include "RemoteCommandRunner.h"
#include "RemoteCommands.h"

#include <QList>
#include <QObject>
#include <QTimer>

class RemoteCommandTarget;
class UserMessages;

// When the commands of a service answer run. "TERMINATE:" and "UPDATE:" come first and run as soon
// as the answer is in: they end the program, or ask, before anything else is shown. The advert
// windows, each a browser view with a renderer of its own, and the commands that follow them wait
// until windows are allowed (once the user has the login form), so that they do not hold up the
// portal's start page and login; then they run in their order, one window a pass of the event loop.
// Should that moment never come (no portal, no login window), they run at the latest a while after
// the answer. While a command shows a box (the "TERMINATE:" message, the update question) nothing
// else runs, though the box's own event loop may allow windows meanwhile; nothing runs after a
// command that ends the program.
class RemoteCommandSchedule : public QObject
{
public:
    RemoteCommandSchedule(RemoteCommandTarget& target, UserMessages& messages, bool programFolderWritable,
                          int latestWaitMs, QObject* parent = nullptr);

    // Runs the commands of a trimmed, non-empty answer up to the first that makes a window; the rest
    // run once windows are allowed.
    void answerArrived(const QString& response);
    // From now on windows may be made: the waiting commands, and those of an answer still to come,
    // run spread over the event loop.
    void allowWindows();
    bool windowsAllowed() const { return m_windowsAllowed; }

private:
    void runNextWaiting();
    // Runs one command with the queue held; false when the process ends.
    bool runHeld(const RemoteCommand& command);

    RemoteCommandRunner m_runner;
    QList<RemoteCommand> m_waiting;
    bool m_windowsAllowed = false;
    bool m_commandRunning = false;
    QTimer m_latest;
};
