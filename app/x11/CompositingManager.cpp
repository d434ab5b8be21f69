/*
 * Opens its own connection for the one question, finds the number of that connection's root
 * screen, interns the selection atom for it and asks the server who owns it. A step that fails
 * gives nothing, so false means only that the server answered and no owner was set.
 */
#include "app/x11/CompositingManager.h"

#include <xcb/xcb.h>

#include "access/x11/X11WindowEventsSupport.h"

namespace vormelo {

using x11::XcbReply;

std::optional<bool> compositingManagerRunning(const std::string& display) {
    auto connection = x11::XcbConnection::open(display.empty() ? nullptr : display.c_str());
    if (!connection)
        return std::nullopt;
    xcb_connection_t* c = connection->get();
    // The screen number names the selection; the connection knows only its root window.
    int screenNumber = 0;
    // Counts the screens passed before the root matches: a root on the second screen stops at 1
    // and gives _NET_WM_CM_S1.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0;
         xcb_screen_next(&it), ++screenNumber) {
        if (it.data->root == connection->root())
            break;
    }
    const auto atoms = x11::internAtoms(c, {"_NET_WM_CM_S" + std::to_string(screenNumber)});
    if (!atoms)
        return std::nullopt;
    xcb_generic_error_t* rawError = nullptr;
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms->front()), &rawError));
    XcbReply<xcb_generic_error_t> error(rawError);
    if (!owner || error)
        return std::nullopt;
    return owner->owner != XCB_NONE;
}

}  // namespace vormelo
