#pragma once

#include <algorithm>
#include <utility>

#include "notch/AnimationTrack.h"
#include "notch/PanelAnimator.h"

namespace vormelo::testing {

// A panel animator whose time moves only when the test says so.
class ManualPanelAnimator : public PanelAnimator {
public:
    void run(PanelAnimation animation) override {
        ++groupsStarted;
        lastDuration = animation.duration;
        track_.start(std::move(animation), now_);
    }
    void halt() override { track_.halt(); }

    // Moves time on by `seconds` and shows the frame of that moment.
    void advance(double seconds) {
        now_ += seconds;
        track_.advance(now_);
    }
    // Moves time on to `time` (seconds since the animator was made).
    void advanceTo(double time) {
        now_ = std::max(now_, time);
        track_.advance(now_);
    }
    double now() const { return now_; }
    // Runs every group, and those their completions start, to its end.
    void finish() {
        while (auto end = track_.nextEnd()) {
            now_ = std::max(now_, *end);
            track_.advance(now_);
        }
    }
    bool idle() const { return track_.idle(); }

    int groupsStarted = 0;
    double lastDuration = 0;

private:
    double now_ = 0;
    AnimationTrack track_;
};

}  // namespace vormelo::testing
