#include "GlibContextPump.h"

#include <QAbstractEventDispatcher>
#include <glib.h>

GlibContextPump::GlibContextPump()
{
    // Under Qt's GLib event loop the context runs anyway, and running it again from inside would
    // nest it.
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    m_needed = dispatcher && !dispatcher->inherits("QEventDispatcherGlib");
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { drain(); });
}

void GlibContextPump::hold()
{
    if (m_needed && m_waiting++ == 0)
        m_timer.start();
}

void GlibContextPump::release()
{
    if (m_needed && --m_waiting == 0)
        m_timer.stop();
}

void GlibContextPump::drain()
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}
