#pragma once

#include "Pacing.h"

// The pacing most tests run with: every pause a few wait cycles, so that events still run in between
// but the suite does not sit through the portal's pauses. One end-to-end test per flow keeps the
// program's own pacing. The pause after a pager click stays: a real page needs it to start loading
// the next result page, or the walk reads the old one again and clicks once more.
inline Pacing briefPacing()
{
    Pacing pacing;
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
    return pacing;
}
