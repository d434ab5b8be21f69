#pragma once

// The real-desktop test harness: a private X server with a real window manager per test binary.
//
//   DesktopSession::start()      starts `Xvfb :N -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp
//                                -noreset` on a display N that no server answers on (checked
//                                again through the connection's peer PID; both servers end
//                                with this process, even when it crashes: call it from the
//                                main thread) and `openbox --sm-disable` (reading no user
//                                configuration; or `jwm` with a minimal private configuration),
//                                waits until the window manager announces itself through
//                                _NET_SUPPORTING_WM_CHECK, and points DISPLAY, HOME and XDG_*
//                                of this process at the private server and temporary folders
//                                (XDG_RUNTIME_DIR has mode 0700; XDG_DATA_DIRS is a private,
//                                empty folder so that only desktop entries written by a test are
//                                found). Destroying the session ends both servers by PID and
//                                removes the folders.
//   session.connection()/root()  the session's own xcb connection, for checks by the tests.
//   session.clientList()         the window manager's _NET_CLIENT_LIST, in mapping order.
//   session.waitForClient(w)     waits until w is managed (in _NET_CLIENT_LIST); waitForClientGone.
//   session.waitForNewClient(before)  the first managed window not in `before`.
//   session.outerFrame(w)        w's frame with decorations, read independently of the code
//                                under test (client geometry translated to the root, plus
//                                _NET_FRAME_EXTENTS).
//   session.activeWindow(), property32(w, name), atom(name), sync()
//   session.windowManagerRoundTrip()  waits until the window manager has handled everything
//                                sent to it before (it answers a request from its event loop).
//   session.run({"xprop", ...})  runs an X tool against the private display.
//   session.spawn({"xterm"})     starts a client (xterm, xlogo) that ends with the object.
//   session.dataHome()           XDG_DATA_HOME, for desktop entries written by tests.
//
//   TestClient (TestClient.h)    our own X client with chosen titles, classes, types, hints and
//                                broken property values.
//   waitUntil(condition, deadline)  (WaitFor.h) polls a condition; tests never sleep.
//   DesktopEnvironment / DesktopTest (DesktopEnvironment.h)  one session per gtest binary;
//                                tests skip with the reason when no session could be started.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/WaitFor.h"

namespace vormelo::desktop {

using namespace std::chrono_literals;

struct OuterFrame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const OuterFrame&) const = default;
};

class DesktopSession;

// The window manager of a session: openbox for almost every test; JWM where a test is about what
// a different window manager does (it keeps _NET_WM_STATE_HIDDEN on restored windows, and
// activates what it restores). `openboxStill`: openbox without its minimise and restore
// animation, for benchmarks that measure how a switch grows with the number of windows apart from
// the window manager's own drawing. i3 and bspwm: tiling window managers that refuse the ICCCM
// iconify request; bspwm hides windows through _NET_WM_STATE_HIDDEN instead, i3 not at all.
enum class WindowManagerKind { openbox, openboxStill, jwm, i3, bspwm };

struct DesktopStart {
    std::unique_ptr<DesktopSession> session;  // null when the desktop could not be started
    std::string failure;                      // why, when it could not
};

class DesktopSession {
public:
    static DesktopStart start(WindowManagerKind windowManager = WindowManagerKind::openbox);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    const std::string& display() const { return display_; }
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }
    const std::string& folder() const { return folder_; }
    std::string dataHome() const { return folder_ + "/data"; }
    pid_t xServerPid() const { return server_ ? server_->pid() : -1; }
    pid_t windowManagerPid() const { return windowManager_ ? windowManager_->pid() : -1; }

    xcb_atom_t atom(const std::string& name) const;
    // A 32-bit property as a list of values; nothing when absent or not of format 32.
    std::optional<std::vector<std::uint32_t>> property32(xcb_window_t window,
                                                         const std::string& name) const;
    // The window has the property, of any type and format.
    bool hasProperty(xcb_window_t window, const std::string& name) const;
    std::vector<xcb_window_t> clientList() const;
    std::optional<xcb_window_t> activeWindow() const;
    std::optional<OuterFrame> outerFrame(xcb_window_t window) const;
    // A round trip: every request sent before has been handled by the server.
    void sync() const;
    // A round trip through the window manager: once it returns true, the window manager has
    // finished starting and handled every event queued for it before the call (a request it
    // answers only from its event loop: _NET_REQUEST_FRAME_EXTENTS for a window of our own).
    bool windowManagerRoundTrip(std::chrono::milliseconds deadline = defaultWait) const;

    bool waitForClient(xcb_window_t window, std::chrono::milliseconds deadline = defaultWait) const;
    bool waitForClientGone(xcb_window_t window,
                           std::chrono::milliseconds deadline = defaultWait) const;
    std::optional<xcb_window_t> waitForNewClient(
        const std::vector<xcb_window_t>& before,
        std::chrono::milliseconds deadline = defaultWait) const;

    std::optional<CommandResult> run(const std::vector<std::string>& argv) const;
    std::optional<ChildProcess> spawn(const std::vector<std::string>& argv) const;

private:
    DesktopSession() = default;
    // Starts Xvfb on a free display and connects to it; false when no display could be had.
    bool startServer();

    std::string folder_;
    std::string display_;
    std::optional<ChildProcess> server_;
    std::optional<ChildProcess> windowManager_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

}  // namespace vormelo::desktop
