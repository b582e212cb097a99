#pragma once

class DataFolder;
struct InstallSettings;
class ProcessLifetime;
class TMain;
class UserMessages;
struct Pacing;

// The program's windows as a normal start creates them: the main window, the notice window that
// its close shows, and the shade behind the middle advert, each registered with lifetime for the
// orderly teardown. Returns the main window, not yet shown.
TMain* CreateMainWindows(const InstallSettings& settings, const DataFolder& dataFolder, UserMessages& messages,
                         ProcessLifetime& lifetime, const Pacing& pacing);
