#pragma once

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

// The desktop's keyring prompt ("Choose password for new keyring", the unlock dialog), played on the
// test's own session bus in place of GNOME's prompter: it counts the prompts the keyring raises and
// cancels each one, at once or when the test says so, as a user who closes the dialog would.
class KeyringPrompter : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.keyring.internal.Prompter")

public:
    enum class Mode
    {
        CancelAtOnce,
        Hold, // the prompt stays open until cancel()
    };

    explicit KeyringPrompter(Mode mode, QObject* parent = nullptr);
    ~KeyringPrompter() override;

    // Whether it took the prompter's name on the session bus.
    bool isRegistered() const { return m_registered; }
    int prompts() const { return m_prompts; }
    bool isHolding() const { return !m_caller.isEmpty(); }
    // Closes the prompt that is open, as its cancel button does.
    void cancel();

public slots:
    void BeginPrompting(const QDBusObjectPath& callback);
    void PerformPrompt(const QDBusObjectPath& callback, const QString& type, const QVariantMap& properties,
                       const QString& exchange);
    void StopPrompting(const QDBusObjectPath& callback);

private:
    Mode m_mode;
    bool m_registered = false;
    int m_prompts = 0;
    QString m_caller;
    QString m_callback;
};
