#pragma once

#include <functional>

// Waits through an event loop's exec() until the condition holds; true when it did within the time.
// QTRY_* and qWait pump events with processEvents() outside any exec(), and under such an outermost
// loop the browser engine answers no script that a handler waits for while a new window opens.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000);
