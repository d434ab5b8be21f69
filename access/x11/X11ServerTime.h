#pragma once

#include <xcb/xcb.h>

#include <mutex>
#include <optional>
#include <string>

#include "access/x11/X11Reply.h"
#include "access/x11/X11WindowEventsSupport.h"

namespace vormelo::x11 {

// The X server's time now, for the requests that EWMH asks to carry the time of the user action
// they answer (_NET_ACTIVE_WINDOW): 0 (CurrentTime) is taken as "no time" and window managers
// warn about it or let focus-stealing prevention hold the request back. A property change on a
// window of its own answers with a PropertyNotify that carries the server's time (ICCCM 2.1).
// Its connection is its own, made at the first call, so that no other wait takes that event.
// Safe to call from several threads.
class X11ServerTime {
public:
    explicit X11ServerTime(std::string display) : display_(std::move(display)) {}

    // Nothing when the server cannot be reached or has not answered by `deadline`.
    std::optional<xcb_timestamp_t> now(Clock::time_point deadline);

private:
    // Connects and makes the window; false when that fails.
    bool prepare();

    std::mutex mutex_;
    std::string display_;
    std::optional<XcbConnection> connection_;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t property_ = XCB_NONE;
};

}  // namespace vormelo::x11
