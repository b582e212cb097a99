#include "DemoMainWindow.h"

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
    InstallSettings settings;
    settings.extraCaFile = dir.filePath(u"ca.pem"_s);
    if (!dir.isValid() || !portal.writeCaPem(settings.extraCaFile) || !portal.start() ||
        !QDir().mkpath(dir.filePath(u"tmp"_s)))
        return false;
    settings.portalHost = portal.host();
    window = std::make_unique<TMain>(settings, messages, pacing);
    window->Fetcher().setTempFolder(dir.filePath(u"tmp/"_s));
    window->Fetcher().setOpener([this](const QString& path) { opened << path; });
    return true;
}
