#include "access/x11/X11WindowWatch.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace vormelo::x11 {

namespace {

constexpr auto gatherTime = std::chrono::milliseconds(2);

void selectEvents(xcb_connection_t* c, xcb_window_t window, std::uint32_t mask) {
    // Unchecked on purpose: a window that is gone answers BadWindow, which arrives as an event
    // and is dropped by drain(); the reads that follow report the window gone.
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
}

}  // namespace

X11WindowWatch::X11WindowWatch(const X11Connection& connection,
                               const std::vector<xcb_window_t>& windows, WatchedChanges changes)
    : connection_(connection),
      windows_(windows.begin(), windows.end()),
      changes_(std::move(changes)) {
    if (!connection_.alive()) {
        return;
    }
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                               (changes_.properties.empty() ? 0 : XCB_EVENT_MASK_PROPERTY_CHANGE);
    for (const auto window : windows_) {
        selectEvents(connection_.raw(), window, mask);
    }
    xcb_flush(connection_.raw());
}

xcb_window_t X11WindowWatch::newsAbout(const xcb_generic_event_t* event) const {
    xcb_window_t window = XCB_NONE;
    switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (std::find(changes_.properties.begin(), changes_.properties.end(), notify->atom) !=
                changes_.properties.end()) {
                window = notify->window;
            }
            break;
        }
        case XCB_DESTROY_NOTIFY:
            window = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
            break;
        case XCB_CONFIGURE_NOTIFY:
            if (changes_.geometry) {
                window = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
            }
            break;
        case XCB_UNMAP_NOTIFY:
            if (changes_.geometry) {
                window = reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window;
            }
            break;
        case XCB_MAP_NOTIFY:
            if (changes_.geometry) {
                window = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
            }
            break;
        default:
            break;
    }
    return windows_.contains(window) ? window : XCB_NONE;
}

X11WindowWatch::~X11WindowWatch() {
    if (!connection_.alive()) {
        return;
    }
    // This connection selects nothing on other programs' windows otherwise.
    for (const auto window : windows_) {
        selectEvents(connection_.raw(), window, 0);
    }
    xcb_flush(connection_.raw());
    std::set<xcb_window_t> ignored;
    drain(ignored);
}

std::optional<Rect> X11WindowWatch::announcedClientArea(xcb_window_t window) const {
    const auto it = announced_.find(window);
    return it == announced_.end() ? std::nullopt : std::optional(it->second);
}

void X11WindowWatch::drain(std::set<xcb_window_t>& changed) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_.raw())) {
        if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY && changes_.geometry) {
            const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            if (windows_.contains(e->window)) {
                // ICCCM 4.1.5: a synthetic one carries root coordinates; the server's own
                // carries coordinates in the parent and means the window changed since.
                if ((event->response_type & 0x80) != 0) {
                    announced_[e->window] =
                        Rect{double(e->x), double(e->y), double(e->width), double(e->height)};
                } else {
                    announced_.erase(e->window);
                }
            }
        }
        if (const auto window = newsAbout(event); window != XCB_NONE) {
            changed.insert(window);
        }
        std::free(event);
    }
}

std::set<xcb_window_t> X11WindowWatch::waitForChanges(Clock::time_point until, int wakeDescriptor) {
    std::set<xcb_window_t> changed;
    if (!connection_.alive()) {
        return changed;
    }
    xcb_connection_t* c = connection_.raw();
    xcb_flush(c);
    while (true) {
        // xcb may already hold events read along with replies: take those before waiting on
        // the socket.
        drain(changed);
        if (xcb_connection_has_error(c)) {
            return changed;
        }
        if (!changed.empty()) {
            // Window managers act on one window after the other, and every wake-up here takes
            // the processor from them: the news of the next few windows is gathered while
            // asleep and taken in one go.
            std::this_thread::sleep_until(std::min(until, Clock::now() + gatherTime));
            drain(changed);
            return changed;
        }
        const auto now = Clock::now();
        if (now >= until) {
            return changed;
        }
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now);
        const timespec timeout{static_cast<time_t>(left.count() / 1'000'000'000),
                               static_cast<long>(left.count() % 1'000'000'000)};
        pollfd descriptors[] = {{xcb_get_file_descriptor(c), POLLIN, 0},
                                {wakeDescriptor, POLLIN, 0}};
        ppoll(descriptors, wakeDescriptor >= 0 ? 2 : 1, &timeout, nullptr);
        if ((descriptors[1].revents & POLLIN) != 0) {
            drain(changed);
            return changed;
        }
    }
}

}  // namespace vormelo::x11
