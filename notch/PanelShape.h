#pragma once

#include <QRegion>
#include <QSize>

class QWidget;

namespace vormelo {

// The area of a rectangle of `size` with corners rounded by `radius`, as a window mask.
QRegion roundedMask(QSize size, int radius);

// Gives a panel its shape before it is first shown. With a compositing manager the panel is
// translucent and paints its own rounded shape; without one, translucent pixels would show
// black, so a rounded window mask cuts the corners off instead, following every resize.
void dressPanel(QWidget& panel, bool compositing, int cornerRadius);

}  // namespace vormelo
