#pragma once

#include <optional>
#include <vector>

#include "core/Geometry.h"
#include "notch/NotchScreen.h"

namespace vormelo {

// Where the board hangs: its screen, its frame and the smallest size it may be resized to. All
// rectangles are in framework coordinates (y up, NotchScreen.h).
struct BoardPlacement {
    NotchScreen screen;
    Rect frame;
    Size minimumSize;
    bool operator==(const BoardPlacement&) const = default;
};

inline constexpr double boardInset = 18;
inline constexpr Size boardSize{720, 480};
inline constexpr Size boardMinimumSize{600, 400};
inline constexpr Size boardMaximumSize{1000, 900};

// The screen the board opens on: the first in `screens` (the system's order) holding the mouse,
// else the main screen, else none.
std::optional<NotchScreen> boardScreen(const std::vector<NotchScreen>& screens,
                                       const std::optional<NotchScreen>& mainScreen, Point mouse);

// The board on `screen`: at most 720 × 480 inside the visible frame inset by 18 on every side,
// centred on the notch (or the screen's middle), kept inside that inset frame, its top edge on
// the inset frame's top edge.
BoardPlacement boardPlacement(const NotchScreen& screen);

}  // namespace vormelo
