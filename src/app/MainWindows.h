#pragma once

class DataFolder;
struct InstallSettings;
class TMain;
class UserMessages;
struct Pacing;

// The program's windows as a normal start creates them: the main window, the notice window that
// its close shows, and the shade behind the middle advert, each registered for the orderly
// teardown. Returns the main window, not yet shown.
TMain* CreateMainWindows(const InstallSettings& settings, const DataFolder& dataFolder, UserMessages& messages,
                         const Pacing& pacing);
