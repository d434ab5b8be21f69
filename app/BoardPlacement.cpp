/*
 * Picks the screen under the mouse for the board and works out the board's rectangle there from
 * that screen's visible frame and notch centre, holding no state between calls.
 */
#include "app/BoardPlacement.h"

#include <algorithm>

namespace vormelo {

std::optional<NotchScreen> boardScreen(const std::vector<NotchScreen>& screens,
                                       const std::optional<NotchScreen>& mainScreen, Point mouse) {
    for (const auto& screen : screens) {
        if (mouseInRect(mouse, screen.frame))
            return screen;
    }
    return mainScreen;
}

BoardPlacement boardPlacement(const NotchScreen& screen) {
    const Rect& visible = screen.visibleFrame;
    const Rect inset{visible.x + boardInset, visible.y + boardInset, visible.width - 2 * boardInset,
                     visible.height - 2 * boardInset};
    // A screen smaller than the insets leaves no room: the board gets no size rather than a
    // negative one.
    const double width = std::max(0.0, std::min(inset.width, boardSize.width));
    const double height = std::max(0.0, std::min(inset.height, boardSize.height));
    const double centre = notchCentre(screen);
    // With an inset frame from 18 to 1902 and a width of 720, a centre at 300 gives -60, raised to
    // 18, and one at 1800 gives 1440, lowered to 1182.
    const double x = std::min(inset.maxX() - width, std::max(inset.minX(), centre - width / 2));
    const double y = inset.maxY() - height;
    return {screen,
            {x, y, width, height},
            {std::min(width, boardMinimumSize.width), std::min(height, boardMinimumSize.height)}};
}

}  // namespace vormelo
