/*
 * Turns a recognised swipe into a project switch: swipeTarget works out the destination from the
 * state alone, and performSwipe hands it to the manager, or does nothing when there is none.
 */
#include "gestures/SwipeMapping.h"

#include <algorithm>

#include "manager/WindowManager.h"

namespace vormelo {

namespace {

std::optional<SwipeTarget> horizontalTarget(const PersistentState& state, int step) {
    const auto& projects = state.projects;
    const auto count = static_cast<long>(projects.size());
    long base = 0;
    if (state.activeProjectID) {
        const auto found = std::find_if(projects.begin(), projects.end(), [&](const Project& p) {
            return p.id == *state.activeProjectID;
        });
        // An active identifier that is not in the list leads nowhere; it does not count as
        // Unassigned.
        if (found == projects.end()) {
            return std::nullopt;
        }
        base = found - projects.begin();
    } else {
        // Just outside the list, so that the step lands on an end: with three projects, step 1
        // gives -1 + 1 = 0 and step -1 gives 3 - 1 = 2. With no projects, both fail the range
        // check below.
        base = step >= 1 ? -1 : count;
    }
    const long target = base + step;
    if (target < 0 || target >= count) {
        return std::nullopt;  // no wrap-around
    }
    return SwipeTarget{projects[static_cast<std::size_t>(target)].id};
}

}  // namespace

std::optional<SwipeTarget> swipeTarget(const PersistentState& state, SwipeAction action) {
    switch (action.kind) {
        case SwipeAction::Kind::unassigned:
            return SwipeTarget{std::nullopt};
        case SwipeAction::Kind::previousProject:
            if (const auto back = state.unassignedReturnProjectID()) {
                return SwipeTarget{*back};
            }
            return std::nullopt;
        case SwipeAction::Kind::horizontal:
            return horizontalTarget(state, action.step);
    }
    return std::nullopt;
}

void performSwipe(WindowManager& manager, SwipeAction action) {
    if (const auto target = swipeTarget(manager.state(), action)) {
        manager.switchProject(target->project, true);
    }
}

}  // namespace vormelo
