/*
 * Gets a server timestamp by provoking an event and waiting for it, with a deadline on the wait.
 * Under the mutex, now() first has prepare() supply a working connection and window, then sends an
 * empty append and drains events until its own one turns up. Connection, window and atom are kept
 * for later calls and replaced together once the connection breaks.
 */
#include "access/x11/X11ServerTime.h"

#include <poll.h>

#include <cstdlib>

namespace vormelo::x11 {

bool X11ServerTime::prepare() {
    if (connection_ && !connection_->broken()) {
        return window_ != XCB_NONE;
    }
    // The old id belonged to the broken connection, so it is cleared before any early return
    // below.
    window_ = XCB_NONE;
    connection_ = XcbConnection::open(display_.c_str());
    if (!connection_) {
        return false;
    }
    xcb_connection_t* c = connection_->get();
    const auto atoms = internAtoms(c, {"_VORMELO_TIME"});
    if (!atoms) {
        return false;
    }
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Unmapped and input-only: no window manager ever sees it.
    if (errorCodeOf(
            c, xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, window, connection_->root(), -1,
                                         -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                                         XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask)) != 0) {
        return false;
    }
    window_ = window;
    property_ = atoms->front();
    return true;
}

std::optional<xcb_timestamp_t> X11ServerTime::now(Clock::time_point deadline) {
    const std::lock_guard lock(mutex_);
    if (!prepare()) {
        return std::nullopt;
    }
    xcb_connection_t* c = connection_->get();
    // A zero-length append changes nothing but still raises PropertyNotify.
    if (errorCodeOf(c, xcb_change_property_checked(c, XCB_PROP_MODE_APPEND, window_, property_,
                                                   XCB_ATOM_CARDINAL, 32, 0, nullptr)) != 0) {
        return std::nullopt;
    }
    while (true) {
        // The queue is drained before each poll(): xcb may already have read the event from the
        // socket, and poll() would not report it.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            std::optional<xcb_timestamp_t> time;
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (notify->window == window_ && notify->atom == property_) {
                    time = notify->time;
                }
            }
            std::free(event);
            if (time) {
                return time;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The cast drops fractions, so 0.6 ms left counts as 0 and ends the wait.
        if (left.count() <= 0 || connection_->broken()) {
            return std::nullopt;
        }
        pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&descriptor, 1, static_cast<int>(left.count()));
    }
}

}  // namespace vormelo::x11
