#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

// Where the shade and the advert windows go for given main-window bounds. Only the visible ones
// are placed; each advert keeps its own size, only its position follows the main window.
struct AdvertPlacement
{
    struct Input
    {
        QRect main; // the main window's outer bounds, screen pixels
        bool shadeVisible = false;
        std::optional<QSize> middle; // sizes of the visible adverts
        std::optional<QSize> left;
        std::optional<QSize> right;
        std::optional<QSize> top;
        std::optional<QSize> bottom;
    };

    std::optional<QRect> shade;
    std::optional<QPoint> middle;
    std::optional<QPoint> left;
    std::optional<QPoint> right;
    std::optional<QPoint> top;
    std::optional<QPoint> bottom;

    // The middle advert is centred over the main window, halves rounded to the even neighbour (and
    // the shade stretched over it only together with the middle advert); the others sit 2 pixels
    // off its edges, the side ones 5 pixels below its top, the top and bottom ones at its left.
    static AdvertPlacement compute(const Input& input);
};
