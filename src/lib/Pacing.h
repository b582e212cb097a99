#pragma once

// Every pause Kandil makes on purpose, in milliseconds (WaitWithMessages).
// The defaults are the pauses the portal, the session closing and the updater were paced with, and
// the program always runs with them; tests shorten them so that the suite stays fast.
struct Pacing
{
    // Before a click on a portal element: clickPause plus a random part below clickPauseSpread.
    int clickPause = 1000;
    int clickPauseSpread = 500;
    // After the load button has switched the pop-up page's input off.
    int listLoadStart = 1000;
    // After each pager click, once the page is no longer loading.
    int listPageSettle = 500;
    // Between looks at a loading page or at a running fetch.
    int busyPoll = 100;
    // After selecting the row the bulk run works on.
    int bulkRowSelect = 25;
    // Before a stored document's file is looked for (bulk run) or handed to the desktop (single).
    int storedFileCheck = 100;
    int openSingleDocument = 250;
    // After the session close that a new portal window sends.
    int newWindowSettle = 500;
    // Before "Oturumu Kurtar" sends its logout request.
    int sessionRescueStart = 2000;
    // For the portal's logout when the main window closes.
    int logoutAtClose = 2000;
    // The updater: after its window appears (milliseconds of its start timer), after reading the
    // list, before each listed file, between the steps of putting a file in place, and before it
    // starts the installed program again.
    int updaterStartMs = 2000;
    int updaterListRead = 1000;
    int updaterItem = 1000;
    int updaterReplaceStep = 250;
    int updaterRestart = 2000;
    // Before a start with "-delete" removes the file an update left behind.
    int leftoverDelete = 1000;
    // How long the system's keyring may take to answer, an unlock prompt included, before the
    // password and PIN stay in the settings file.
    int keyringAnswer = 60000;

    // A document whose fetch failed in a way that passes by itself (no connection, a busy portal):
    // the first pause before the next attempt, doubled after each failure up to the longest; a
    // Retry-After of the portal is honoured up to retryAfterLongestMs.
    int retryFirstMs = 2000;
    int retryLongestMs = 30000;
    int retryAfterLongestMs = 120000;
    // The least time between two requests for one document, however its answer read.
    int sameDocumentGapMs = 1000;
    // Between tries to open the portal's start page while it is down or busy: the first pause, each
    // next one doubled up to the last.
    int startPageRetryFirst = 5000;
    int startPageRetryMax = 30000;
    // Before the first look again at a result page that shows neither the list's counter nor its
    // wait notice (the portal's busy text); each next pause doubled.
    int listPageRecheck = 2000;
};

#ifdef KANDIL_TEST_HOOKS
// The pacing most tests run with: every pause a few milliseconds, so that events still run in between
// but the suite does not sit through the portal's pauses. One end-to-end test per flow keeps the
// program's own pacing. Process-level tests ask a child program for it with KANDIL_TEST_PACING=brief.
Pacing briefPacing();
#endif
