/*
 * Works out the size a client ends up with for a requested one, each axis on its own, and from it
 * the outer frame that a move leads to. The decorations come off the target before the hints are
 * applied and go back on afterwards, since the hints limit the client area alone.
 */
#include "access/x11/X11SizeRules.h"

#include <algorithm>
#include <cmath>

namespace vormelo::x11 {

namespace {

// Clamps first, then snaps: 500 with base 4 and increment 10 gives floor(496 / 10) = 49 steps, so
// 494.
double allowedSide(double requested, std::optional<double> minimum, std::optional<double> maximum,
                   double base, double increment) {
    double side = std::round(requested);
    if (maximum) {
        side = std::min(side, *maximum);
    }
    // Applied after the maximum, so the minimum wins this clamp when the two conflict.
    if (minimum) {
        side = std::max(side, *minimum);
    }
    // Whole increments above the base size, rounded down; never below one pixel.
    side = base + std::floor((side - base) / increment) * increment;
    return std::max(side, 1.0);
}

}  // namespace

Size allowedClientSize(Size requested, const SizeHints& hints) {
    const auto minimum = hints.minimum ? hints.minimum : hints.base;
    const auto base = hints.base ? hints.base : hints.minimum;
    const auto increment = hints.increment.value_or(Size{1, 1});
    const auto side = [](const std::optional<Size>& size, bool width) -> std::optional<double> {
        if (!size) {
            return std::nullopt;
        }
        return width ? size->width : size->height;
    };
    // An increment below 1 counts as 1, which keeps the division in allowedSide away from zero.
    return Size{allowedSide(requested.width, side(minimum, true), side(hints.maximum, true),
                            base ? base->width : 0, std::max(1.0, increment.width)),
                allowedSide(requested.height, side(minimum, false), side(hints.maximum, false),
                            base ? base->height : 0, std::max(1.0, increment.height))};
}

Rect expectedOuterFrame(const Rect& target, const FrameExtents& extents, const SizeHints& hints) {
    const auto client =
        allowedClientSize({std::max(1.0, std::round(target.width - extents.left - extents.right)),
                           std::max(1.0, std::round(target.height - extents.top - extents.bottom))},
                          hints);
    return {target.x, target.y, client.width + extents.left + extents.right,
            client.height + extents.top + extents.bottom};
}

}  // namespace vormelo::x11
