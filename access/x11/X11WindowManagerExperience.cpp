/*
 * Keeps one outcome per trial under a mutex and forgets them all when the check window changes.
 */
#include "access/x11/X11WindowManagerExperience.h"

#include <cstddef>

namespace vormelo::x11 {

void X11WindowManagerExperience::windowManagerIs(xcb_window_t checkWindow) {
    std::lock_guard lock(mutex_);
    // Repeating the same window keeps what was learned.
    if (checkWindow != windowManager_) {
        windowManager_ = checkWindow;
        outcomes_.fill(Outcome::untried);
    }
}

X11WindowManagerExperience::Outcome X11WindowManagerExperience::outcome(Trial trial) const {
    std::lock_guard lock(mutex_);
    // The enumerator is the index, placement being 1, so a new Trial needs another slot in
    // outcomes_.
    return outcomes_[static_cast<std::size_t>(trial)];
}

void X11WindowManagerExperience::learn(Trial trial, Outcome outcome) {
    std::lock_guard lock(mutex_);
    outcomes_[static_cast<std::size_t>(trial)] = outcome;
}

}  // namespace vormelo::x11
