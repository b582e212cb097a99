#pragma once

#include <QString>

class ProcessLifetime;
class QWidget;

// Closes a portal session left open for a user code: the portal's logout request sent over HTTPS
// on a worker thread, with no browser page and no cookie involved. The pop-up browser takes no
// input while the request runs.
class OpenSessionCloser
{
public:
    // Starts the close (nothing for a blank code). With wait, returns when the worker has finished,
    // handling window messages meanwhile, or when the process is ending; otherwise at once. The
    // outcome is never reported. Window thread only.
    static void EBeyanname_AcikOturumKapat(bool wait, const QString& userCode, const QString& portalHost,
                                           const QString& extraCaFile, QWidget* popupBrowser,
                                           const ProcessLifetime& lifetime);
};
