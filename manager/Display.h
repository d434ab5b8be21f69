#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Geometry.h"

namespace vormelo {

// One display as the application framework reports it. Frames are in framework coordinates:
// origin at the bottom left of the primary display, y growing upwards.
struct Display {
    std::optional<std::uint32_t> number;  // the RandR output id, when known
    std::string localizedName;
    Rect frame;
    Rect visibleFrame;  // without panels and docks
    bool operator==(const Display&) const = default;
};

// The displays, primary first, in the system's order.
class DisplaySource {
public:
    virtual ~DisplaySource() = default;
    virtual std::vector<Display> displays() const = 0;
};

// The text that names a display in ManagedWindow::screenID: its number in decimal, else its name.
std::string screenID(const Display& display);

// A framework rectangle in window coordinates (origin top left of the primary display, y down):
// y = maximum y of the primary display's frame (0 without displays) − the rectangle's maximum y.
Rect accessibilityFrame(const Rect& rect, const std::vector<Display>& displays);

}  // namespace vormelo
