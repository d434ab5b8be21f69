#pragma once

#include <xcb/xcb.h>

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "access/x11/X11Connection.h"
#include "access/x11/X11Reply.h"
#include "core/Geometry.h"

namespace vormelo::x11 {

// What counts as news about a watched window: a change of one of `properties`, a change of its
// geometry (moved, resized, mapped or unmapped) when `geometry` is set, and always its end.
struct WatchedChanges {
    std::vector<xcb_atom_t> properties;
    bool geometry = false;
};

// Tells which of some windows changed, so that a wait for the window manager reads only when
// there is news instead of polling every window: for its lifetime it selects property and
// structure events on the windows through the connection (any client may select these on any
// window; window managers send a synthetic ConfigureNotify when they move a client, ICCCM
// 4.1.5). A watch started before a request sees every change the request causes. Events are
// only hints: a caller reads the window to learn what changed.
class X11WindowWatch {
public:
    X11WindowWatch(const X11Connection& connection, const std::vector<xcb_window_t>& windows,
                   WatchedChanges changes);
    ~X11WindowWatch();
    X11WindowWatch(const X11WindowWatch&) = delete;
    X11WindowWatch& operator=(const X11WindowWatch&) = delete;

    // Waits until an event about a watched window arrives (and gathers what follows within two
    // milliseconds), `until` passes or `wakeDescriptor` (when not -1) becomes readable; gives the
    // windows that had events since the last call (empty at the time limit or on a wake-up).
    std::set<xcb_window_t> waitForChanges(Clock::time_point until, int wakeDescriptor = -1);

    // The client area (root coordinates) the window manager announced last for `window` with a
    // synthetic ConfigureNotify, when geometry is watched and the server reported no change of
    // the window after it. Window managers that animate (openbox slides a restored frame up
    // from the bottom of the screen) announce where a window is going long before its frame
    // gets there.
    std::optional<Rect> announcedClientArea(xcb_window_t window) const;

private:
    // Takes every event the connection holds; notes the watched windows with news.
    void drain(std::set<xcb_window_t>& changed);
    // The watched window `event` brings news about, or none.
    xcb_window_t newsAbout(const xcb_generic_event_t* event) const;

    const X11Connection& connection_;
    std::set<xcb_window_t> windows_;
    WatchedChanges changes_;
    std::map<xcb_window_t, Rect> announced_;
};

}  // namespace vormelo::x11
