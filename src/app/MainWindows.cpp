#include "MainWindows.h"

#include "InstallSettings.h"
#include "ProcessHelpers.h"
#include "TBilgilendirme.h"
#include "TGolgelendirme.h"
#include "TMain.h"

TMain* CreateMainWindows(const InstallSettings& settings, const DataFolder& dataFolder, UserMessages& messages,
                         const Pacing& pacing)
{
    auto* mainWindow = new TMain(settings, dataFolder, messages, pacing);
    RegisterForTeardown(mainWindow);
    auto* noticeWindow = new TBilgilendirme();
    RegisterForTeardown(noticeWindow);
    auto* shadeWindow = new TGolgelendirme();
    RegisterForTeardown(shadeWindow);
    mainWindow->SetNoticeWindow(noticeWindow);
    mainWindow->SetShadeWindow(shadeWindow);
    return mainWindow;
}
