#pragma once

#include <memory>

#include "access/DesktopSpaceTransition.h"
#include "access/x11/X11ServerTime.h"
#include "access/x11/X11WindowEventsSupport.h"

namespace vormelo {

// The anchor of the desktop space transition on X11: a 1 x 1, undecorated, almost transparent
// (`_NET_WM_WINDOW_OPACITY` 0.01, visible as such only under a compositor) but managed window of
// this program, kept out of task bars and pagers. It is plain xcb on a connection of its own
// rather than a Qt window: it needs exact control of the hints that make a window manager manage,
// place and focus it, it works without a GUI application object (so its tests run on a bare
// event loop), and it never paints.
class X11AnchorWindow : public SpaceAnchor {
public:
    // Creates the (unmapped) window; nothing when the display cannot be reached or refuses it.
    static std::unique_ptr<X11AnchorWindow> create(const char* displayName);
    ~X11AnchorWindow() override;

    xcb_window_t window() const { return window_; }

    void moveTo(Point origin) override;
    void orderFront() override;
    void orderOut() override;
    AXError activateApplication() override;
    bool isOnActiveSpace() override;

private:
    struct Atoms {
        xcb_atom_t activeWindow = 0;
        xcb_atom_t currentDesktop = 0;
        xcb_atom_t wmDesktop = 0;
    };

    X11AnchorWindow(x11::XcbConnection connection, xcb_window_t window, Atoms atoms,
                    const char* displayName);

    x11::XcbConnection connection_;
    xcb_window_t window_ = 0;
    Atoms atoms_;
    bool mapped_ = false;
    x11::X11ServerTime serverTime_;
};

}  // namespace vormelo
