#pragma once

#include <optional>
#include <vector>

#include "access/AXError.h"
#include "access/WindowSnapshot.h"
#include "core/Geometry.h"

namespace vormelo {

// Every read and write of other applications' windows goes through this interface. All
// operations are synchronous and may block up to their deadline; scans and batches of writes run
// on the accessibility worker thread, single user-triggered calls on the main thread, so
// implementations must be safe to call from both.
class AccessibilityClient {
public:
    virtual ~AccessibilityClient() = default;

    // Window access works: connected to an X display whose window manager speaks EWMH.
    virtual bool isTrusted() = 0;

    // Reads every window of the running applications; `known` are the snapshots the caller
    // holds, used as fallbacks and as windows to re-read.
    virtual ScanResult scan(const std::vector<WindowSnapshot>& known) = 0;

    virtual std::optional<bool> minimizedState(WindowElement element) = 0;
    virtual std::optional<bool> fullScreenState(WindowElement element) = 0;
    // Whether the active window is in full screen; nothing when that cannot be told.
    virtual std::optional<bool> frontmostFullScreenState() = 0;
    // The outer frame, read live; no size threshold.
    virtual std::optional<Rect> frame(WindowElement element) = 0;
    // Makes the outer frame land on `rect`.
    virtual AXError move(WindowElement element, const Rect& rect) = 0;
    // Raises the window and makes it the active window.
    virtual AXError activate(const WindowSnapshot& window) = 0;
    // The topmost managed window under a screen point.
    virtual std::optional<WindowElement> windowAt(Point point) = 0;

    // The direct writes of arrangement, switching and recovery.
    virtual AXError setMinimized(WindowElement element, bool minimized) = 0;
    virtual AXError leaveFullScreen(WindowElement element) = 0;
    // Both position and size can be set now (a failed probe counts as no).
    virtual bool isMovable(WindowElement element) = 0;
};

}  // namespace vormelo
