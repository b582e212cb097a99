#pragma once

#include "AccumulatedPages.h"
#include "AppState.h"
#include "ListMarkup.h"

#include <QString>
#include <functional>

class DocumentPage;
class ListLoaderUi;
class UserMessages;
struct Pacing;

// Recognises the portal's list pages in the pop-up page and loads a list over all its result pages:
// the work behind Timer_BeyannameControllerTimer and Button_BeyannameTahakkukYukleClick.
class ListLoader
{
public:
    // How the load waits and learns that the process is ending: WaitWithMessages unless a test
    // supplies its own wait; a load without the check never stops for the end. The main window hands
    // in its ProcessLifetime's.
    struct Hooks
    {
        std::function<void(int milliseconds)> wait;
        std::function<bool()> terminating;
    };

    // The walk gives up after this many steps in a row that bring no new page (the pager does not
    // advance, or the portal's wait notice does not go away), and after this many pages.
    static constexpr int kMaxStepsWithoutNewPage = 30;
    static constexpr int kMaxPages = 5000;
    // A result page that shows neither the counter nor the wait notice (the portal's busy or error
    // text) is looked at again this many times, after growing pauses, before the walk ends on it.
    static constexpr int kPageRechecks = 3;

    ListLoader(AppState& state, DocumentPage& popupPage, ListLoaderUi& ui, UserMessages& messages, const Pacing& pacing,
               Hooks hooks = {});

    // Where the debug dumps go, and under it ("Destek/") the pages of a list that could not be read
    // whole; the executable's folder unless changed.
    void setDumpFolder(const QString& folder) { m_dumpFolder = folder; }
    void setWalkLimits(int maxStepsWithoutNewPage, int maxPages);

    // Sets CurrentPageKind from the pop-up page; true when it shows a list page.
    bool DetectListPage();

    // The controller timer's tick: shows the load button and its panel while a list page is shown.
    void controllerTick();

    // The load button. Throws AppError when a page operation fails; the controls are switched back
    // on first, so the user can try again.
    void load();

private:
    enum class WalkEnd
    {
        Done,
        PageWithoutList,
        SessionEnded,
        Stuck,
        TooManyPages,
        Terminated
    };
    struct Walk
    {
        AccumulatedPages pages;
        QString text;
        WalkEnd end = WalkEnd::Done;
        QString endingPage; // the page the walk ended on before the list's last page
        int total = -1;     // the last counter's total; -1 when no counter was read
    };

    Walk CollectListPages(const QString& pressedOn);
    QString readAgainUntilListShows(QString page);
    QStringList collectRowIds(ListPageKind kind, const QString& text, const ListMarkup& markup);
    void waitUntilIdle();
    void restoreControls();
    void dump(const QString& fileName, const QString& text);
    void showTabs();
    QString shortfallReason(const Walk& walk, int rowsSeen, int rowsRead) const;
    QString incompleteMessage(const Walk& walk, int rowsSeen, int rowsRead, const QString& reason) const;

    AppState& m_state;
    DocumentPage& m_page;
    ListLoaderUi& m_ui;
    UserMessages& m_messages;
    const Pacing& m_pacing;
    Hooks m_hooks;
    QString m_dumpFolder;
    int m_maxStepsWithoutNewPage = kMaxStepsWithoutNewPage;
    int m_maxPages = kMaxPages;
};
