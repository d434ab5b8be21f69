/*
 * Checks easing curves that turn elapsed time, 0 to 1, into progress over the same range. The
 * tests go from the fixed ends through the shape between them and the symmetry of the two curves
 * to known values. The curves hold no state between calls here, so each test makes its own.
 */
#include "notch/TimingFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vormelo {
namespace {

TEST(TimingFunction, EndsAreFixedAndOutOfRangeInputIsClamped) {
    for (const auto timing : {TimingFunction::easeOut(), TimingFunction::easeIn()}) {
        EXPECT_EQ(timing.valueAt(0), 0);
        EXPECT_EQ(timing.valueAt(1), 1);
        EXPECT_EQ(timing.valueAt(-3), 0);
        EXPECT_EQ(timing.valueAt(7), 1);
        // NaN compares false with every number, so it needs a result of its own: 0, the start.
        EXPECT_EQ(timing.valueAt(std::numeric_limits<double>::quiet_NaN()), 0);
        EXPECT_EQ(timing.valueAt(std::numeric_limits<double>::infinity()), 1);
    }
}

TEST(TimingFunction, EaseOutRunsAheadAndEaseInBehindTheClock) {
    double previousOut = 0;
    double previousIn = 0;
    // Runs from 0.01 to 0.99 only: at 0 and 1 the result equals the time, and the strict
    // comparisons would fail.
    for (int i = 1; i < 100; ++i) {
        const double t = i / 100.0;
        const double out = TimingFunction::easeOut().valueAt(t);
        const double in = TimingFunction::easeIn().valueAt(t);
        EXPECT_GT(out, t) << t;
        EXPECT_LT(in, t) << t;
        EXPECT_GE(out, previousOut) << t;
        EXPECT_GE(in, previousIn) << t;
        previousOut = out;
        previousIn = in;
    }
}

TEST(TimingFunction, EaseInIsEaseOutTurnedAboutTheMiddle) {
    // The control points (0.42, 0), (1, 1) are (0, 0), (0.58, 1) reflected through (0.5, 0.5).
    for (int i = 0; i <= 50; ++i) {
        const double t = i / 50.0;
        EXPECT_NEAR(TimingFunction::easeIn().valueAt(t),
                    1 - TimingFunction::easeOut().valueAt(1 - t), 1e-9)
            << t;
    }
}

TEST(TimingFunction, MatchesReferenceValuesOfTheStandardCurves) {
    // Reference values of the CSS curves ease-out and ease-in, to 4 decimals.
    EXPECT_NEAR(TimingFunction::easeOut().valueAt(0.25), 0.3781, 1e-3);
    EXPECT_NEAR(TimingFunction::easeOut().valueAt(0.5), 0.6846, 1e-3);
    // 0.6846 and 0.3154 add up to 1, as the reflection demands at the middle.
    EXPECT_NEAR(TimingFunction::easeIn().valueAt(0.5), 0.3154, 1e-3);
    EXPECT_NEAR(TimingFunction::linear().valueAt(0.3), 0.3, 1e-9);
}

}  // namespace
}  // namespace vormelo
