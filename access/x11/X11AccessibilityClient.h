#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>

#include "access/AccessibilityClient.h"
#include "access/x11/X11Connection.h"
#include "access/x11/X11DesktopEntries.h"
#include "access/x11/X11WindowReads.h"

namespace vormelo::x11 {

// Window access on an X11 desktop through the window manager's EWMH and ICCCM conventions.
//
// Applications are the processes owning the windows of _NET_CLIENT_LIST: _NET_WM_PID, else the
// X-Resource extension's client PID. A window with neither belongs to a pseudo-application per X
// client (connection): pid = minus the client's index, so it never names a real process; its
// bundle identifier comes from WM_CLASS like any other, and it has no launch date.
//
// Safe to call from the worker and the main thread at once: the connection is xcb's (thread-safe)
// and the only mutable state, the desktop-entry index, has its own lock.
class X11AccessibilityClient : public AccessibilityClient {
public:
    // Deadline for each reply during a scan.
    static constexpr std::chrono::milliseconds scanReplyDeadline{180};
    // Deadline of the full-screen probe of the active window.
    static constexpr std::chrono::milliseconds fullScreenProbeDeadline{200};
    // Deadline of single reads and writes outside a scan.
    static constexpr std::chrono::milliseconds operationDeadline{500};
    // How long a write waits for the window manager to carry it out before it reports.
    static constexpr std::chrono::milliseconds settleDeadline{250};

    // Connects to `display` (nullptr: $DISPLAY). Without a display the client exists but is not
    // trusted, and every operation fails with apiDisabled.
    explicit X11AccessibilityClient(const char* display = nullptr);
    explicit X11AccessibilityClient(std::shared_ptr<X11Connection> connection);

    bool isTrusted() override;
    ScanResult scan(const std::vector<WindowSnapshot>& known) override;
    std::optional<bool> minimizedState(WindowElement element) override;
    std::optional<bool> fullScreenState(WindowElement element) override;
    std::optional<bool> frontmostFullScreenState() override;
    std::optional<Rect> frame(WindowElement element) override;
    AXError move(WindowElement element, const Rect& rect) override;
    AXError activate(const WindowSnapshot& window) override;
    std::optional<WindowElement> windowAt(Point point) override;
    AXError setMinimized(WindowElement element, bool minimized) override;
    AXError leaveFullScreen(WindowElement element) override;
    bool isMovable(WindowElement element) override;

    const X11Connection& connection() const { return *connection_; }

private:
    std::optional<WindowFacts> readWindow(xcb_window_t window, std::chrono::milliseconds deadline);
    // The window exists: nothing, or the code to report (gone, late, connection lost).
    std::optional<AXError> checkWindow(xcb_window_t window);
    std::optional<std::vector<std::uint32_t>> supportedHints(Clock::time_point deadline);
    // _NET_SUPPORTED when window access works (empty when the server is too slow to tell);
    // nothing when it does not.
    std::optional<std::vector<std::uint32_t>> trustedHints();
    // Asks the window manager to bring a minimised window back.
    RawReply requestRestore(xcb_window_t window);
    RawReply requestActivation(xcb_window_t window);
    // Asks the window manager to put the outer frame on `target`, given the decorations.
    RawReply requestOuterFrame(xcb_window_t window, const Rect& target, const FrameExtents& extents,
                               bool moveResizeMessage);
    // Waits until `condition` holds for the window's facts, up to the settle deadline.
    template <typename Condition>
    bool settle(xcb_window_t window, Condition condition);

    std::shared_ptr<X11Connection> connection_;
    pid_t ownPid_;
    DesktopEntryIndex desktopEntries_;
};

}  // namespace vormelo::x11
