#pragma once

#include <QIcon>
#include <QPixmap>

// The eleven elements of the animated picture beside the name row, 0 to 10.
inline constexpr int kAnimationElementCount = 11;
QPixmap animationPicture(int element);

// The window icon in 32 x 32 and 16 x 16.
QIcon windowIcon();
