#pragma once

#include <QString>

class UserMessages;

// Waiting without freezing the windows and showing messages from worker threads.

// Handles the pending events once for 0, does nothing for a negative count, and otherwise handles
// events for the given number of milliseconds, measured on the clock. A pass that delivers the end
// a ProcessLifetime posted ends the process, so the wait never returns then. Window thread only.
void WaitWithMessages(int milliseconds);

// Shows an OK message on the window thread. From a worker it hands the message over to the window
// thread and returns only after it was closed.
void ShowMessageEx(UserMessages& messages, const QString& message);
