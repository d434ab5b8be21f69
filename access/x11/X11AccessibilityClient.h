#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "access/AccessibilityClient.h"
#include "access/x11/X11Connection.h"
#include "access/x11/X11DesktopEntries.h"
#include "access/x11/X11QuietScan.h"
#include "access/x11/X11ScanCache.h"
#include "access/x11/X11ServerTime.h"
#include "access/x11/X11WaitLimit.h"
#include "access/x11/X11WindowManagerExperience.h"
#include "access/x11/X11WindowReads.h"
#include "access/x11/X11WindowWatch.h"

namespace vormelo::x11 {

// Window access on an X11 desktop through the window manager's EWMH and ICCCM conventions.
//
// Applications are the processes owning the windows of _NET_CLIENT_LIST: _NET_WM_PID, else the
// X-Resource extension's client PID. A window with neither belongs to a pseudo-application per X
// client (connection): pid = minus the client's index, so it never names a real process; its
// bundle identifier comes from WM_CLASS like any other, and it has no launch date.
//
// Safe to call from the worker and the main thread at once: the connection is xcb's (thread-safe),
// the desktop-entry index and what the window manager has shown have their own locks, and scans,
// which keep what they read for the next one (X11ScanCache), run one at a time.
class X11AccessibilityClient : public AccessibilityClient {
public:
    // Deadline for each reply during a scan.
    static constexpr std::chrono::milliseconds scanReplyDeadline{180};
    // Deadline of the full-screen probe of the active window.
    static constexpr std::chrono::milliseconds fullScreenProbeDeadline{200};
    // Deadline of single reads and writes outside a scan.
    static constexpr std::chrono::milliseconds operationDeadline{500};
    // How long a write waits for the window manager to carry it out before it reports.
    // A window manager still making progress with a large group gets it again, up to this
    // many times in all.
    static constexpr std::chrono::milliseconds settleDeadline{250};
    static constexpr int settleProgressLimit = 8;
    // How long a request whose outcome then holds for the session waits: the first minimise of
    // windows that do not list minimising, the first move (X11WindowManagerExperience).
    static constexpr std::chrono::milliseconds trialDeadline{2000};
    // How long a window manager that carried out no move has to answer a plain configure
    // request before it is taken as stalled rather than laying out windows itself.
    static constexpr std::chrono::milliseconds probeDeadline{1000};
    // How long the first minimise through _NET_WM_STATE_HIDDEN must have waited, at least, for a
    // window manager that did nothing with it to count as refusing it. Window managers that
    // carry it out do so at once; the trial may only have what the ICCCM trial left of the
    // budget.
    static constexpr std::chrono::milliseconds shortestHiddenStateTrial{600};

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
    std::optional<ArgbImage> windowIcon(WindowElement element, int size) override;
    AXError setMinimized(WindowElement element, bool minimized) override;
    AXError leaveFullScreen(WindowElement element) override;
    bool isMovable(WindowElement element) override;
    std::vector<WindowState> windowStates(const std::vector<WindowElement>& elements) override;
    std::vector<std::optional<Rect>> frames(const std::vector<WindowElement>& elements) override;
    std::vector<std::optional<Size>> minimumSizes(
        const std::vector<WindowElement>& elements) override;
    std::vector<MinimizedChangeResult> setMinimizedEach(
        const std::vector<MinimizedChange>& changes) override;
    std::vector<AXError> moveGroup(const std::vector<FramePlacement>& placements) override;
    std::vector<AXError> clearHiddenMarks(const std::vector<WindowElement>& elements) override;
    void limitWaits(std::optional<std::chrono::milliseconds> budget) override;
    void interruptWaits() override;
    void resumeWaits() override;
    bool waitsInterrupted() const override;
    void cancelMinimizes(const std::vector<WindowElement>& elements) override;
    void displaysChanged() override { experience_.displaysChanged(); }
    std::vector<bool> withdrawMinimizes(const std::vector<WindowElement>& elements) override;

    const X11Connection& connection() const { return *connection_; }
    // The window the window manager has active (EWMH _NET_ACTIVE_WINDOW); nothing when none.
    std::optional<WindowElement> activeWindow();
    // How long a write (or a group of writes) waits for the window manager; settleDeadline
    // unless changed (tests that hold the window manager still lengthen it). Set it before the
    // client is shared between threads.
    void setSettleDeadline(std::chrono::milliseconds deadline) { settleDeadline_ = deadline; }
    // Scans read again only the windows with news since the last scan (the default), or every
    // window in full every time (`false`).
    void setIncrementalScan(bool incremental);
    // How often an incremental scan reads every window in full all the same
    // (X11ScanCache::fullReadInterval unless changed); nothing: never.
    void setFullReadInterval(std::optional<std::chrono::milliseconds> interval);

private:
    std::optional<WindowFacts> readWindow(xcb_window_t window, std::chrono::milliseconds deadline);
    // An application's launch date (from /proc) and its name and identifier (from its windows'
    // facts and the desktop entries), which can change with no event on any window.
    void describeApplication(ScanApplication& application,
                             const std::vector<const WindowFacts*>& owned);
    // The window exists: nothing, or the code to report (gone, late, connection lost).
    std::optional<AXError> checkWindow(xcb_window_t window);
    std::optional<std::vector<std::uint32_t>> supportedHints(Clock::time_point deadline);
    // _NET_SUPPORTED when window access works (empty when the server is too slow to tell);
    // nothing when it does not.
    std::optional<std::vector<std::uint32_t>> trustedHints();
    // The root's properties every window's read depends on, asked for before the windows' own.
    struct DesktopRequests {
        PendingReply current;  // _NET_CURRENT_DESKTOP
        PendingReply count;    // _NET_NUMBER_OF_DESKTOPS
    };
    DesktopRequests requestDesktops();
    // What every window's read takes from the window manager.
    WindowManagerFacts windowManagerFacts(ReplyCollector& collector, DesktopRequests& desktops);
    // What a read of several windows asks for: state and frame (WindowRequests::sendStates), or
    // only the states without the frame: minimised, full screen, maximised
    // (WindowRequests::sendMinimizedState).
    enum class ReadScope { states, minimizedState };
    // The facts of several windows, every request sent before the first reply is read. One entry
    // per window, in order; a window that could not be read has `invalid` or `late` set.
    std::vector<WindowFacts> readWindows(const std::vector<xcb_window_t>& windows,
                                         ReadScope scope = ReadScope::states);
    // The code for a window whose facts could not be read: gone, late, or the connection lost.
    AXError readFailure(const WindowFacts& facts) const;
    // Waits until `condition(index, facts)` holds for every window, reading the windows still
    // waiting together when each has news from `watch`: up to the settle deadline, which starts
    // again with news of a window still waited for or a read that finds more windows done (a
    // window manager working through a large group is slow, not stuck), and at most
    // settleProgressLimit times the deadline in all.
    // The watch covers the windows and started before the requests they wait for, and the
    // condition did not hold when it started: the first news comes from the window manager.
    // One answer per window: success once it held, cannotComplete when the time ran out (or the
    // waits were limited or interrupted, X11WaitLimit), or the code of a window that could no
    // longer be read. `scope`: what the condition needs to read. `trial`: the wait of a trial
    // (X11WindowManagerExperience), up to the trial deadline and past the waits' budget, which
    // it would otherwise cut short for good. `announcedReached(index, frame)`, when given, also
    // counts a window whose outer frame, as the window manager announced it, holds. `length`,
    // when given, replaces the settle deadline of a wait that is not a trial (the budget still
    // cuts it short).
    template <typename Condition>
    std::vector<AXError> settleGroup(
        X11WindowWatch& watch, const std::vector<xcb_window_t>& windows, Condition condition,
        ReadScope scope = ReadScope::states, bool trial = false,
        const std::function<bool(std::size_t, const Rect&)>& announcedReached = {},
        std::optional<std::chrono::milliseconds> length = {});
    // Learns from the first minimise of windows that do not list minimising (`tried`, indices
    // into `windows` and `answers`): carried out when any of them was minimised; refused when the
    // wait ran in full (`waitedInFull`) and none was, nor even made Iconic, and then their
    // answers become attributeUnsupported.
    void learnFromMinimizeTrial(const std::vector<xcb_window_t>& windows,
                                const std::vector<std::size_t>& tried,
                                std::vector<MinimizedChangeResult>& answers, bool waitedInFull,
                                X11WindowManagerExperience::Trial trial);
    // Minimises the windows at `indices` through EWMH _NET_WM_STATE_HIDDEN and waits for them
    // (a trial, hiddenStateMinimize, when this window manager has not shown yet what it does with
    // it); sets their answers as setMinimizedEach gives them.
    void hideThroughHiddenState(const std::vector<xcb_window_t>& windows,
                                const std::vector<std::size_t>& indices,
                                std::vector<MinimizedChangeResult>& answers);
    // What a window manager that carried out none of a first group of moves did with one more,
    // plain configure request: moved the window, answered without moving it (it lays out
    // windows itself), or nothing (stalled).
    enum class PlacementProbe { carriedOut, ignored, unanswered };
    // Learns from a group of moves begun while the displays were as `displays` counts them:
    // carried out when any window judged by came near its place (`anyPlaced`); otherwise, when
    // every such window was waited for in full and is still there (`waitedInFull`), `probe`
    // decides whether the windows that stayed (`refused`) are evidence that the window manager
    // places windows itself. True once the evidence makes the verdict.
    bool learnFromPlacement(bool anyPlaced, bool waitedInFull,
                            const std::function<PlacementProbe()>& probe,
                            const std::vector<xcb_window_t>& refused, std::uint64_t displays);
    // Asks the window manager to bring a minimised window back; `mapped`: the window is still
    // mapped (its map state read before); `hiddenStateWay`: it was hidden through
    // _NET_WM_STATE_HIDDEN. The cookie tells whether the server took it.
    xcb_void_cookie_t postRestore(xcb_window_t window, bool mapped, bool hiddenStateWay);
    // Leaves this program's hidden mark, `mark`, on `window`; the cookie tells whether the server
    // took it.
    xcb_void_cookie_t postHiddenMark(xcb_window_t window, const Identifier& mark);
    // The time an activation carries: the server's time now (X11ServerTime).
    xcb_timestamp_t activationTime();
    // EWMH _NET_ACTIVE_WINDOW for `window` with `time`; the cookie tells whether the server took
    // it.
    xcb_void_cookie_t postActivation(xcb_window_t window, xcb_timestamp_t time);
    // Whether the window manager has handled every request this program sent it before, told
    // within `deadline`: a configure request for an unmapped window of our own, which window
    // managers pass on to the server (ICCCM 4.1.5) after what came before it. False when no
    // answer came in time (a stopped window manager).
    bool windowManagerRoundTrip(std::chrono::milliseconds deadline);
    // Sends the request that puts the outer frame on `target`, given the decorations; the
    // cookie tells whether the server took it.
    xcb_void_cookie_t postOuterFrame(xcb_window_t window, const Rect& target,
                                     const FrameExtents& extents, bool moveResizeMessage);

    std::shared_ptr<X11Connection> connection_;
    std::mutex scanMutex_;
    X11ScanCache scanCache_;
    X11QuietScan quietScan_;
    std::chrono::milliseconds settleDeadline_ = settleDeadline;
    X11WaitLimit waits_;
    pid_t ownPid_;
    DesktopEntryIndex desktopEntries_;
    X11WindowManagerExperience experience_;
    X11ServerTime serverTime_;
};

}  // namespace vormelo::x11
