#pragma once

#include <QIcon>
#include <QPixmap>

// The eleven elements of the animated picture beside the name row, 0 to 10: 19 x 24 pixels on a
// transparent background. An element outside 0 to 10 gives a null pixmap.
inline constexpr int kAnimationElementCount = 11;
QPixmap animationPicture(int element);

// The window icon in 32 x 32 and 16 x 16.
QIcon windowIcon();
