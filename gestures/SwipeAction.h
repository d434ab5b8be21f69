#pragma once

namespace vormelo {

// What one recognised Alt-swipe asks for.
struct SwipeAction {
    enum class Kind {
        horizontal,       // move through the project list by `step`
        unassigned,       // show the unassigned windows ("Unassigned")
        previousProject,  // go back to the project left for "Unassigned"
    };

    Kind kind = Kind::unassigned;
    int step = 0;  // only for `horizontal`; the recogniser produces +1 or -1

    static SwipeAction horizontal(int step) { return {Kind::horizontal, step}; }
    static SwipeAction unassigned() { return {Kind::unassigned, 0}; }
    static SwipeAction previousProject() { return {Kind::previousProject, 0}; }

    // The case and, for `horizontal`, the step (the factories keep step 0 for the others).
    bool operator==(const SwipeAction&) const = default;
};

}  // namespace vormelo
