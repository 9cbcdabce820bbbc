#pragma once

#include <QRect>

// Both windows are laid out in twips, as they were first drawn: 15 twips make one
// device-independent pixel, and Qt scales those for high-density screens.
constexpr int twipsToPixels(int twips)
{
    return twips / 15;
}

constexpr QRect fromTwips(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                 twipsToPixels(height));
}
