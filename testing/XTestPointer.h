#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <string>

namespace vormelo::testing {

// Moves the pointer and presses its left button through XTEST, on a connection of its own, as a
// real mouse would: unlike a warp (xdotool mousemove), every move reaches the server as device
// motion, which XInput 2 raw-event listeners see. Each call returns once the server has
// handled the request.
class XTestPointer {
public:
    // `display` empty: $DISPLAY. Null when the display or XTEST is not available.
    static std::unique_ptr<XTestPointer> open(const std::string& display = {});
    ~XTestPointer();
    XTestPointer(const XTestPointer&) = delete;
    XTestPointer& operator=(const XTestPointer&) = delete;

    bool move(int x, int y);
    bool press(int button = 1);
    bool release(int button = 1);
    // From the pointer's position now to (x, y) in `steps` moves of equal length.
    bool glide(int x, int y, int steps);
    // Where the pointer is, in root pixels; false when it cannot be read.
    bool position(int& x, int& y);

private:
    XTestPointer(xcb_connection_t* connection, xcb_window_t root)
        : connection_(connection), root_(root) {}
    bool fake(std::uint8_t type, std::uint8_t detail, int x, int y);

    xcb_connection_t* connection_;
    xcb_window_t root_;
};

}  // namespace vormelo::testing
