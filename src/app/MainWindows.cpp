/*
 * Creates the main, notice and shade windows, handing each to lifetime before creating the next,
 * and links the other two to the main window last.
 */
#include "MainWindows.h"

#include "InstallSettings.h"
#include "ProcessLifetime.h"
#include "TBilgilendirme.h"
#include "TGolgelendirme.h"
#include "TMain.h"

TMain* CreateMainWindows(const InstallSettings& settings, const DataFolder& dataFolder, UserMessages& messages,
                         ProcessLifetime& lifetime, const Pacing& pacing)
{
    auto* mainWindow = new TMain(settings, dataFolder, messages, lifetime, pacing);
    lifetime.registerForTeardown(mainWindow);
    auto* noticeWindow = new TBilgilendirme();
    lifetime.registerForTeardown(noticeWindow);
    auto* shadeWindow = new TGolgelendirme();
    lifetime.registerForTeardown(shadeWindow);
    // SetShadeWindow passes its window on to the maker service, which the TMain constructor has
    // already created.
    mainWindow->SetNoticeWindow(noticeWindow);
    mainWindow->SetShadeWindow(shadeWindow);
    return mainWindow;
}
