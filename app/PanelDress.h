#pragma once

#include "notch/PanelShape.h"

class QWidget;

namespace vormelo {

inline constexpr int boardCornerRadius = 15;

// Gives the board's panel its shape before it is first shown (dressPanel with the board's
// corner radius).
inline void dressBoardPanel(QWidget& panel, bool compositing) {
    dressPanel(panel, compositing, boardCornerRadius);
}

}  // namespace vormelo
