#pragma once

#include <QString>

class QObject;
class UserMessages;

// Waiting without freezing the windows, ending and restarting the process, and showing messages
// from worker threads.

// Handles the pending events once for 0, does nothing for a negative count, and otherwise handles
// events for the given number of milliseconds, measured on the clock. A pass that finds the
// application asked to terminate ends the process and never returns. Window thread only.
void WaitWithMessages(int milliseconds);

// Asks the application to terminate: the next pass of WaitWithMessages ends the process, and so
// does the main event loop when it returns. Any thread.
void RequestTermination();
bool TerminationRequested();

// Objects deleted when the process ends, the last registered first: windows register themselves
// in creation order so they are torn down in reverse, and a browser profile registered before its
// pages outlives them.
void RegisterForTeardown(QObject* object);

// The orderly end: deletes the registered objects (their destroy handlers run), flushes the
// output and leaves the process with code 0 without running the browser engine's static
// destructors, which crash when run after the windows are gone.
[[noreturn]] void EndProcess();

// Requests termination and waits 100 ms; the first pass of the wait ends the process.
[[noreturn]] void QuitApplication();

// Starts a new copy of the executable (no arguments), then QuitApplication. A refused start is
// ignored.
[[noreturn]] void RestartApplication();

// Shows an OK message on the window thread. From a worker it hands the message over to the window
// thread and returns only after it was closed.
void ShowMessageEx(UserMessages& messages, const QString& message);
