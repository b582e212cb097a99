#pragma once

#include "DemoPortal.h"
#include "Pacing.h"
#include "ProcessLifetime.h"
#include "RecordingMessages.h"
#include "TMain.h"

#include <QTemporaryDir>
#include <memory>

// The real main window against the demo portal over HTTPS on loopback, in a folder of the test's
// own: the portal's CA trusted, messages recorded, documents opened outside a bulk run stored in
// "tmp/" and recorded instead of being handed to the desktop.
class DemoMainWindow
{
public:
    explicit DemoMainWindow(DemoPortalOptions options = {}, const Pacing& pacing = briefPacing());
    ~DemoMainWindow();

    // Starts the portal, with whatever routes the test has added, and creates the window on it.
    bool start();
    // Creates the window on a portal that is not there yet: nothing listens on the loopback port until
    // the test starts the portal on it.
    bool startWithPortalDown(int port);

    QTemporaryDir dir;
    DemoPortal portal;
    Pacing pacing;
    RecordingMessages messages;
    QStringList opened;
    ProcessLifetime lifetime;
    // The password and PIN in the settings file instead of a keyring, set before start.
    bool secretsInFile = false;
    std::unique_ptr<TMain> window;

private:
    bool createWindow(const QString& portalHost);
};
