#pragma once

// Which windows of the root's _NET_CLIENT_LIST are the window manager's clients. Any X client may
// write that property, so its contents are checked before anything is read or watched: repeats,
// None and the root window are dropped, the list is cut at a length no desktop reaches, and each
// remaining window is checked cheaply (two pipelined round trips for the whole list) before the
// full per-window reads.

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "access/x11/X11PropertyDecoders.h"
#include "access/x11/X11Reply.h"

namespace vormelo::x11 {

// Most windows of one client list that are looked at. Far more than any desktop holds; a longer
// list is not a window manager's, and the work of a scan must not grow with it.
inline constexpr std::size_t mostListedClients = 4096;

// The windows of `listed` in the order of their first appearance, without None and `root`, at
// most `limit` of them.
std::vector<xcb_window_t> distinctClients(const std::vector<std::uint32_t>& listed,
                                          xcb_window_t root, std::size_t limit = mostListedClients);

// What the check of one listed window found.
struct ClientTraits {
    bool exists = false;
    bool overrideRedirect = false;
    bool mapped = false;               // map state other than Unmapped
    xcb_window_t parent = XCB_NONE;    // from QueryTree
    std::optional<WmState> wmState{};  // ICCCM WM_STATE, when set
    bool hasClass = false;             // WM_CLASS is set
};

// A window the window manager manages. It exists, is not override-redirect (the window manager
// never sees those), and either carries WM_STATE Normal or Iconic, which ICCCM window managers
// write on every client they manage, or, for window managers that do not write WM_STATE, is a
// client's top-level window (it has WM_CLASS, which ICCCM asks of every top-level window and
// frames, decorations and widgets' sub-windows lack) that the window manager reparented into a
// frame or that is mapped on the root.
bool isManagedClient(const ClientTraits& traits, xcb_window_t root);

enum class ClientCheck {
    managed,
    unmanaged,  // gone, override-redirect, or not a managed client
    unknown,    // the server did not answer in time
};

// Checks `windows` (distinct, none the root): the attributes of every window, then the parent,
// WM_STATE and WM_CLASS of those that exist and are not override-redirect; every request of a
// round trip is sent before its first reply is read. One answer per window, in order.
std::vector<ClientCheck> checkClients(xcb_connection_t* connection, xcb_window_t root,
                                      xcb_atom_t wmStateAtom,
                                      const std::vector<xcb_window_t>& windows,
                                      ReplyCollector& collector);

}  // namespace vormelo::x11
