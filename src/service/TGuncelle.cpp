/*
 * Shows the updater window and runs an update on a worker thread. FormCreate starts a one-time
 * timer only for the "-update" argument; its tick decodes the remaining arguments, reads the list
 * file and starts the worker. The worker drives UpdateRun, whose progress hooks return through
 * onWindowThread, so the bars change on the window thread while the worker waits. Success and
 * failure both end in a quit queued to the window thread.
 */
#include "TGuncelle.h"

#include "ActivityIndicator.h"
#include "AppError.h"
#include "ExLib.h"
#include "InstallSettings.h"
#include "ProcessHelpers.h"
#include "ProcessLifetime.h"
#include "RemoteCommands.h"
#include "UpdateRun.h"
#include "UserMessages.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <chrono>
#include <cmath>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

QProgressBar* makeBar(QWidget* parent, const QString& name, int top)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setGeometry(45, top, 207, 13);
    bar->setTextVisible(false);
    return bar;
}

// The settings of the installation being updated: this copy runs from the temporary folder.
InstallSettings installationSettings(const QString& AppPath)
{
    // A non-empty KANDIL_CONFIG leaves the choice to load(); otherwise the settings come from the
    // updated program's folder. The file name is appended directly, so AppPath must end with a
    // separator.
    if (!qEnvironmentVariableIsEmpty("KANDIL_CONFIG"))
        return InstallSettings::load();
    return InstallSettings::load(AppPath + u"Kandil.ini"_s);
}

} // namespace

TGuncelle::TGuncelle(const QStringList& arguments, UserMessages& messages, const Pacing& pacing,
                     ProcessLifetime& lifetime, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_arguments(arguments), m_messages(messages), m_pacing(pacing), m_lifetime(lifetime)
{
    setObjectName(u"TGuncelle"_s);
    setFixedSize(275, 40);

    ActivityIndicator = new ::ActivityIndicator(this);
    ActivityIndicator->setObjectName(u"ActivityIndicator"_s);
    ActivityIndicator->setGeometry(8, 8, 24, 24);
    ActivityIndicator->setFrameDelay(100);
    ActivityIndicator->startAnimation();

    ProgressBar_FileCount = makeBar(this, u"ProgressBar_FileCount"_s, 6);
    ProgressBar_DownloadStatus = makeBar(this, u"ProgressBar_DownloadStatus"_s, 18);

    StartUpdate.setObjectName(u"StartUpdate"_s);
    StartUpdate.setInterval(m_pacing.updaterStartMs);
    connect(&StartUpdate, &QTimer::timeout, this, &TGuncelle::StartUpdateTimer);

    // Without a primary screen the window simply keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

void TGuncelle::FormCreate()
{
    // Argument 0 is the program itself and 1 the mode; 2, 3 and 4 are the list file, AppPath and
    // AppExe in Base64. In another mode the timer never starts, so no update runs.
    if (m_arguments.size() < 2 || m_arguments.at(1).toLower() != u"-update"_s)
        return;
    setWindowTitle(u"Kandil, Güncelleniyor.."_s);
    QGuiApplication::setApplicationDisplayName(u"Kandil"_s);
    ProgressBar_DownloadStatus->setRange(0, 100);
    ProgressBar_DownloadStatus->setValue(0);
    ProgressBar_FileCount->setRange(0, 100);
    ProgressBar_FileCount->setValue(0);
    StartUpdate.start();
}

void TGuncelle::StartUpdateTimer()
{
    // A QTimer repeats until stopped; stopping it first keeps a second tick from starting a second
    // worker.
    StartUpdate.stop();
    try {
        // value() yields an empty string for a missing argument, where at() would be out of range.
        const QString listFile = Base64DecodeText(m_arguments.value(2));
        const QString AppPath = Base64DecodeText(m_arguments.value(3));
        const QString AppExe = Base64DecodeText(m_arguments.value(4));
        const QString UpdateInfo = LoadTextFile(listFile);
        if (QFile::exists(listFile))
            QFile::remove(listFile);
        // The strings are captured by copy because the detached worker outlives this call. It also
        // uses this, so the window has to exist for as long as the worker runs.
        std::thread([this, UpdateInfo, AppPath, AppExe] { runUpdate(UpdateInfo, AppPath, AppExe); }).detach();
    } catch (const AppError& error) {
        m_messages.showMessage(error.text());
    }
}

void TGuncelle::runUpdate(const QString& UpdateInfo, const QString& AppPath, const QString& AppExe)
{
    const InstallSettings settings = installationSettings(AppPath);
    UpdateRun::Hooks hooks;
    hooks.listStarted = [this](int lineCount) {
        onWindowThread([this, lineCount] {
            // itemStarted reports indexes from 0, so five lines give the range 0 to 4 and the last
            // line fills the bar.
            ProgressBar_FileCount->setRange(0, lineCount - 1);
            ProgressBar_FileCount->setValue(0);
        });
    };
    hooks.itemStarted = [this](int I) { onWindowThread([this, I] { ProgressBar_FileCount->setValue(I); }); };
    hooks.ClientWorkBegin = [this](qint64 announced) { ClientWorkBegin(announced); };
    hooks.ClientWork = [this](qint64 AWorkCount) { ClientWork(AWorkCount); };
    hooks.ClientWorkEnd = [this] { ClientWorkEnd(); };
    hooks.pause = [this](int milliseconds) { workerPause(milliseconds); };

    try {
        UpdateRun({AppPath, AppExe, settings.updatePublicKey, settings.extraCaFile}, hooks, m_pacing).run(UpdateInfo);
    } catch (const AppError& error) {
        onWindowThread([this] { hide(); });
        ShowMessageEx(m_messages, failureMessage(error.text()));
        quitFromWorker();
        // Leaving here skips the restart below: after a failed update the installed program is not
        // started.
        return;
    }
    workerPause(m_pacing.updaterRestart);
    onWindowThread([this] { hide(); });
    // The restarted program receives the path of this running copy, encoded so that blanks in it
    // do no harm.
    QProcess::startDetached(AppPath + AppExe,
                            {u"-delete"_s, RemoteCommands::argumentText(QCoreApplication::applicationFilePath())});
    quitFromWorker();
}

void TGuncelle::onWindowThread(const std::function<void()>& step)
{
    // The call returns only after the step has run, which lets steps capture the worker's locals.
    // Called on the window thread itself it would deadlock.
    QMetaObject::invokeMethod(this, step, Qt::BlockingQueuedConnection);
}

// The worker's pauses handle no window messages; once the process is ending they never return, as
// the window thread ends it. One sleep for the whole pause: counted one-millisecond sleeps would
// last a timer tick each on Windows.
void TGuncelle::workerPause(int milliseconds) const
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    // Checked after the sleep, so a quit requested during a pause holds the worker here before its
    // next step on the files.
    while (m_lifetime.terminationRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TGuncelle::quitFromWorker()
{
    // Queued rather than blocking: the worker does not wait for a call that ends the process.
    QMetaObject::invokeMethod(
        this, [this] { m_lifetime.quit(); }, Qt::QueuedConnection);
}

void TGuncelle::ClientWorkBegin(qint64 announced)
{
    // An unknown size arrives as -1 and is stored as 0, which makes ClientWork leave the bar
    // alone.
    m_downloadTotal = announced > 0 ? quint32(quint64(announced) & 0xFFFFFFFFu) : 0u;
}

void TGuncelle::ClientWork(qint64 AWorkCount)
{
    // One read into a local gives the zero test and the division the same value.
    const quint32 total = m_downloadTotal;
    if (total == 0)
        return;
    onWindowThread([this, AWorkCount, total] {
        ProgressBar_DownloadStatus->setValue(downloadPercent(AWorkCount, total));
        WaitWithMessages(1);
    });
}

void TGuncelle::ClientWorkEnd()
{
    m_downloadTotal = 0;
    // The bar is filled even when no size was announced and ClientWork never moved it.
    onWindowThread([this] { ProgressBar_DownloadStatus->setValue(100); });
}

int TGuncelle::downloadPercent(qint64 AWorkCount, quint32 total)
{
    // total must not be 0, which ClientWork rules out. In the default rounding mode 1 of 8 (12.5)
    // gives 12 and 3 of 8 (37.5) gives 38.
    return int(std::lrint(double(AWorkCount) / double(total) * 100.0));
}

QString TGuncelle::failureMessage(const QString& reason)
{
    return u"Güncelleme Başarısız!"_s + u"\r\r"_s + reason;
}

void TGuncelle::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps Qt from closing the window by itself; the end goes through
    // m_lifetime instead.
    event->ignore();
    FormCloseQuery();
}

void TGuncelle::FormCloseQuery()
{
    m_lifetime.quit();
}
