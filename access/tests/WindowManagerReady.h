#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "testing/DesktopSession.h"
#include "testing/WaitFor.h"

namespace vormelo {

// Waits until the window manager manages a newly mapped window. openbox announces itself
// (_NET_SUPPORTING_WM_CHECK) before its event loop listens, and a window mapped in between is
// never managed; so a probe window is mapped (again) until it shows up in _NET_CLIENT_LIST, then
// destroyed. Done once per process.
inline bool waitUntilWindowsAreManaged(const desktop::DesktopSession& session) {
    static bool ready = false;
    if (ready) {
        return true;
    }
    xcb_connection_t* c = session.connection();
    const xcb_window_t probe = xcb_generate_id(c);
    std::free(xcb_request_check(
        c, xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, probe, session.root(), 0, 0, 10, 10,
                                     0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0,
                                     nullptr)));
    const auto listed = [&] {
        const auto list = session.property32(session.root(), "_NET_CLIENT_LIST");
        return list && std::find(list->begin(), list->end(), probe) != list->end();
    };
    bool managed = false;
    for (int attempt = 0; attempt < 50 && !managed; ++attempt) {
        std::free(xcb_request_check(c, xcb_unmap_window_checked(c, probe)));
        std::free(xcb_request_check(c, xcb_map_window_checked(c, probe)));
        managed = desktop::waitUntil(listed, std::chrono::milliseconds(200));
    }
    std::free(xcb_request_check(c, xcb_destroy_window_checked(c, probe)));
    ready = managed && desktop::waitUntil([&] { return !listed(); });
    return ready;
}

}  // namespace vormelo
