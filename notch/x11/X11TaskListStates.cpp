/*
 * Merges two atoms into a window's state list by reading the property, adding what is absent and
 * replacing the whole. A failing step returns its error text at once, so nothing is written unless
 * the atoms and the old list were obtained.
 */
#include "notch/x11/X11TaskListStates.h"

#include <algorithm>
#include <vector>

#include "access/x11/X11WindowEventsSupport.h"

namespace vormelo::x11 {

std::optional<std::string> addSkipTaskListStates(xcb_connection_t* connection,
                                                 xcb_window_t window) {
    if (connection == nullptr || xcb_connection_has_error(connection) != 0)
        return "no connection to the X display";
    const auto atoms = internAtoms(
        connection, {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    if (!atoms)
        return "the window state atoms could not be interned";
    const xcb_atom_t state = (*atoms)[0];

    xcb_generic_error_t* rawError = nullptr;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 64),
        &rawError));
    XcbReply<xcb_generic_error_t> error(rawError);
    // On a lost connection both pointers can be null; the text then reports error 0.
    if (error || !reply) {
        return "reading _NET_WM_STATE failed with X error " +
               std::to_string(error ? error->error_code : 0);
    }
    std::vector<xcb_atom_t> states;
    // An absent property comes back with type None and leaves the list empty, so the write below
    // creates it.
    if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* listed = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes: 12 bytes are three atoms.
        states.assign(listed, listed + xcb_get_property_value_length(reply.get()) / 4);
    }
    for (const xcb_atom_t wanted : {(*atoms)[1], (*atoms)[2]}) {
        if (std::find(states.begin(), states.end(), wanted) == states.end())
            states.push_back(wanted);
    }
    // The checked form ties a server error to this request instead of the event queue.
    const std::uint8_t code = errorCodeOf(
        connection,
        xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM,
                                    32, static_cast<std::uint32_t>(states.size()), states.data()));
    if (code != 0)
        return "writing _NET_WM_STATE failed with X error " + std::to_string(code);
    return std::nullopt;
}

}  // namespace vormelo::x11
