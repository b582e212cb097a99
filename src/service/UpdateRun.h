#pragma once

#include "Pacing.h"

#include <QString>
#include <QStringList>
#include <functional>

// The work of the updater copy, free of windows: reads the update list, downloads every listed file
// and its signature, checks them all, and only then puts them in place of the installed files. Any
// failure throws AppError with a short reason, and leaves the installed files as they were: a
// download or check fails before anything is replaced, and a failed replacement is undone.
class UpdateRun
{
public:
    // Hooks that the window (or a test) gives; all are called on the thread running run().
    struct Hooks
    {
        std::function<void(int lineCount)> listStarted;        // file bar range 0..lineCount-1
        std::function<void(int index)> itemStarted;            // file bar position
        std::function<void(qint64 announced)> ClientWorkBegin; // -1: no size announced
        std::function<void(qint64 AWorkCount)> ClientWork;
        std::function<void()> ClientWorkEnd;
        std::function<void(int milliseconds)> pause;
    };

    struct Settings
    {
        QString AppPath;   // installation folder with its trailing separator
        QString AppExe;    // installed executable's file name
        QString publicKey; // Update/PublicKey
        QString extraCaFile;
    };

    UpdateRun(Settings settings, Hooks hooks, const Pacing& pacing = {})
        : m_settings(std::move(settings)), m_hooks(std::move(hooks)), m_pacing(pacing)
    {
    }

    // The items of an update list: ";" and line breaks separate them; a break at the very end starts
    // no further item. Items are not trimmed here (empty ones still move the file bar).
    static QStringList DownloadList(const QString& UpdateInfo);

    // "%AppDir%" and "%AppExe%" (any letter case) replaced, then every double backslash made single.
    static QString expandDestination(const QString& destination, const QString& AppPath, const QString& AppExe);

    void run(const QString& UpdateInfo);

private:
    struct Download
    {
        QString temporaryFile;
        QString target;
    };

    // Downloads an item's file and signature and checks them; the file joins m_downloads.
    void fetchAndVerify(const QString& item);
    void downloadInto(const QString& address, const QString& temporaryFile);
    QByteArray fetchSignature(const QString& address);
    void pause(int milliseconds);

    Settings m_settings;
    Hooks m_hooks;
    Pacing m_pacing;
    QList<Download> m_downloads;
};
