#pragma once

#include <QRect>
#include <QSize>
#include <QString>

enum class AdvertSlot
{
    Middle,
    Top,
    Left,
    Right,
    Bottom
};

// What the service commands do to the main window and its adverts, one operation a step, so the
// command step can be followed (and tested) without real windows.
class RemoteCommandTarget
{
public:
    virtual ~RemoteCommandTarget() = default;

    // The main window's outer bounds, and its outer size set / its outer position moved.
    virtual QRect mainBounds() const = 0;
    virtual void setMainSize(int width, int height) = 0;
    virtual void moveMain(int left, int top) = 0;
    virtual QSize primaryScreenSize() const = 0;

    // The shade takes the main window's bounds, is shown and dimmed to 175 of 255.
    virtual void showShadeOverMain() = 0;
    // A new hidden advert window owned by the main window, stored in the slot.
    virtual void createAdvert(AdvertSlot slot) = 0;
    virtual void makeAdvertCloseAble(AdvertSlot slot, int closeDelaySeconds) = 0;
    virtual void setAdvertUrl(AdvertSlot slot, const QString& url) = 0;
    // Sizes the advert, shows it and brings it to the front.
    virtual void showAdvert(AdvertSlot slot, int width, int height) = 0;
    virtual void AdvertPosUpdate() = 0;

    // Sets OturumKurtarAdvertURL, makes the page's advert browser visible at this size and loads the address.
    virtual void showOturumKurtarAdvert(const QString& url, int width, int height) = 0;
    virtual void placeOturumKurtarAdvert() = 0;

    virtual void waitWithMessages(int milliseconds) = 0;
    // Starts a program with a parameter text of blank-separated arguments; the outcome is ignored.
    virtual void startProgram(const QString& program, const QString& parameters) = 0;
    // Ends the process; a test target returns, and then no further command is handled.
    virtual void quitApplication() = 0;
};
