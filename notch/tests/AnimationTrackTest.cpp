/*
 * Drives one AnimationTrack with hand-picked clock values, so a test decides the exact moment at
 * which a group moves or ends. A group carries a duration, a curve, a callback for the fraction
 * and a completion. Both start() and advance() take absolute times, and the callbacks write into
 * the test's locals, where the expectations read them.
 */
#include "notch/AnimationTrack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vormelo {
namespace {

// A group that records its fractions and its completion under `name`.
PanelAnimation recorded(const std::string& name, double duration, std::vector<std::string>& events,
                        double& value) {
    // `name` is captured by value because the completion runs after the argument is gone; `value`
    // and `events` refer to the caller's locals, which must still exist then.
    return {duration, TimingFunction::linear(), [&value](double f) { value = f; },
            [name, &events] { events.push_back(name + " done"); }};
}

TEST(AnimationTrack, AppliesTheFractionAndCompletesAtTheEnd) {
    AnimationTrack track;
    std::vector<std::string> events;
    double value = -1;
    track.start(recorded("a", 0.32, events, value), 10.0);
    // 0.16 of 0.32 has passed, and the linear curve keeps that at 0.5.
    track.advance(10.16);
    EXPECT_NEAR(value, 0.5, 1e-9);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(track.nextEnd(), 10.32);
    track.advance(10.32);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(events, std::vector<std::string>{"a done"});
    EXPECT_TRUE(track.idle());
}

TEST(AnimationTrack, ANewGroupTakesOverTheValuesButTheOldOneStillCompletesLate) {
    AnimationTrack track;
    std::vector<std::string> events;
    double oldValue = -1;
    double newValue = -1;
    track.start(recorded("old", 0.22, events, oldValue), 0);
    track.advance(0.11);
    track.start(recorded("new", 0.32, events, newValue), 0.11);
    // Had the old group kept moving, its value would now be 0.2 / 0.22, about 0.91.
    track.advance(0.2);
    EXPECT_NEAR(oldValue, 0.5, 1e-9) << "the replaced group no longer moves its values";
    // Only the old group is due: it ends at 0.22, the new one at 0.11 + 0.32 = 0.43.
    track.advance(0.22);
    EXPECT_EQ(events, std::vector<std::string>{"old done"});
    track.advance(1);
    EXPECT_EQ(newValue, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"old done", "new done"}));
}

TEST(AnimationTrack, AHaltedGroupStopsMovingAndStillCompletes) {
    AnimationTrack track;
    std::vector<std::string> events;
    double value = -1;
    track.start(recorded("a", 1, events, value), 0);
    track.advance(0.25);
    track.halt();
    // Time 2 is past the end at 1, so the completion runs, but the fraction stays where halt()
    // left it.
    track.advance(2);
    EXPECT_NEAR(value, 0.25, 1e-9);
    EXPECT_EQ(events, std::vector<std::string>{"a done"});
}

TEST(AnimationTrack, ACompletionMayStartTheNextGroup) {
    AnimationTrack track;
    std::vector<std::string> events;
    double value = -1;
    // The group has no fraction callback, and its completion calls start() while advance() is
    // still running.
    track.start({0.1, TimingFunction::linear(), nullptr,
                 [&] { track.start(recorded("second", 0.1, events, value), 0.1); }},
                0);
    track.advance(0.1);
    EXPECT_FALSE(track.idle());
    track.advance(0.2);
    EXPECT_EQ(events, std::vector<std::string>{"second done"});
    EXPECT_EQ(value, 1);
}

TEST(AnimationTrack, AZeroDurationGroupEndsAtOnce) {
    AnimationTrack track;
    std::vector<std::string> events;
    double value = -1;
    track.start(recorded("instant", 0, events, value), 5);
    // Start and end are both 5, so the fraction must come out as 1 although no time has passed.
    track.advance(5);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(events, std::vector<std::string>{"instant done"});
}

}  // namespace
}  // namespace vormelo
