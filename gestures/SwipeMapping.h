#pragma once

#include <optional>

#include "core/Identifier.h"
#include "core/PersistentState.h"
#include "gestures/SwipeAction.h"

namespace vormelo {

class WindowManager;

// Where a swipe leads: a project, "Unassigned" (an absent identifier), or nowhere (nothing).
struct SwipeTarget {
    std::optional<Identifier> project;
    bool operator==(const SwipeTarget&) const = default;
};

// The switch a recognised swipe asks for, from the state it is made in. Horizontal steps move
// through the projects in the user's order without wrapping round; "Unassigned" sits before the
// first project when moving forward and after the last when moving back. The step already has the
// user's "reversed" setting applied.
std::optional<SwipeTarget> swipeTarget(const PersistentState& state, SwipeAction action);

// Switches `manager` (bringing a window of the target to the front) as the swipe asks; does
// nothing when it leads nowhere.
void performSwipe(WindowManager& manager, SwipeAction action);

}  // namespace vormelo
