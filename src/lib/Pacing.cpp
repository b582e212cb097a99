#include "Pacing.h"

#ifdef KANDIL_TEST_HOOKS
Pacing briefPacing()
{
    Pacing pacing;
    // The pause after a pager click stays: a real page needs it to start loading the next result
    // page, or the walk reads the old one again and clicks once more.
    pacing.clickPause = 5;
    pacing.clickPauseSpread = 5;
    pacing.listLoadStart = 5;
    pacing.busyPoll = 5;
    pacing.bulkRowSelect = 1;
    pacing.storedFileCheck = 1;
    pacing.openSingleDocument = 1;
    pacing.newWindowSettle = 5;
    pacing.sessionRescueStart = 5;
    pacing.logoutAtClose = 50;
    pacing.updaterStartMs = 50;
    pacing.updaterListRead = 5;
    pacing.updaterItem = 5;
    pacing.updaterReplaceStep = 1;
    pacing.updaterRestart = 50;
    pacing.leftoverDelete = 50;
    // Short, but a Retry-After of a second (as the tests' busy portal sends) is still honoured.
    pacing.retryFirstMs = 10;
    pacing.retryLongestMs = 80;
    pacing.retryAfterLongestMs = 1500;
    pacing.sameDocumentGapMs = 10;
    pacing.startPageRetryFirst = 100;
    pacing.startPageRetryMax = 400;
    pacing.listPageRecheck = 100;
    return pacing;
}
#endif
