#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "access/AccessibilityClient.h"

namespace vormelo {

// An in-memory window system behind the AccessibilityClient interface, for the tests of
// everything above window access. Applications, windows and displays are set up in code; the scan
// applies the same rules as the real one (application step, window step, previous-snapshot
// fallbacks, the 40 x 30 frame threshold, the standard-window and settable tests); failures are
// scripted per application, per window and per attribute; every write is recorded in order and
// applied to the model, so a later scan sees its effect.
//
//     FakeWindowSystem fake;
//     fake.addApplication({.pid = 100, .name = "Editor", .bundleID = "org.example.Editor"});
//     WindowElement w = fake.addWindow({.pid = 100, .title = "notes.txt"});
//     fake.failAttribute(w, FakeAttribute::title, AXError::cannotComplete);  // a late title
//     fake.refuse(FakeOperation::minimize, AXError::failure, w);
//     ScanResult result = fake.scan({});
//     EXPECT_EQ(fake.writes(), ...);
//
// Every member is safe to call from any thread (scans run on a worker thread); one lock guards the
// model and is never held while the scan hook runs.

// The attributes a scan reads from a window, in the order the window step asks for them, plus the
// two settable probes of a move. A failure scripted on one of them answers that read with its code.
enum class FakeAttribute {
    minimized,
    subrole,
    position,
    size,
    minimizedSettable,
    sizeSettable,
    positionSettable,
    title,
    document,
    minimumSize,
    fullScreen,
};

// The writes the window manager makes; each is recorded and can be refused.
enum class FakeOperation { minimize, restore, move, activate, leaveFullScreen };

struct FakeApplication {
    std::int32_t pid = 0;
    std::string name{};      // empty: scans report "Application"
    std::string bundleID{};  // empty: scans report "pid.<pid>"
    std::optional<Instant> launchDate = Instant{700'000'000};
    // Owns a normal window (X11) / has the regular activation policy (the origin platform).
    bool regular = true;
    bool terminated = false;
    // Every read of this application and of its windows answers "no answer in time".
    bool unresponsive = false;
    // Scripted answer to the read of the window list; success reads the list.
    AXError windowListError = AXError::success;
};

struct FakeWindow {
    // 0: the next free id is assigned by addWindow.
    WindowElement element{};
    std::int32_t pid = 0;
    std::string title{};
    std::string document{};
    // "AXStandardWindow" for an ordinary window; empty when the window has none.
    std::string subrole = "AXStandardWindow";
    Rect frame{100, 100, 800, 600};
    Size minimumSize{};
    bool minimized = false;
    bool fullScreen = false;
    bool minimizeSettable = true;
    bool sizeSettable = true;
    bool positionSettable = true;
    // Reported as not settable while the window is minimised (some applications do that).
    bool sizeFixedWhileMinimized = false;
    // Left out of the application's window list (still readable through its element).
    bool listed = true;
    // What windowIcon answers, whatever size is asked (no icon when absent).
    std::optional<ArgbImage> icon{};
    // The hidden mark the program left on the window (set and cleared by its writes).
    std::optional<Identifier> hiddenMark{};
    // Minimise requests are taken but carried out only by finishSlowMinimizes(), as by a window
    // manager that is busy or stopped: until then the group write answers "no answer in time".
    bool slowMinimize = false;
    bool minimizePending = false;
    // Minimise requests are taken and never carried out, as by a window manager that ignores
    // them (i3): the group write answers "no answer in time".
    bool ignoresMinimize = false;
    // Where a tiling window manager keeps the window, whatever a move asks.
    std::optional<Rect> tiledFrame{};
};

struct FakeDisplay {
    std::uint32_t id = 0;
    std::string name{};
    Rect frame{};
    Rect visibleFrame{};
};

// One recorded write with the code it returned.
struct FakeWrite {
    FakeOperation operation = FakeOperation::minimize;
    WindowElement element{};
    std::optional<Rect> rect{};  // the target of a move
    AXError result = AXError::success;
    bool operator==(const FakeWrite&) const = default;
};

class FakeWindowSystem : public AccessibilityClient {
public:
    FakeWindowSystem() = default;
    FakeWindowSystem(const FakeWindowSystem&) = delete;
    FakeWindowSystem& operator=(const FakeWindowSystem&) = delete;

    // --- Setting up ---------------------------------------------------------------------------

    // Adds or replaces the application with this pid.
    void addApplication(const FakeApplication& application);
    // Adds a window (its application is created with defaults when missing) on top of the
    // stacking order and returns its element.
    WindowElement addWindow(FakeWindow window);
    // The window is gone: it leaves its application, and every read or write of it answers
    // "element no longer valid".
    void removeWindow(WindowElement element);
    // The process ended: its windows are gone and it leaves the running applications.
    void terminateApplication(std::int32_t pid);
    // A new process got the same identifier: the old windows are gone and the application
    // starts again with a new launch date.
    void reuseProcessID(std::int32_t pid, std::optional<Instant> newLaunchDate);
    void addDisplay(const FakeDisplay& display);
    void removeDisplays();
    std::vector<FakeDisplay> displays() const;
    // The program's own process, never part of a scan.
    void setOwnPID(std::int32_t pid);
    void setTrusted(bool trusted);
    // Permission is withdrawn while the next scan runs (after its first check).
    void loseTrustDuringNextScan();

    // Edits the model as another application or the user would. The edit runs under the lock:
    // it must not call back into the fake.
    void updateWindow(WindowElement element, const std::function<void(FakeWindow&)>& edit);
    void updateApplication(std::int32_t pid, const std::function<void(FakeApplication&)>& edit);
    std::optional<FakeWindow> window(WindowElement element) const;
    std::optional<FakeApplication> application(std::int32_t pid) const;

    // --- Scripted failures ----------------------------------------------------------------------

    // Every read of `attribute` on this window answers `code` (cannotComplete: a late answer;
    // invalidUIElement: the window vanished between two requests) until cleared.
    void failAttribute(WindowElement element, FakeAttribute attribute, AXError code);
    void clearFailures(WindowElement element);
    // Writes of `operation` answer `code`: on `only`, or on every window when it is absent.
    void refuse(FakeOperation operation, AXError code,
                std::optional<WindowElement> only = std::nullopt);
    void clearRefusals();
    // Overrides the answer of frontmostFullScreenState(); nothing: computed from the model.
    void setFrontmostFullScreenAnswer(std::optional<std::optional<bool>> answer);
    // Called at the start of every scan, outside the lock (to hold a scan in flight, or to change
    // the model while a scan is being made).
    void setScanHook(std::function<void()> hook);

    // --- Observing ------------------------------------------------------------------------------

    std::vector<FakeWrite> writes() const;
    void clearWrites();
    int scanCount() const;
    // How often windowIcon was asked, for any window.
    int iconReadCount() const;
    // The active window (set by activate), if any.
    std::optional<WindowElement> activeWindow() const;
    void setActiveWindow(std::optional<WindowElement> element);
    // A restored window becomes the active one, as most window managers (openbox, xfwm4,
    // Mutter, ...) make it; off by default.
    void setActivatesRestoredWindows(bool activates);
    // Carries out the minimises that windows with `slowMinimize` have taken so far.
    void finishSlowMinimizes();

    // --- AccessibilityClient --------------------------------------------------------------------

    bool isTrusted() override;
    ScanResult scan(const std::vector<WindowSnapshot>& known) override;
    std::optional<bool> minimizedState(WindowElement element) override;
    std::optional<bool> fullScreenState(WindowElement element) override;
    std::optional<bool> frontmostFullScreenState() override;
    std::optional<Rect> frame(WindowElement element) override;
    std::vector<std::optional<Size>> minimumSizes(
        const std::vector<WindowElement>& elements) override;
    AXError move(WindowElement element, const Rect& rect) override;
    AXError activate(const WindowSnapshot& window) override;
    std::optional<WindowElement> windowAt(Point point) override;
    std::optional<ArgbImage> windowIcon(WindowElement element, int size) override;
    AXError setMinimized(WindowElement element, bool minimized) override;
    AXError leaveFullScreen(WindowElement element) override;
    bool isMovable(WindowElement element) override;
    std::vector<MinimizedChangeResult> setMinimizedEach(
        const std::vector<MinimizedChange>& changes) override;
    std::vector<AXError> clearHiddenMarks(const std::vector<WindowElement>& elements) override;
    // A window whose slow minimise is still pending is not settled: its window manager is the
    // one that does not answer.
    std::vector<bool> withdrawMinimizes(const std::vector<WindowElement>& elements) override;

private:
    AXError setMinimizedLocked(WindowElement element, bool minimized);
    // Callers hold mutex_.
    const FakeWindow* findWindow(WindowElement element) const;
    FakeWindow* findWindow(WindowElement element);
    AXError readError(const FakeWindow& window, FakeAttribute attribute) const;
    AXError refusal(FakeOperation operation, WindowElement element) const;
    AXError recordWrite(FakeOperation operation, WindowElement element, std::optional<Rect> rect);
    void applicationStep(const FakeApplication& app, const std::vector<WindowSnapshot>& known,
                         ScanResult& result, std::set<std::int32_t>& readPIDs) const;
    std::optional<WindowSnapshot> windowStep(const FakeApplication& app, WindowElement element,
                                             const WindowSnapshot* previous,
                                             ScanResult& result) const;
    void raise(WindowElement element);

    mutable std::mutex mutex_;
    std::vector<FakeApplication> applications_;  // in launch order
    std::vector<FakeWindow> windows_;            // bottom to top of the stacking order
    std::vector<FakeDisplay> displays_;
    std::map<std::pair<std::uint32_t, FakeAttribute>, AXError> attributeFailures_;
    std::vector<std::tuple<FakeOperation, AXError, std::optional<WindowElement>>> refusals_;
    std::vector<FakeWrite> writes_;
    std::optional<std::optional<bool>> frontmostFullScreenAnswer_;
    std::optional<WindowElement> activeWindow_;
    bool activatesRestoredWindows_ = false;
    std::function<void()> scanHook_;
    std::int32_t ownPID_ = -1;
    std::uint32_t nextWindowID_ = 0x0040'0001;
    int scanCount_ = 0;
    int iconReadCount_ = 0;
    bool trusted_ = true;
    bool loseTrustDuringScan_ = false;
};

}  // namespace vormelo
