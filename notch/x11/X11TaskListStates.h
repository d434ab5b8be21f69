#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <string>

namespace vormelo::x11 {

// Adds _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER to the _NET_WM_STATE of `window`,
// keeping the states it lists already (each once). EWMH lets a client write the property only
// while its window is unmapped: the window manager reads it when it maps the window, and owns
// it from then on. An error text when the atoms or the property cannot be read or written (a
// window that does not exist, a lost connection); nothing on success.
std::optional<std::string> addSkipTaskListStates(xcb_connection_t* connection, xcb_window_t window);

}  // namespace vormelo::x11
