#pragma once

#include <xcb/xcb.h>

#include <set>
#include <vector>

#include "access/x11/X11Connection.h"
#include "access/x11/X11Reply.h"

namespace vormelo::x11 {

// Tells which of some windows changed, so that a wait for the window manager reads only those
// instead of polling every window: for its lifetime it selects property and structure events
// on the windows through the connection (any client may select these on any window; window
// managers send a synthetic ConfigureNotify when they move a client, ICCCM 4.1.5). Events are
// only hints: a caller reads the window to learn what changed.
class X11WindowWatch {
public:
    X11WindowWatch(const X11Connection& connection, const std::vector<xcb_window_t>& windows);
    ~X11WindowWatch();
    X11WindowWatch(const X11WindowWatch&) = delete;
    X11WindowWatch& operator=(const X11WindowWatch&) = delete;

    // Waits until an event about a watched window arrives (and gathers what follows within a
    // fraction of a millisecond) or `until` passes; gives the windows that had events since the
    // last call (empty at the time limit).
    std::set<xcb_window_t> waitForChanges(Clock::time_point until);

private:
    // Takes every event the connection holds; notes those about watched windows.
    void drain(std::set<xcb_window_t>& changed);

    const X11Connection& connection_;
    std::set<xcb_window_t> windows_;
};

}  // namespace vormelo::x11
