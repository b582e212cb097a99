/*
 * Computes where adverts go around and over the main window's rectangle, from sizes alone and
 * without touching a widget. Positions whose advert is absent stay unset.
 */
#include "AdvertPlacement.h"

#include <cmath>

namespace {

constexpr int kGap = 2;
constexpr int kSideDrop = 5;

// Rounds to nearest with halves to the even neighbour (the default floating-point rounding mode).
int roundHalfEven(double value)
{
    return int(std::lrint(value));
}

} // namespace

AdvertPlacement AdvertPlacement::compute(const Input& input)
{
    AdvertPlacement placement;
    const QRect& main = input.main;
    // The shade depends on the middle advert: without one it stays unset, whatever shadeVisible
    // says.
    if (input.middle) {
        if (input.shadeVisible)
            placement.shade = main;
        // With main left 100 and width 801, a 300 wide advert gives 350.5, rounded to 350.
        placement.middle = QPoint(roundHalfEven(main.left() + (main.width() - input.middle->width()) / 2.0),
                                  roundHalfEven(main.top() + (main.height() - input.middle->height()) / 2.0));
    }
    if (input.left)
        placement.left = QPoint(main.left() - input.left->width() - kGap, main.top() + kSideDrop);
    // Uses left + width because QRect::right() is one pixel less.
    if (input.right)
        placement.right = QPoint(main.left() + main.width() + kGap, main.top() + kSideDrop);
    if (input.top)
        placement.top = QPoint(main.left(), main.top() - input.top->height() - kGap);
    if (input.bottom)
        placement.bottom = QPoint(main.left(), main.top() + main.height() + kGap);
    return placement;
}
