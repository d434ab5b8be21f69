#pragma once

// Reading everything window access needs to know about one window, in a form that lets a scan
// send the requests of all its windows before it reads the first reply.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "access/x11/X11Connection.h"
#include "access/x11/X11PropertyDecoders.h"
#include "core/Geometry.h"
#include "core/Identifier.h"

namespace vormelo::x11 {

// What one window's replies said. Optional fields are absent when the reply was late, failed, or
// held a value that does not decode.
struct WindowFacts {
    xcb_window_t window = 0;
    bool invalid = false;    // a request failed with BadWindow: the window is gone
    bool late = false;       // some reply did not come in time
    bool titleLate = false;  // the title's reply did not come in time

    std::optional<std::int32_t> pid;  // _NET_WM_PID, when the window is from this machine
    std::optional<WmState> wmState;
    std::optional<bool> minimized;   // see WindowRequests::collect
    std::optional<bool> fullScreen;  // _NET_WM_STATE_FULLSCREEN
    bool maximized = false;          // either _NET_WM_STATE_MAXIMIZED_*
    bool standard = true;            // no window type or _NET_WM_WINDOW_TYPE_NORMAL, not transient
    bool minimizable = true;         // _NET_WM_ALLOWED_ACTIONS, or what the window manager showed
    // The allowed actions leave out minimising, or are not published.
    bool minimizeUnlisted = false;
    bool resizable = true;  // the window manager allows it and the hints do not fix the size
    bool movable = true;
    std::optional<Rect> frame;  // outer frame, decorations included; no size threshold
    FrameExtents extents;       // zero when neither published nor measured
    // The window manager publishes no frame extents for the window: they are to be measured
    // (measureUnpublishedFrames) from the client's own area, in root coordinates.
    bool extentsUnpublished = false;
    std::optional<Rect> clientArea;
    std::optional<std::string> title;
    std::optional<Size> minimumSize;     // smallest client size plus the decorations
    std::optional<SizeHints> sizeHints;  // WM_NORMAL_HINTS, when it was read and is valid
    std::optional<bool> mapped;          // map state other than Unmapped (state reads only)
    std::optional<WmClass> wmClass;
    std::optional<std::string> applicationId;  // _GTK_APPLICATION_ID or _KDE_NET_WM_DESKTOP_FILE
    std::optional<Identifier> hiddenMark;      // _VORMELO_HIDDEN (full reads only)
};

// What reading a window takes from the window manager at large.
struct WindowManagerFacts {
    std::optional<std::uint32_t> currentDesktop;  // the root's _NET_CURRENT_DESKTOP
    std::optional<std::uint32_t> desktopCount;    // the root's _NET_NUMBER_OF_DESKTOPS
    // Windows whose allowed actions leave out minimising can be minimised all the same
    // (X11WindowManagerExperience).
    bool unlistedMinimizes = true;

    bool operator==(const WindowManagerFacts&) const = default;
};

// The requests for one window (18 of them, the 9 of sendStates or the 5 of
// sendMinimizedState), sent but not yet answered.
class WindowRequests {
public:
    enum Field : std::size_t {
        pid,
        wmState,
        netWmState,
        desktop,
        windowType,
        transientFor,
        allowedActions,
        frameExtents,
        normalHints,
        netWmName,
        wmName,
        wmClass,
        gtkApplicationId,
        kdeDesktopFile,
        clientMachine,
        hiddenMark,
        geometry,
        position,
        attributes,  // only in sendStates and sendMinimizedState
        fieldCount
    };

    // Sends every request for `window`.
    static WindowRequests send(const X11Connection& connection, xcb_window_t window);
    // Sends only what the state and the frame need (WM_STATE, _NET_WM_STATE, the allowed
    // actions, the frame extents, the size hints, the geometry, the map state): enough to tell
    // minimised, full screen, maximised, minimisable, the outer frame, the frame a move will give
    // and how to restore the window, for polls while the window manager acts.
    static WindowRequests sendStates(const X11Connection& connection, xcb_window_t window);
    // Sends only what minimising and restoring need (WM_STATE, _NET_WM_STATE, the allowed
    // actions, the map state): minimised, minimisable, and how to restore the window.
    static WindowRequests sendMinimizedState(const X11Connection& connection, xcb_window_t window);
    // Sends only the geometry and the position on the root: what a window's frame takes besides
    // its decorations, which change without any event on the client when the window manager
    // moves the frame around it.
    static WindowRequests sendFrame(const X11Connection& connection, xcb_window_t window);
    // Collects the replies (with the collector's deadlines) and decodes them.
    WindowFacts collect(const X11Connection& connection, ReplyCollector& collector,
                        const WindowManagerFacts& manager);
    // Collects the replies of sendFrame: `earlier`, a complete read of the window, with the
    // client area and the frame read now (gone or late like a full read would be).
    WindowFacts collectFrame(ReplyCollector& collector, WindowFacts earlier);

private:
    xcb_window_t window_ = 0;
    std::array<PendingReply, fieldCount> replies_;
};

// A property reply's bytes, for the decoders; type None when the reply holds none.
PropertyBytes propertyBytes(const RawReply& reply);
// The atoms of an ATOM-list property; an absent property is an empty list, a malformed one is
// nothing.
std::optional<std::vector<std::uint32_t>> atomList(const RawReply& reply);

}  // namespace vormelo::x11
