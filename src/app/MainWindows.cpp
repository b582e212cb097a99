#include "MainWindows.h"

#include "InstallSettings.h"
#include "ProcessHelpers.h"
#include "TBilgilendirme.h"
#include "TGolgelendirme.h"
#include "TMain.h"

TMain* CreateMainWindows(const InstallSettings& settings, const DataFolder& dataFolder)
{
    auto* mainWindow = new TMain(settings, dataFolder);
    RegisterForTeardown(mainWindow);
    auto* noticeWindow = new TBilgilendirme();
    RegisterForTeardown(noticeWindow);
    auto* shadeWindow = new TGolgelendirme();
    RegisterForTeardown(shadeWindow);
    mainWindow->SetNoticeWindow(noticeWindow);
    return mainWindow;
}
