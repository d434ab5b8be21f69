/*
 * Names displays and flips framework rectangles into window coordinates.
 */
#include "manager/Display.h"

namespace vormelo {

std::string screenID(const Display& display) {
    if (display.number)
        return std::to_string(*display.number);
    return display.localizedName;
}

Rect accessibilityFrame(const Rect& rect, const std::vector<Display>& displays) {
    // With a primary top of 1080, a rectangle spanning y 100 to 400 gets y 680.
    const double top = displays.empty() ? 0 : displays.front().frame.maxY();
    return {rect.minX(), top - rect.maxY(), rect.width, rect.height};
}

}  // namespace vormelo
