#include "gestures/x11/ScrollPhaseTracker.h"

#include "gestures/SwipeScroll.h"

namespace vormelo {

namespace {
// The gap from `from` to `to`, across the wrap of the server's clock; 0 when `to` is earlier.
std::uint32_t gap(std::uint32_t from, std::uint32_t to) {
    const std::uint32_t forward = to - from;
    return forward > UINT32_MAX / 2 ? 0 : forward;
}
}  // namespace

std::vector<std::uint32_t> ScrollPhaseTracker::phasesFor(Time time) {
    std::vector<std::uint32_t> phases;
    if (last_ && gap(*last_, time) < quiet_) {
        phases.push_back(scroll_phase::changed);
    } else {
        if (last_) {
            phases.push_back(scroll_phase::ended);
        }
        phases.push_back(scroll_phase::began);
    }
    last_ = time;
    return phases;
}

std::optional<std::uint32_t> ScrollPhaseTracker::end(bool cancelled) {
    if (!last_) {
        return std::nullopt;
    }
    last_.reset();
    return cancelled ? scroll_phase::cancelled : scroll_phase::ended;
}

}  // namespace vormelo
