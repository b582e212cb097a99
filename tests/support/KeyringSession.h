#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A Secret Service of the test's own: gnome-keyring-daemon on a private D-Bus session bus
// (dbus-run-session), its login keyring made in a home folder of the test's own and unlocked with a
// password given on the daemon's standard input. The user's own keyring is never reached.
// On Windows the keyring is the user's Credential Manager (under Wine, that of the check's own prefix);
// the tests there use user codes of their own and remove their entries.
//
// A test's main() calls runTestsInside() first: the first time, it runs the same executable again
// inside such a session and gives its exit code back; inside the session (or where none can be had)
// it gives nothing and the tests run in this process.
namespace KeyringSession {

std::optional<int> runTestsInside(int argc, char** argv);

// Empty inside a working session; otherwise why there is none, for QSKIP.
QString unavailableReason();

// Kandil's entry for a user code as another program of the user reads it: its text, or nothing.
std::optional<QString> entryOf(const QString& userCode);

#ifndef Q_OS_WIN
// secret-tool with the arguments inside the session: its output, or nothing when it failed.
std::optional<QString> secretTool(const QStringList& arguments, const QByteArray& input = {});

// Locks the session's login keyring; the next request then needs an unlock prompt, which fails.
bool lockLoginKeyring();
#endif

// Deletes the session's login keyring, as on a desktop that has none yet: the next write needs the
// prompt that asks for a new keyring's password.
bool deleteLoginKeyring();

// Whether Kandil's entry of the user code is in the keyring, locked or not (the search sees a
// locked entry without unlocking it).
bool hasEntry(const QString& userCode);

} // namespace KeyringSession

// Every test of a class in the session, with the application a test's main() would make.
#define KANDIL_KEYRING_TEST_MAIN(TestClass, Application)                                                               \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        if (const std::optional<int> exitCode = KeyringSession::runTestsInside(argc, argv))                            \
            return *exitCode;                                                                                          \
        Application app(argc, argv);                                                                                   \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
