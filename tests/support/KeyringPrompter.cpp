/*
 * Plays the prompter's side of the handshake: BeginPrompting remembers who asked and at which
 * object path, and cancel() sends PromptDone back there. An empty m_caller means that no prompt is
 * open.
 */
#include "KeyringPrompter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QString kName = u"org.gnome.keyring.SystemPrompter"_s;
const QString kPath = u"/org/gnome/keyring/Prompter"_s;

} // namespace

KeyringPrompter::KeyringPrompter(Mode mode, QObject* parent) : QObject(parent), m_mode(mode)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object goes up before the name, so whoever finds the name on the bus also finds the
    // object behind it.
    m_registered = bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots) && bus.registerService(kName);
}

KeyringPrompter::~KeyringPrompter()
{
    cancel();
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(kName);
    bus.unregisterObject(kPath);
}

void KeyringPrompter::BeginPrompting(const QDBusObjectPath& callback)
{
    ++m_prompts;
    m_caller = message().service();
    m_callback = callback.path();
    // Queued, so that the reply to BeginPrompting leaves before PromptDone does.
    if (m_mode == Mode::CancelAtOnce)
        QTimer::singleShot(0, this, &KeyringPrompter::cancel);
}

void KeyringPrompter::PerformPrompt(const QDBusObjectPath&, const QString&, const QVariantMap&, const QString&)
{
    // The prompt is never shown ready, so nothing is ever asked of it.
}

void KeyringPrompter::StopPrompting(const QDBusObjectPath&)
{
    m_caller.clear();
}

void KeyringPrompter::cancel()
{
    if (m_caller.isEmpty())
        return;
    // The exchange empties m_caller, so a second cancel(), or the destructor's, sends nothing.
    const QDBusMessage done =
        QDBusMessage::createMethodCall(std::exchange(m_caller, QString()), m_callback,
                                       u"org.gnome.keyring.internal.Prompter.Callback"_s, u"PromptDone"_s);
    QDBusConnection::sessionBus().call(done, QDBus::NoBlock);
}
