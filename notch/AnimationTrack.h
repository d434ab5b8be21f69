#pragma once

#include <optional>
#include <vector>

#include "notch/PanelAnimator.h"

namespace vormelo {

// The bookkeeping of a PanelAnimator on a time axis given by the caller (seconds), so that the
// real animator and a test's manual one behave the same way.
class AnimationTrack {
public:
    void start(PanelAnimation animation, double now);
    void halt() { moving_ = false; }
    // Applies the moving group's value at `now`, then runs the completions due by `now` in the
    // order of their ends.
    void advance(double now);
    bool idle() const { return running_.empty(); }
    // When the next group ends; nothing when idle.
    std::optional<double> nextEnd() const;

private:
    struct Running {
        PanelAnimation animation;
        double start = 0;
        double end() const { return start + animation.duration; }
        // The elapsed fraction; a group is due exactly when its last frame shows 1.
        double elapsed(double now) const {
            if (now >= end() || !(animation.duration > 0))
                return 1.0;
            return (now - start) / animation.duration;
        }
    };
    std::vector<Running> running_;
    bool moving_ = false;  // the last started group still moves the values
};

}  // namespace vormelo
