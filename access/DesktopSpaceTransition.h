#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "access/AXError.h"
#include "access/MainThreadScheduler.h"
#include "core/Geometry.h"

namespace vormelo {

// The program's own, almost invisible window. Bringing it to the front takes the user off a
// full-screen window before a project switch.
class SpaceAnchor {
public:
    virtual ~SpaceAnchor() = default;
    virtual void moveTo(Point origin) = 0;
    // Shows the window on the current desktop and raises it.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    // Makes this program the active application by activating the anchor; success, or the code of
    // the refusal.
    virtual AXError activateApplication() = 0;
    // The anchor is the active window on the current desktop.
    virtual bool isOnActiveSpace() = 0;
};

// Tells when the active space may have changed (X11: `_NET_ACTIVE_WINDOW` or
// `_NET_CURRENT_DESKTOP` of the root window changed), on the main thread.
class SpaceChangeSource {
public:
    virtual ~SpaceChangeSource() = default;
    // Replaces any earlier observer.
    virtual void startObserving(std::function<void()> onChange) = 0;
    virtual void stopObserving() = 0;
};

// Asked before every activating project switch whether it can go ahead. When the active window is
// in full screen it brings the anchor to the front, waits until the anchor is the active window on
// the current desktop (or 3 seconds), and answers; otherwise it answers at once.
//
// One instance lives as long as the program; everything runs on the main thread.
class DesktopSpaceTransition {
public:
    using Completion = std::function<void(bool)>;

    // The parts the transition talks to; all of them outlive the transition.
    struct Environment {
        // Whether the active window is in full screen; nothing when that cannot be told.
        std::function<std::optional<bool>()> frontmostFullScreenState;
        // Creates the anchor window; nothing when it cannot be created.
        std::function<std::unique_ptr<SpaceAnchor>()> makeAnchor;
        // The usable area of the main display; nothing without a display.
        std::function<std::optional<Rect>()> mainScreenVisibleFrame;
        SpaceChangeSource* spaceChanges = nullptr;
        MainThreadScheduler* scheduler = nullptr;
    };

    static constexpr MainThreadScheduler::Duration timeout{3000};

    explicit DesktopSpaceTransition(Environment environment);
    ~DesktopSpaceTransition();
    DesktopSpaceTransition(const DesktopSpaceTransition&) = delete;
    DesktopSpaceTransition& operator=(const DesktopSpaceTransition&) = delete;

    // Asks for a transition. `completion` is called once per accepted request, on the main
    // thread: true when the switch may proceed, false when it must not. A request made while a
    // transition is in progress replaces the pending completion (the replaced one is never
    // called) and receives the answer of the transition in progress.
    void begin(Completion completion);
    // Ends the transition in progress, if any, and delivers `success` to the pending completion.
    void finish(bool success);
    // Forgets the pending completion without calling it (the switch was cancelled); the
    // transition in progress runs on and ends without an answer.
    void dropCompletion();

    bool inProgress() const { return observing_; }
    // The anchor exists (it is created by the first transition that needs it).
    bool hasAnchor() const { return anchor_ != nullptr; }

private:
    void spaceChanged();

    Environment environment_;
    std::unique_ptr<SpaceAnchor> anchor_;
    bool observing_ = false;
    std::optional<MainThreadScheduler::TaskID> timeout_;
    Completion completion_;
};

}  // namespace vormelo
