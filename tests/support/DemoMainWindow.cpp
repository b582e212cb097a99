/*
 * Both ways to start end in createWindow and differ in the host they pass: the started portal's,
 * or a loopback port. The CA file and folders come first, so a false return leaves window unset.
 */
#include "DemoMainWindow.h"

#include "DataFolder.h"
#include "DocumentFetcher.h"
#include "InstallSettings.h"

#include <QDir>

using namespace Qt::StringLiterals;

DemoMainWindow::DemoMainWindow(DemoPortalOptions options, const Pacing& pacing)
    : portal(std::move(options)), pacing(pacing)
{
}

// The window goes before the portal it talks to.
DemoMainWindow::~DemoMainWindow()
{
    window.reset();
}

bool DemoMainWindow::start()
{
    // The && keeps the order: host() is read only after the portal has started, and a failed start
    // creates no window.
    return portal.start() && createWindow(portal.host());
}

bool DemoMainWindow::startWithPortalDown(int port)
{
    return createWindow(u"localhost:"_s + QString::number(port));
}

bool DemoMainWindow::createWindow(const QString& portalHost)
{
    InstallSettings settings;
    settings.extraCaFile = dir.filePath(u"ca.pem"_s);
    if (!dir.isValid() || !portal.writeCaPem(settings.extraCaFile) || !QDir().mkpath(dir.filePath(u"tmp"_s)) ||
        !QDir().mkpath(dir.filePath(u"program"_s)))
        return false;
    settings.portalHost = portalHost;
    settings.secretsInFile = secretsInFile;
    // The settings file and the default storage folder stay inside the test's folder.
    window =
        std::make_unique<TMain>(settings, DataFolder::decide(dir.filePath(u"program/"_s), dir.filePath(u"user/"_s)),
                                messages, lifetime, pacing);
    window->Fetcher().setTempFolder(dir.filePath(u"tmp/"_s));
    // The lambda holds this and appends to opened, so this object must stay in place while the
    // window lives.
    window->Fetcher().setOpener([this](const QString& path) { opened << path; });
    return true;
}
