#pragma once

#include <QPoint>
#include <cstdint>
#include <functional>

namespace vormelo {

// Tells about every mouse-button press on the desktop, in other programs' windows too.
class GlobalClickMonitor {
public:
    virtual ~GlobalClickMonitor() = default;
    // The pointer's position (root-window pixels, y down) at the press, the button pressed and
    // the server time of the press (ms; the same time our own windows see on that press).
    std::function<void(QPoint position, int button, std::uint32_t time)> onPress;

    // Reports every press the display has told of until now before it returns, also those
    // still on their way.
    virtual void deliverPending() {}
};

}  // namespace vormelo
