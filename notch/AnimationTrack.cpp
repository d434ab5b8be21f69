/*
 * Plays panel animations on the caller's clock: the newest group alone moves the values, while
 * older ones stay listed until their end so that their completions still run.
 */
#include "notch/AnimationTrack.h"

#include <algorithm>
#include <utility>

namespace vormelo {

void AnimationTrack::start(PanelAnimation animation, double now) {
    running_.push_back({std::move(animation), now});
    moving_ = true;
}

void AnimationTrack::advance(double now) {
    // After halt() no value is applied, but groups that are due still complete below.
    if (moving_ && !running_.empty()) {
        const Running& current = running_.back();
        const double elapsed = current.elapsed(now);
        if (current.animation.apply)
            current.animation.apply(current.animation.timing.valueAt(elapsed));
        if (elapsed >= 1)
            moving_ = false;
    }
    // Completions may start new groups: take the due ones out before running any of them.
    std::vector<Running> due;
    for (auto it = running_.begin(); it != running_.end();) {
        if (it->elapsed(now) >= 1) {
            due.push_back(std::move(*it));
            it = running_.erase(it);
        } else {
            ++it;
        }
    }
    if (running_.empty())
        moving_ = false;
    // One late call may pass several ends: with ends at 1.2 and 1.0, advance(2) completes the
    // second group first. Equal ends keep the order in which they were started.
    std::stable_sort(due.begin(), due.end(),
                     [](const Running& a, const Running& b) { return a.end() < b.end(); });
    for (auto& finished : due)
        if (finished.animation.completion)
            finished.animation.completion();
}

std::optional<double> AnimationTrack::nextEnd() const {
    std::optional<double> next;
    for (const auto& running : running_)
        if (!next || running.end() < *next)
            next = running.end();
    return next;
}

}  // namespace vormelo
