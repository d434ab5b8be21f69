#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "access/AXError.h"
#include "access/ArgbImage.h"
#include "access/WindowSnapshot.h"
#include "core/Geometry.h"
#include "core/Identifier.h"

namespace vormelo {

// The minimised and full-screen state of one window, read together; nothing where the answer
// could not be read.
struct WindowState {
    std::optional<bool> minimized;
    std::optional<bool> fullScreen;
    bool operator==(const WindowState&) const = default;
};

// One window and the outer frame it should get.
struct FramePlacement {
    WindowElement element;
    Rect frame;
    bool operator==(const FramePlacement&) const = default;
};

// One window and the minimised state it should get. With `mark`, a minimise first leaves this
// program's hidden mark (the identifier) on the window, before the request goes out, so that a
// window hidden by a request that was sent is recognised as ours even if this program dies at
// once; a restore takes the mark away once it has brought the window back (a window that was not
// minimised keeps it: a minimise may still be on its way to it).
struct MinimizedChange {
    WindowElement element;
    bool minimized = false;
    std::optional<Identifier> mark{};
    bool operator==(const MinimizedChange&) const = default;
};

// What one change of a group found and did: the window's minimised state read just before (nothing
// when it could not be read; then nothing was written), the answer of the write (success without
// a write when the window already was as asked), and whether a request went out and was taken: a
// window manager may still carry out a request whose wait ended with no answer in time.
struct MinimizedChangeResult {
    std::optional<bool> before;
    AXError error = AXError::success;
    bool requested = false;
    bool operator==(const MinimizedChangeResult&) const = default;
};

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
    // The icon the window publishes (EWMH _NET_WM_ICON), the image of it best suited to drawing
    // at `size` pixels; nothing when it has none that can be read. Read anew on every call.
    // Clients that cannot read icons keep this default: no window has one.
    virtual std::optional<ArgbImage> windowIcon(WindowElement element, int size);

    // The direct writes of arrangement, switching and recovery.
    virtual AXError setMinimized(WindowElement element, bool minimized) = 0;
    virtual AXError leaveFullScreen(WindowElement element) = 0;
    // Both position and size can be set now (a failed probe counts as no).
    virtual bool isMovable(WindowElement element) = 0;

    // Group operations: one answer per element, in the order given, each the answer the single
    // operation gives for that window. An implementation sends the requests of the whole group
    // before it waits for any of them and waits once for the group (never longer than a single
    // operation would), so that a batch costs about one wait instead of one per window. The
    // defaults handle one window after the other.
    virtual std::vector<WindowState> windowStates(const std::vector<WindowElement>& elements);
    virtual std::vector<std::optional<Rect>> frames(const std::vector<WindowElement>& elements);
    // The smallest frame each window asks for: its own minimum size (none is 0 × 0) with the
    // decorations; nullopt where it could not be read (the default reads nothing).
    virtual std::vector<std::optional<Size>> minimumSizes(
        const std::vector<WindowElement>& elements);
    // Minimises some windows and restores others: one read of every window, then every write
    // sent before any is awaited. setMinimizedGroup gives the errors alone (a window that could
    // not be read gets the read's error). A minimise the window manager will not carry out for
    // the window at all gives attributeUnsupported; moveGroup gives it when the window manager
    // places windows itself (a tiling one).
    virtual std::vector<MinimizedChangeResult> setMinimizedEach(
        const std::vector<MinimizedChange>& changes);
    std::vector<AXError> setMinimizedGroup(const std::vector<WindowElement>& elements,
                                           bool minimized);
    virtual std::vector<AXError> moveGroup(const std::vector<FramePlacement>& placements);
    // Takes this program's hidden mark off windows it no longer holds hidden. Clients without
    // marks have nothing to take off.
    virtual std::vector<AXError> clearHiddenMarks(const std::vector<WindowElement>& elements);

    // Bounds the waits for the window manager: every wait ends within `budget` from now at the
    // latest (a batch's waits as a whole); nothing lifts the bound. Called on the thread that
    // waits.
    virtual void limitWaits(std::optional<std::chrono::milliseconds> budget);
    // Ends the wait in progress at once, and every later one until resumeWaits(), so that
    // quitting does not wait for a running batch or scan. Safe to call from any thread.
    virtual void interruptWaits();
    virtual void resumeWaits();
    virtual bool waitsInterrupted() const;
    // Undoes minimises that were asked for and not seen done (the waits were interrupted): the
    // window manager may still carry them out, so a request goes out that it handles after them
    // and that leaves a window already shown as it is. Nothing is waited for.
    virtual void cancelMinimizes(const std::vector<WindowElement>& elements);
    // The displays changed: what the window manager has shown about placing windows may not
    // hold on the new ones and is tried again. Safe to call from any thread.
    virtual void displaysChanged() {}
    // For windows of ours that are not minimised although a minimise of ours was asked for:
    // cancels that minimise as cancelMinimizes does, then tells for each whether it is settled as
    // shown, that is, the window manager has handled every request sent before and the window is
    // not minimised, so that no minimise of ours can reach it any more; such a window loses its
    // hidden mark. False where that cannot be told (a window manager that does not answer) or
    // the window is minimised after all. The default cancels and tells nothing.
    virtual std::vector<bool> withdrawMinimizes(const std::vector<WindowElement>& elements);
};

inline std::vector<AXError> AccessibilityClient::clearHiddenMarks(
    const std::vector<WindowElement>& elements) {
    return std::vector<AXError>(elements.size(), AXError::success);
}

inline void AccessibilityClient::limitWaits(std::optional<std::chrono::milliseconds>) {}
inline void AccessibilityClient::interruptWaits() {}
inline void AccessibilityClient::resumeWaits() {}
inline bool AccessibilityClient::waitsInterrupted() const {
    return false;
}
inline void AccessibilityClient::cancelMinimizes(const std::vector<WindowElement>& elements) {
    for (const auto element : elements)
        setMinimized(element, false);
}

inline std::vector<bool> AccessibilityClient::withdrawMinimizes(
    const std::vector<WindowElement>& elements) {
    cancelMinimizes(elements);
    return std::vector<bool>(elements.size(), false);
}

inline std::optional<ArgbImage> AccessibilityClient::windowIcon(WindowElement, int) {
    return std::nullopt;
}

inline std::vector<WindowState> AccessibilityClient::windowStates(
    const std::vector<WindowElement>& elements) {
    std::vector<WindowState> states;
    states.reserve(elements.size());
    for (const auto element : elements)
        states.push_back({minimizedState(element), fullScreenState(element)});
    return states;
}

inline std::vector<std::optional<Size>> AccessibilityClient::minimumSizes(
    const std::vector<WindowElement>& elements) {
    return std::vector<std::optional<Size>>(elements.size());
}

inline std::vector<std::optional<Rect>> AccessibilityClient::frames(
    const std::vector<WindowElement>& elements) {
    std::vector<std::optional<Rect>> result;
    result.reserve(elements.size());
    for (const auto element : elements)
        result.push_back(frame(element));
    return result;
}

inline std::vector<MinimizedChangeResult> AccessibilityClient::setMinimizedEach(
    const std::vector<MinimizedChange>& changes) {
    std::vector<MinimizedChangeResult> results;
    results.reserve(changes.size());
    for (const auto& change : changes) {
        const auto before = minimizedState(change.element);
        if (!before) {
            results.push_back({before, AXError::cannotComplete});
        } else if (*before == change.minimized) {
            results.push_back({before, AXError::success});
        } else {
            const auto error = setMinimized(change.element, change.minimized);
            results.push_back({before, error, error == AXError::success});
        }
    }
    return results;
}

inline std::vector<AXError> AccessibilityClient::setMinimizedGroup(
    const std::vector<WindowElement>& elements, bool minimized) {
    std::vector<MinimizedChange> changes;
    changes.reserve(elements.size());
    for (const auto element : elements)
        changes.push_back({element, minimized});
    std::vector<AXError> errors;
    for (const auto& result : setMinimizedEach(changes))
        errors.push_back(result.error);
    return errors;
}

inline std::vector<AXError> AccessibilityClient::moveGroup(
    const std::vector<FramePlacement>& placements) {
    std::vector<AXError> errors;
    errors.reserve(placements.size());
    for (const auto& placement : placements)
        errors.push_back(move(placement.element, placement.frame));
    return errors;
}

}  // namespace vormelo
