#include "access/x11/X11WindowManagerExperience.h"

#include <cstddef>

namespace vormelo::x11 {

void X11WindowManagerExperience::windowManagerIs(xcb_window_t checkWindow) {
    std::lock_guard lock(mutex_);
    if (checkWindow != windowManager_) {
        windowManager_ = checkWindow;
        outcomes_.fill(Outcome::untried);
        refusedWindows_.clear();
        refusedGroups_ = 0;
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
    outcomes_[static_cast<std::size_t>(trial)] = outcome;
    if (trial == Trial::placement) {
        refusedWindows_.clear();
        refusedGroups_ = 0;
        if (outcome == Outcome::refused)
            placementRefusedAt_ = now_();
    }
}

bool X11WindowManagerExperience::placementRefused(const std::vector<xcb_window_t>& windows,
                                                  std::uint64_t displays) {
    std::lock_guard lock(mutex_);
    if (displays != displays_ || windows.empty())
        return false;
    if (outcomeLocked(Trial::placement) == Outcome::refused)
        return true;
    refusedWindows_.insert(windows.begin(), windows.end());
    ++refusedGroups_;
    if (refusedWindows_.size() < refusedWindowsForVerdict &&
        refusedGroups_ < refusedGroupsForVerdict)
        return false;
    outcomes_[static_cast<std::size_t>(Trial::placement)] = Outcome::refused;
    placementRefusedAt_ = now_();
    refusedWindows_.clear();
    refusedGroups_ = 0;
    return true;
}

void X11WindowManagerExperience::displaysChanged() {
    std::lock_guard lock(mutex_);
    ++displays_;
    refusedWindows_.clear();
    refusedGroups_ = 0;
    auto& placement = outcomes_[static_cast<std::size_t>(Trial::placement)];
    if (placement == Outcome::refused)
        placement = Outcome::untried;
}

std::uint64_t X11WindowManagerExperience::displays() const {
    std::lock_guard lock(mutex_);
    return displays_;
}

}  // namespace vormelo::x11
