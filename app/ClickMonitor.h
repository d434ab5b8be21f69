#pragma once

#include <QPoint>
#include <functional>

namespace vormelo {

// Tells about every mouse-button press on the desktop, in other programs' windows too.
class GlobalClickMonitor {
public:
    virtual ~GlobalClickMonitor() = default;
    // The pointer's position (root-window pixels, y down) at the press and the button pressed.
    std::function<void(QPoint position, int button)> onPress;
};

}  // namespace vormelo
