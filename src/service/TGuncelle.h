#pragma once

#include "Pacing.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>

class ActivityIndicator;
class ProcessLifetime;
class QProgressBar;
class UserMessages;

// The updater window: the only window of the "-update" run mode. Two seconds after it appears it
// reads the update list and starts the worker that downloads, checks and puts the listed files in
// place, then starts the installed program again and ends the process through lifetime.
class TGuncelle : public QWidget
{
    Q_OBJECT

public:
    TGuncelle(const QStringList& arguments, UserMessages& messages, const Pacing& pacing, ProcessLifetime& lifetime,
              QWidget* parent = nullptr);

    ::ActivityIndicator* ActivityIndicator = nullptr;
    QProgressBar* ProgressBar_FileCount = nullptr;
    QProgressBar* ProgressBar_DownloadStatus = nullptr;
    QTimer StartUpdate;

    void StartUpdateTimer();

    // Progress of the current download, raised on the worker.
    void ClientWorkBegin(qint64 announced);
    void ClientWork(qint64 AWorkCount);
    void ClientWorkEnd();

    // The download bar's position: received ÷ total × 100, halves rounded to the even neighbour.
    static int downloadPercent(qint64 AWorkCount, quint32 total);

    // The failure message shown before the updater ends.
    static QString failureMessage(const QString& reason);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormCloseQuery();
    void runUpdate(const QString& UpdateInfo, const QString& AppPath, const QString& AppExe);
    // Runs a step on the window thread and waits for it (from the worker).
    void onWindowThread(const std::function<void()>& step);
    void workerPause(int milliseconds) const;
    // Ends the process from the worker: the quit runs on the window thread.
    void quitFromWorker();

    QStringList m_arguments;
    UserMessages& m_messages;
    const Pacing m_pacing;
    ProcessLifetime& m_lifetime;
    // The size announced for the current download (its low 32 bits); 0 when none or between downloads.
    std::atomic<quint32> m_downloadTotal = 0;
};
