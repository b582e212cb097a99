#pragma once

#include <QString>
#include <atomic>

class TExDB;

// The kinds of portal list page the pop-up page may show.
enum class ListPageKind
{
    None,
    PackageContents,
    DeclarationList,
    PackageArchive,
    ArchiveList
};

// The state that the main window's parts share. Owned by the main window, read and written on the
// window thread; the two download flags are also read by fetch workers, hence atomic.
struct AppState
{
    bool DebugMode = false;
    bool WebControlsOn = true;
    bool RemoteSettingsStarted = false;
    bool AppClosing = false;
    QString SessionToken;
    QString StoredListHtml;
    bool ListLoadInProgress = false;
    bool BulkDownloadActive = false;
    std::atomic_bool DownloadInProgress = false;
    std::atomic_bool DownloadDone = false;
    QString OturumKurtarAdvertURL;
    ListPageKind CurrentPageKind = ListPageKind::None;
    TExDB* SettingsDb = nullptr; // owned by the main window
};
