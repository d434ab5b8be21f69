#pragma once

#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "access/x11/X11Reply.h"

namespace vormelo::x11 {

// The atoms window access uses, interned once per connection.
struct X11Atoms {
    xcb_atom_t utf8String = 0;
    xcb_atom_t compoundText = 0;
    xcb_atom_t wmState = 0;
    xcb_atom_t wmChangeState = 0;
    xcb_atom_t netSupported = 0;
    xcb_atom_t netSupportingWmCheck = 0;
    xcb_atom_t netClientList = 0;
    xcb_atom_t netClientListStacking = 0;
    xcb_atom_t netActiveWindow = 0;
    xcb_atom_t netCurrentDesktop = 0;
    xcb_atom_t netNumberOfDesktops = 0;
    xcb_atom_t netWmDesktop = 0;
    xcb_atom_t netMoveResizeWindow = 0;
    xcb_atom_t netRestackWindow = 0;
    xcb_atom_t netWmName = 0;
    xcb_atom_t netWmPid = 0;
    xcb_atom_t netWmState = 0;
    xcb_atom_t netWmStateHidden = 0;
    xcb_atom_t netWmStateSkipTaskbar = 0;
    xcb_atom_t netWmStateFullscreen = 0;
    xcb_atom_t netWmStateMaximizedVert = 0;
    xcb_atom_t netWmStateMaximizedHorz = 0;
    xcb_atom_t netWmWindowType = 0;
    xcb_atom_t netWmWindowTypeNormal = 0;
    xcb_atom_t netWmAllowedActions = 0;
    xcb_atom_t netWmActionMove = 0;
    xcb_atom_t netWmActionResize = 0;
    xcb_atom_t netWmActionMinimize = 0;
    xcb_atom_t netFrameExtents = 0;
    xcb_atom_t netWmIcon = 0;
    xcb_atom_t gtkApplicationId = 0;
    xcb_atom_t kdeNetWmDesktopFile = 0;
    xcb_atom_t vormeloHidden = 0;  // this program's mark on the windows it hid
};

// One xcb connection shared by the worker thread and the main thread (xcb itself is thread-safe;
// everything here is fixed after `open`). A connection that failed or broke stays an object that
// reports itself not alive, so callers need no special case.
class X11Connection {
public:
    // `display` nullptr means $DISPLAY.
    static std::shared_ptr<X11Connection> open(const char* display = nullptr);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* raw() const { return connection_; }
    bool alive() const { return connection_ != nullptr && !xcb_connection_has_error(connection_); }
    xcb_window_t root() const { return root_; }
    const X11Atoms& atoms() const { return atoms_; }
    // The display this connection was opened to, for connections of their own to the same server.
    const std::string& displayName() const { return displayName_; }
    // This machine's name, as clients write it into WM_CLIENT_MACHINE.
    const std::string& hostName() const { return hostName_; }
    // X-Resource 1.2 (QueryClientIds) is available.
    bool hasClientIds() const { return hasClientIds_; }
    // The X client (connection) that created a resource, as a small number; 0 for the server's
    // own resources.
    std::uint32_t clientIndex(xcb_window_t window) const;

    PendingReply getProperty(xcb_window_t window, xcb_atom_t property, std::uint32_t words) const;
    // EWMH client message to the root window on behalf of `window`, as the conventions require
    // (SubstructureRedirect | SubstructureNotify). Waits until the server has taken it.
    RawReply sendRootMessage(xcb_window_t window, xcb_atom_t type,
                             const std::array<std::uint32_t, 5>& data,
                             Clock::time_point deadline) const;
    // The same message without waiting: check the cookie (checkRequests) to learn its fate.
    xcb_void_cookie_t postRootMessage(xcb_window_t window, xcb_atom_t type,
                                      const std::array<std::uint32_t, 5>& data) const;

private:
    X11Connection() = default;

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::uint32_t resourceMask_ = 0;
    bool hasClientIds_ = false;
    std::string hostName_;
    std::string displayName_;
    X11Atoms atoms_;
};

}  // namespace vormelo::x11
