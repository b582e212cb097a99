#pragma once

#include <QTimer>

// QtKeychain reaches the Secret Service through libsecret, whose answers come through GLib's
// default main context. Kandil runs Qt's own event loop (the browser engine needs it), which never
// looks at that context, so while a request is out the context is run from a timer instead.
class GlibContextPump
{
public:
    GlibContextPump();

    // One request more or less that waits for an answer.
    void hold();
    void release();

private:
    void drain();

    QTimer m_timer;
    int m_waiting = 0;
    bool m_needed = false;
};
