#pragma once

#include <optional>

#include "gestures/SwipeAction.h"
#include "gestures/SwipeScroll.h"

namespace vormelo {

// Turns the scroll events of one two-finger gesture into at most one SwipeAction: left and right
// step through the projects, up shows "Unassigned", down returns to the project left. A swipe
// counts only when Alt alone is held as the gesture begins. A pure value: the caller feeds it one
// event at a time and obeys its answer on whether the event is swallowed.
struct OptionSwipe {
    enum class State {
        idle,       // no gesture
        candidate,  // an Alt gesture began; its direction is not known yet
        captured,   // the gesture is ours: every event of it is swallowed
        rejected,   // the gesture is not ours: its events pass through
        tail,       // our gesture ended; its momentum events are still swallowed
    };
    enum class Axis { horizontal, up, down };

    struct Answer {
        bool consume = false;               // the caller must swallow the event
        std::optional<SwipeAction> action;  // what the gesture fires with this event

        bool operator==(const Answer&) const = default;
    };

    State state = State::idle;
    std::optional<Axis> axis;
    double x = 0;  // accumulated horizontal movement of the captured gesture
    double y = 0;  // accumulated vertical movement of the captured gesture
    bool fired = false;

    // `distance`: the accumulated movement, in points, that a swipe needs. `canReturnToProject`:
    // whether a downward swipe has anything to return to.
    Answer consume(const SwipeScroll& event, double distance, bool canReturnToProject);
    void reset() { *this = OptionSwipe{}; }

    bool operator==(const OptionSwipe&) const = default;

private:
    Answer decideAxis(const SwipeScroll& event, bool canReturnToProject);
    Answer accumulate(const SwipeScroll& event, double distance);
};

}  // namespace vormelo
