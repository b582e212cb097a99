/*
 * Gives the tests a keyring by running their executable a second time: the outer process makes a
 * temporary home, points the environment at it and starts itself again under dbus-run-session. The
 * two processes share only environment variables and a marker file, by which the outer one tells a
 * failed test from a session that never started. Inside, the query functions run secret-tool or
 * dbus-send as child processes and turn a failure of the tool into an empty optional.
 */
#include "KeyringSession.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Set in the environment of the run inside: "inside", or "unavailable: " and the reason.
constexpr char kStateVariable[] = "KANDIL_KEYRING_SESSION";
// A file the run inside creates as soon as it starts, so that the outer one knows the session came up.
constexpr char kMarkerVariable[] = "KANDIL_KEYRING_MARKER";
constexpr char kPassword[] = "kandil-test-keyring";

// Starts the daemon (which makes and unlocks the login keyring) and the tests, inside the session.
constexpr char kSessionScript[] =
    "printf '%s' \"$KANDIL_KEYRING_PASSWORD\" | gnome-keyring-daemon --unlock --components=secrets >/dev/null "
    "&& KANDIL_KEYRING_SESSION=inside || KANDIL_KEYRING_SESSION='unavailable: gnome-keyring-daemon did not start'; "
    "export KANDIL_KEYRING_SESSION; unset KANDIL_KEYRING_PASSWORD; exec \"$@\"";

// Once this is set, a later runTestsInside() returns at its state check, and unavailableReason()
// gives the text back with its prefix.
void markUnavailable(const char* reason)
{
    setenv(kStateVariable, QByteArray(QByteArray("unavailable: ") + reason).constData(), 1);
}

// The runtime folder has to belong to its owner alone, so the rights are narrowed explicitly
// instead of being left to the umask.
bool makePrivateFolder(const QByteArray& path)
{
    return QDir().mkpath(QString::fromLocal8Bit(path)) &&
           QFile::setPermissions(QString::fromLocal8Bit(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The command must end with a null pointer, because execvp reads up to it. Gives the child's exit
// code, 128 plus the signal number if a signal ended it (signal 11 gives 139), or -1 if fork or
// waitpid failed.
int runAndWait(const std::vector<const char*>& command)
{
    const pid_t child = fork();
    if (child == 0) {
        execvp(command.front(), const_cast<char* const*>(command.data()));
        // Reached only if execvp failed. _exit skips the exit handlers and buffered output copied
        // from the parent, and 127 is the shell's code for a command not found.
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

namespace KeyringSession {

std::optional<int> runTestsInside(int argc, char** argv)
{
    // This comes before the state check because the run inside returns there. The variable is then
    // dropped, so programs the tests start do not inherit it.
    if (const char* marker = std::getenv(kMarkerVariable)) {
        QFile(QString::fromLocal8Bit(marker)).open(QIODevice::WriteOnly);
        unsetenv(kMarkerVariable);
    }
    // Any value stops here, which keeps the run inside from starting yet another session.
    if (std::getenv(kStateVariable))
        return std::nullopt;
    if (QStandardPaths::findExecutable(u"dbus-run-session"_s).isEmpty() ||
        QStandardPaths::findExecutable(u"gnome-keyring-daemon"_s).isEmpty()) {
        markUnavailable("dbus-run-session or gnome-keyring-daemon is not installed");
        return std::nullopt;
    }

    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char folderTemplate[] = "/tmp/kandil-keyring-XXXXXX";
    if (!mkdtemp(folderTemplate)) {
        markUnavailable("no temporary folder for the keyring's home");
        return std::nullopt;
    }
    const QByteArray home(folderTemplate);
    for (const char* folder : {"/data", "/config", "/cache", "/runtime"})
        makePrivateFolder(QByteArray(home + folder));
    const QByteArray marker = QByteArray(home + "/started");
    const auto setFolder = [&home](const char* variable, const char* folder) {
        setenv(variable, QByteArray(home + folder).constData(), 1);
    };
    setFolder("HOME", "");
    setFolder("XDG_DATA_HOME", "/data");
    setFolder("XDG_CONFIG_HOME", "/config");
    setFolder("XDG_CACHE_HOME", "/cache");
    setFolder("XDG_RUNTIME_DIR", "/runtime");
    // No prompt can appear anywhere: an unlock the tests do not give fails.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("KANDIL_KEYRING_PASSWORD", kPassword, 1);
    setenv(kMarkerVariable, marker.constData(), 1);

    // The last "sh" becomes $0 of the script, which leaves "$@" as exactly this program's argv for
    // the final exec.
    std::vector<const char*> command{"dbus-run-session", "--", "sh", "-c", kSessionScript, "sh"};
    for (int i = 0; i < argc; ++i)
        command.push_back(argv[i]);
    command.push_back(nullptr);
    const int exitCode = runAndWait(command);
    // Has to be looked up before the folder that holds the marker is removed.
    const bool sessionCameUp = QFile::exists(QString::fromLocal8Bit(marker));
    unsetenv(kMarkerVariable);
    unsetenv("KANDIL_KEYRING_PASSWORD");
    QDir(QString::fromLocal8Bit(home)).removeRecursively();
    if (sessionCameUp)
        return exitCode;
    markUnavailable("dbus-run-session could not start a session bus");
    return std::nullopt;
}

QString unavailableReason()
{
    const QString state = qEnvironmentVariable(kStateVariable);
    return state == u"inside"_s ? QString() : state;
}

namespace {

// Gives standard output only if the tool starts within 10 s and then ends normally with code 0
// within 30 s.
std::optional<QString> run(const QString& program, const QStringList& arguments, const QByteArray& input)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForStarted(10000))
        return std::nullopt;
    tool.write(input);
    // Closing the channel gives the tool its end of input; one that reads standard input to the
    // end would otherwise keep waiting.
    tool.closeWriteChannel();
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

std::optional<QString> secretTool(const QStringList& arguments, const QByteArray& input)
{
    return run(u"secret-tool"_s, arguments, input);
}

std::optional<QString> entryOf(const QString& userCode)
{
    return secretTool({u"lookup"_s, u"server"_s, u"Kandil"_s, u"user"_s, userCode});
}

namespace {

// --print-reply makes dbus-send wait for the answer, so an error reply ends in a non-zero code and
// thus in nothing here.
std::optional<QString> askSecretService(const QString& object, const QString& method, const QStringList& arguments)
{
    return run(u"dbus-send"_s,
               QStringList{u"--session"_s, u"--print-reply"_s, u"--dest=org.freedesktop.secrets"_s, object, method} +
                   arguments,
               {});
}

const QString kLoginKeyring = u"/org/freedesktop/secrets/collection/login"_s;

} // namespace

// secret-tool's own "lock" never returns here, so the Secret Service is asked directly.
bool lockLoginKeyring()
{
    return askSecretService(u"/org/freedesktop/secrets"_s, u"org.freedesktop.Secret.Service.Lock"_s,
                            {u"array:objpath:"_s + kLoginKeyring})
        .has_value();
}

bool deleteLoginKeyring()
{
    return askSecretService(kLoginKeyring, u"org.freedesktop.Secret.Collection.Delete"_s, {}).has_value();
}

// SearchItems replies with the paths of unlocked and of locked items, and the text search covers
// both. The added "/" asks for an item below the login collection. The user code must hold no
// comma, since dbus-send splits the dictionary at commas.
bool hasEntry(const QString& userCode)
{
    const std::optional<QString> found =
        askSecretService(u"/org/freedesktop/secrets"_s, u"org.freedesktop.Secret.Service.SearchItems"_s,
                         {u"dict:string:string:server,Kandil,user,"_s + userCode});
    return found && found->contains(kLoginKeyring + u"/"_s);
}

} // namespace KeyringSession
