/*
 * Remembers, under one mutex, how each trial of the current window manager turned out. A verdict
 * is either recorded directly through learn() or, for placement, built up from refusals that
 * placementRefused() gathers until they suffice. A new check window forgets everything, while a
 * display change drops only the placement evidence and a refused placement verdict. The Locked
 * methods expect the caller to hold mutex_ already.
 */
#include "access/x11/X11WindowManagerExperience.h"

#include <cstddef>

namespace vormelo::x11 {

void X11WindowManagerExperience::windowManagerIs(xcb_window_t checkWindow) {
    std::lock_guard lock(mutex_);
    if (checkWindow != windowManager_) {
        windowManager_ = checkWindow;
        outcomes_.fill(Outcome::untried);
        evidence_ = {};
    }
}

X11WindowManagerExperience::Outcome X11WindowManagerExperience::outcome(Trial trial) const {
    std::lock_guard lock(mutex_);
    return outcomeLocked(trial);
}

X11WindowManagerExperience::Outcome X11WindowManagerExperience::outcomeLocked(Trial trial) const {
    const auto outcome = outcomes_[static_cast<std::size_t>(trial)];
    // A verdict against placement is tried again after a while: the user may have changed the
    // window manager's mode (herbstluftwm's floating layout), or its reason may have passed.
    if (trial == Trial::placement && outcome == Outcome::refused &&
        now_() - placementRefusedAt_ >= placementVerdictLifetime)
        return Outcome::untried;
    return outcome;
}

void X11WindowManagerExperience::learn(Trial trial, Outcome outcome) {
    std::lock_guard lock(mutex_);
    learnLocked(trial, outcome);
}

void X11WindowManagerExperience::learnLocked(Trial trial, Outcome outcome) {
    outcomes_[static_cast<std::size_t>(trial)] = outcome;
    if (trial == Trial::placement) {
        // Whatever the placement verdict, the next one starts from no evidence.
        evidence_ = {};
        if (outcome == Outcome::refused)
            placementRefusedAt_ = now_();
    }
}

bool X11WindowManagerExperience::placementRefused(const std::vector<xcb_window_t>& windows,
                                                  std::uint64_t displays) {
    std::lock_guard lock(mutex_);
    // A count that no longer matches means the displays changed since the caller took it, so this
    // refusal is not held against the window manager.
    if (displays != displays_ || windows.empty())
        return false;
    // An expired refusal reads as untried here, so evidence gathers afresh.
    if (outcomeLocked(Trial::placement) == Outcome::refused)
        return true;
    // One window refused in two calls counts as one window but two groups; reaching either
    // threshold is enough.
    evidence_.windows.insert(windows.begin(), windows.end());
    ++evidence_.groups;
    if (evidence_.windows.size() < refusedWindowsForVerdict &&
        evidence_.groups < refusedGroupsForVerdict)
        return false;
    learnLocked(Trial::placement, Outcome::refused);
    return true;
}

void X11WindowManagerExperience::displaysChanged() {
    std::lock_guard lock(mutex_);
    ++displays_;
    evidence_ = {};
    if (outcomes_[static_cast<std::size_t>(Trial::placement)] == Outcome::refused)
        learnLocked(Trial::placement, Outcome::untried);
}

std::uint64_t X11WindowManagerExperience::displays() const {
    std::lock_guard lock(mutex_);
    return displays_;
}

}  // namespace vormelo::x11
