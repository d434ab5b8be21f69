/*
 * Checks the pure parts of X11 scrolling without a server: splitting a stream of time stamps into
 * gesture phases, decoding valuators into scroll clicks, and turning clicks into the SwipeScroll
 * that the swipe recogniser consumes. Most tests are tables whose rows run through one function;
 * the last one chains swipeScrollFrom() and OptionSwipe. Trackers and absolute axes remember the
 * previous event, so the order of rows and calls matters there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gestures/OptionSwipe.h"
#include "gestures/x11/ScrollPhaseTracker.h"
#include "gestures/x11/X11ScrollDecoding.h"

namespace vormelo::x11 {
namespace {

namespace phase = scroll_phase;
using Phases = std::vector<std::uint32_t>;

// Each row: an event at a time stamp, or the quiet timer firing ("end"), and the phases reported.
struct Row {
    std::optional<std::uint32_t> time;  // nothing: the quiet timer fired
    Phases phases;
    // Read only for rows without a time, as the argument of end().
    bool cancel = false;
};

TEST(ScrollPhaseTrackerTest, PhasesFromTimeStamps) {
    struct Case {
        std::string name;
        std::vector<Row> rows;
    };
    // The limit is 150 ms: 1010 to 1159 is a gap of 149 and continues, 1000 to 1150 is exactly 150
    // and starts anew. Across the wrap, 4294967290 to 4 is a gap of 10. After end() even a stamp 1
    // ms later begins a gesture, because the tracker has forgotten the last one.
    const Case cases[] = {
        {"oneGesture",
         {{1000, {phase::began}},
          {1010, {phase::changed}},
          {1159, {phase::changed}},  // 149 ms: still the same gesture
          {std::nullopt, {phase::ended}},
          {std::nullopt, {}}}},  // nothing left to end
        {"quietTimeWithoutTimerEndsAndBegins",
         {{1000, {phase::began}}, {1150, {phase::ended, phase::began}}, {1160, {phase::changed}}}},
        {"afterTheTimerANewGestureBegins",
         {{1000, {phase::began}}, {std::nullopt, {phase::ended}}, {1001, {phase::began}}}},
        {"clockWrapsRound",
         {{4294967290u, {phase::began}},
          {4, {phase::changed}},
          {200, {phase::ended, phase::began}}}},
        {"earlierTimeStampIsNoGap", {{5000, {phase::began}}, {4000, {phase::changed}}}},
        {"deviceGoesMidGesture",
         {{1000, {phase::began}},
          {std::nullopt, {phase::cancelled}, true},
          {1010, {phase::began}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tracker for each case, shared by its rows, since every row depends on the ones
        // before.
        ScrollPhaseTracker tracker;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i));
            const Row& row = c.rows[i];
            if (row.time) {
                EXPECT_EQ(tracker.phasesFor(*row.time), row.phases);
            } else {
                const auto ended = tracker.end(row.cancel);
                // end() gives at most one phase; an empty list stands for "no gesture was in
                // progress".
                EXPECT_EQ(ended ? Phases{*ended} : Phases{}, row.phases);
            }
        }
    }
}

TEST(X11ScrollDecodingTest, ValuatorsFollowTheMaskBits) {
    // Packed as in the event: the n-th value belongs to the n-th set bit, whatever that bit's
    // number.
    const double values[] = {1.5, -2, 7};
    struct Case {
        std::string name;
        std::vector<std::uint32_t> mask;
        std::vector<std::pair<std::uint16_t, double>> expected;
    };
    // Bit 0 of the second word is valuator 32. With four bits but three values, decoding stops at
    // the last value.
    const Case cases[] = {
        {"bits0and3", {0b1001}, {{0, 1.5}, {3, -2}}},
        {"secondWord", {0b10, 0b1}, {{1, 1.5}, {32, -2}}},
        {"moreBitsThanValues", {0xF}, {{0, 1.5}, {1, -2}, {2, 7}}},
        {"noMask", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decodeValuators(c.mask, values);
        ASSERT_EQ(decoded.size(), c.expected.size());
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            EXPECT_EQ(decoded[i].number, c.expected[i].first);
            EXPECT_EQ(decoded[i].value, c.expected[i].second);
        }
    }
    // The fraction counts upwards from the whole part, also below zero: -2 + 0.5 = -1.5.
    EXPECT_EQ(fixedToDouble(-2, 0x80000000u), -1.5);
    EXPECT_EQ(fixedToDouble(3, 0x40000000u), 3.25);
}

TEST(X11ScrollDecodingTest, TouchpadsAndNaturalScrolling) {
    // The second argument says whether a touchpad driver's property was found; it decides without
    // help from the name. Otherwise the name has to tell, in either upper or lower case.
    EXPECT_TRUE(looksLikeTouchpad("Some Device", true));
    EXPECT_TRUE(looksLikeTouchpad("SynPS/2 Synaptics TouchPad", false));
    EXPECT_TRUE(looksLikeTouchpad("Apple Magic Trackpad", false));
    EXPECT_FALSE(looksLikeTouchpad("Logitech USB Optical Mouse", false));
    EXPECT_FALSE(looksLikeTouchpad("", false));

    // The first argument is libinput's flag, the second the Synaptics scrolling distance, whose
    // negative sign means natural. With neither known, scrolling counts as not natural.
    EXPECT_TRUE(naturalScrolling(1, std::nullopt));
    EXPECT_FALSE(naturalScrolling(0, -100)) << "libinput's flag wins";
    EXPECT_TRUE(naturalScrolling(std::nullopt, -100));
    EXPECT_FALSE(naturalScrolling(std::nullopt, 100));
    EXPECT_FALSE(naturalScrolling(std::nullopt, std::nullopt));
}

// Scrolls vertically on valuator 2 and horizontally on 3, with no last position known yet.
ScrollDevice touchpad(bool relative = true, double increment = 15) {
    ScrollDevice d;
    d.touchpad = true;
    d.vertical = ScrollAxis{2, increment, relative, std::nullopt};
    d.horizontal = ScrollAxis{3, increment, relative, std::nullopt};
    return d;
}

TEST(X11ScrollDecodingTest, ScrollDeltasInClicks) {
    auto relative = touchpad();
    EXPECT_FALSE(scrollDelta(relative, {{0, 4}, {1, 5}})) << "pointer motion only";
    // 30 units at 15 a click are 2 clicks; valuator 0 is no scroll axis and adds nothing.
    auto d = scrollDelta(relative, {{0, 4}, {2, 30}});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->vertical, 2);
    EXPECT_EQ(d->horizontal, 0);

    // Not const: scrollDelta() stores the position in the device. From 1000 to 970 is -30, or -2
    // clicks.
    auto absolute = touchpad(false);
    EXPECT_FALSE(scrollDelta(absolute, {{3, 1000}})) << "the first position only sets the base";
    d = scrollDelta(absolute, {{3, 970}});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->horizontal, -2);

    // Dividing by zero or NaN would give a useless delta, so 3 units are read as 3 clicks.
    for (double bad : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
        auto odd = touchpad(true, bad);
        d = scrollDelta(odd, {{2, 3}});
        ASSERT_TRUE(d) << "a bad increment counts as 1";
        EXPECT_EQ(d->vertical, 3);
    }
}

TEST(X11ScrollDecodingTest, SwipeScrollFlagsAndDirection) {
    struct Case {
        std::uint16_t modifiers;
        bool option;
        bool others;
    };
    // Lock keys are not modifiers the user holds for a gesture, so they must not spoil Alt.
    const std::uint16_t numLock = 1 << 4, capsLock = 1 << 1;
    // `option` means Alt alone: together with Super or Shift it turns false and `others` true.
    const Case cases[] = {
        {0, false, false},
        {modifier::alt, true, false},
        {modifier::alt | numLock | capsLock, true, false},
        {modifier::alt | modifier::super, false, true},
        {modifier::control, false, true},
        {modifier::shift | modifier::alt, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modifiers);
        const SwipeScroll s = swipeScrollFrom({}, phase::changed, true, c.modifiers, false);
        EXPECT_EQ(s.option, c.option);
        EXPECT_EQ(s.otherModifiers, c.others);
    }
    // One click is 15 points with the sign turned round: 2 clicks right give -30, 1 click up gives
    // 15.
    const SwipeScroll s = swipeScrollFrom({2, -1}, phase::began, true, 0, true);
    EXPECT_EQ(s.deltaX, -30) << "X counts right as positive";
    EXPECT_EQ(s.deltaY, 15) << "X counts down as positive";
    EXPECT_TRUE(s.inverted);
    EXPECT_EQ(s.momentumPhase, 0u);
}

// Fingers moving left scroll right with natural scrolling off; the recogniser turns that into
// the next project, and the same finger movement with natural scrolling on does the same.
TEST(X11ScrollDecodingTest, SameFingersSameSwipeWhateverTheDirectionSetting) {
    for (bool natural : {false, true}) {
        SCOPED_TRACE(natural);
        const double clicks = natural ? -1 : 1;  // the driver inverts for natural scrolling
        OptionSwipe recognizer;
        // Alt is reported only here, with no movement; the events below pass no modifiers, so Alt
        // at the start has to carry the whole gesture.
        recognizer.consume(swipeScrollFrom({}, phase::began, true, modifier::alt, natural), 60,
                           true);
        std::optional<SwipeAction> fired;
        // Each step is one click, or 15 points, so the fourth reaches the distance of 60.
        for (int i = 0; i < 4 && !fired; ++i) {
            fired = recognizer
                        .consume(swipeScrollFrom({-clicks, 0}, phase::changed, true, 0, natural),
                                 60, true)
                        .action;
        }
        EXPECT_EQ(fired, SwipeAction::horizontal(1));
    }
}

}  // namespace
}  // namespace vormelo::x11
