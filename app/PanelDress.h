#pragma once

#include <QRegion>
#include <QSize>

class QWidget;

namespace vormelo {

inline constexpr int boardCornerRadius = 15;

// The area of a rectangle of `size` with corners rounded by `radius`, as a window mask.
QRegion roundedMask(QSize size, int radius);

// Gives the board's panel its shape before it is first shown. With a compositing manager the
// panel is translucent and the board paints its own rounded shape; without one, translucent
// pixels would show black, so a rounded window mask cuts the corners off instead, following
// every resize.
void dressBoardPanel(QWidget& panel, bool compositing);

}  // namespace vormelo
