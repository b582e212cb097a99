#include "MainWindows.h"

#include "InstallSettings.h"
#include "ProcessHelpers.h"
#include "TBilgilendirme.h"
#include "TGolgelendirme.h"
#include "TMain.h"

TMain* CreateMainWindows(const InstallSettings& settings)
{
    auto* mainWindow = new TMain(settings);
    RegisterForTeardown(mainWindow);
    auto* noticeWindow = new TBilgilendirme();
    RegisterForTeardown(noticeWindow);
    auto* shadeWindow = new TGolgelendirme();
    RegisterForTeardown(shadeWindow);
    mainWindow->SetNoticeWindow(noticeWindow);
    return mainWindow;
}
