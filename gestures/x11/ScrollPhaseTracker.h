#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace vormelo {

// Gesture phases for a touchpad's scroll stream, which on X11 carries none: a gesture begins with
// the first event after a quiet time and ends once the stream has been quiet for `quietTime`.
// Times are the X server's millisecond time stamps, which wrap round after 49.7 days.
class ScrollPhaseTracker {
public:
    using Time = std::uint32_t;
    static constexpr std::chrono::milliseconds defaultQuietTime{150};

    explicit ScrollPhaseTracker(std::chrono::milliseconds quietTime = defaultQuietTime)
        : quiet_(static_cast<std::uint32_t>(quietTime.count())) {}

    // The phases of an event at `time`, in order: `changed` within a gesture; `began` for the
    // first event, or after a quiet time, preceded by `ended` for a gesture whose end the quiet
    // timer has not reported yet. A time stamp earlier than the last counts as no gap.
    std::vector<std::uint32_t> phasesFor(Time time);
    // Ends the gesture in progress (the quiet timer fired, or the device went): the phase to
    // report, `ended` or `cancelled`, or nothing when no gesture was in progress.
    std::optional<std::uint32_t> end(bool cancelled = false);
    bool inGesture() const { return last_.has_value(); }

private:
    std::uint32_t quiet_;
    std::optional<Time> last_;  // time of the last event of the gesture in progress
};

}  // namespace vormelo
