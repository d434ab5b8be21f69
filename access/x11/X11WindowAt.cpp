/*
 * Finds the topmost window of the window manager's stacking list whose frame contains a point in
 * root coordinates. The stacking list is read first, then the requests for the listed windows are
 * sent together, so the server works on them while the replies are read one window at a time. The
 * walk stops at the first hit, and a hit on this process's own window gives no result.
 */
#include "access/x11/X11AccessibilityClient.h"

#include <cmath>

#include "access/x11/X11ClientSupport.h"

namespace vormelo::x11 {

using namespace support;

std::optional<WindowElement> X11AccessibilityClient::windowAt(Point point) {
    // Comparisons with NaN are false, so the bounds test below would take a NaN point as lying
    // inside the first viewable window.
    if (!connection_->alive() || !std::isfinite(point.x) || !std::isfinite(point.y)) {
        return std::nullopt;
    }
    const auto& atoms = connection_->atoms();
    // The deadline is fixed once and shared by all replies, so a long window list cannot multiply
    // the wait.
    const auto deadline = deadlineIn(operationDeadline);
    auto stackingRequest = connection_->getProperty(connection_->root(),
                                                    atoms.netClientListStacking, largestClientList);
    const auto stacking =
        decodeCardinals(propertyBytes(stackingRequest.take(deadline)), XCB_ATOM_WINDOW);
    if (!stacking) {
        return std::nullopt;
    }
    struct Candidate {
        xcb_window_t window;
        PendingReply attributes, geometry, position, extents, pid;
    };
    xcb_connection_t* c = connection_->raw();
    std::vector<Candidate> candidates;
    candidates.reserve(stacking->size());
    for (const auto window : *stacking) {
        candidates.push_back(
            {window, PendingReply(c, xcb_get_window_attributes(c, window).sequence),
             PendingReply(c, xcb_get_geometry(c, window).sequence),
             PendingReply(c,
                          xcb_translate_coordinates(c, window, connection_->root(), 0, 0).sequence),
             connection_->getProperty(window, atoms.netFrameExtents, 4),
             connection_->getProperty(window, atoms.netWmPid, 1)});
    }
    // _NET_CLIENT_LIST_STACKING runs bottom to top: the first hit from the end is the topmost.
    for (auto candidate = candidates.rbegin(); candidate != candidates.rend(); ++candidate) {
        const auto attributes = candidate->attributes.take(deadline);
        const auto geometry = candidate->geometry.take(deadline);
        const auto position = candidate->position.take(deadline);
        // A window destroyed since the list was read has no usable reply, and an unmapped one is
        // not viewable; skipping it lets the window below be hit.
        if (!attributes.received() || !geometry.received() || !position.received() ||
            attributes.as<xcb_get_window_attributes_reply_t>()->map_state !=
                XCB_MAP_STATE_VIEWABLE) {
            continue;
        }
        const auto extents =
            decodeFrameExtents(propertyBytes(candidate->extents.take(deadline)), XCB_ATOM_CARDINAL)
                .value_or(FrameExtents{});
        const auto* size = geometry.as<xcb_get_geometry_reply_t>();
        const auto* origin = position.as<xcb_translate_coordinates_reply_t>();
        // The translated origin is the client area's corner, so the frame is added around it. An
        // 800x600 client at (100, 130) with extents left 2, right 2, top 30, bottom 2 gives
        // 804x632 at (98, 100).
        const Rect outer{origin->dst_x - extents.left, origin->dst_y - extents.top,
                         size->width + extents.left + extents.right,
                         size->height + extents.top + extents.bottom};
        // The right and bottom edges are exclusive: in that example x = 98 hits and x = 902 does
        // not.
        if (point.x < outer.minX() || point.x >= outer.maxX() || point.y < outer.minY() ||
            point.y >= outer.maxY()) {
            continue;
        }
        // Our own window on top: the point is on Vormelo, not on a window it manages.
        const auto pid =
            decodeCardinal(propertyBytes(candidate->pid.take(deadline)), XCB_ATOM_CARDINAL);
        // A window without a readable pid counts as foreign and is returned.
        if (pid && static_cast<pid_t>(*pid) == ownPid_) {
            return std::nullopt;
        }
        return WindowElement{candidate->window};
    }
    return std::nullopt;
}

}  // namespace vormelo::x11
