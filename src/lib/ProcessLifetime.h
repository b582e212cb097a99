#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <vector>

// The end of the process: the termination request, the objects torn down at the end, the orderly
// end, quitting and restarting. main() owns the one instance of a run and hands it to the parts that
// end, restart or ask whether the process is ending.
class ProcessLifetime
{
public:
    ProcessLifetime() = default;
    ProcessLifetime(const ProcessLifetime&) = delete;
    ProcessLifetime& operator=(const ProcessLifetime&) = delete;

    // Objects deleted when the process ends, the last registered first: windows register themselves
    // in creation order so they are torn down in reverse, and a browser profile registered before its
    // pages outlives them.
    void registerForTeardown(QObject* object);

    // Asks the process to end: the window thread's next pass of event handling ends it, whether in
    // the main loop or in a wait nested however deep. Any thread.
    void requestTermination();
    bool terminationRequested() const { return m_terminationRequested; }

    // The orderly end: deletes the registered objects (their destroy handlers run), flushes the
    // output and leaves the process with code 0 without running the browser engine's static
    // destructors, which crash when run after the windows are gone. Window thread only.
    [[noreturn]] void end();

    // Requests termination and handles the pending events once, which ends the process. Window thread
    // only.
    [[noreturn]] void quit();

    // Starts a new copy of the executable (no arguments), then quits. A refused start is ignored.
    [[noreturn]] void restart();

private:
    std::atomic_bool m_terminationRequested = false;
    std::vector<QPointer<QObject>> m_teardown;
    // Receives the posted end on the window thread; with it goes an end still pending when this
    // object does.
    QObject m_endReceiver;
};
