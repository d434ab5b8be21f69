/*
 * Checks the swipe recognizer by feeding it scroll events and comparing the returned answer, and
 * the state left behind, with expected values. One test walks a table of single transitions: a
 * short event sequence brings a fresh recognizer into the starting state, then the row's event is
 * consumed. Another plays whole gestures step by step, because accumulated distance, firing once
 * and swallowed momentum show only across several events. The last reads the accumulated x and y
 * directly. Recognizers are not shared between rows, so order matters only inside one gesture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gestures/OptionSwipe.h"

namespace vormelo {
namespace {

using State = OptionSwipe::State;
using Axis = OptionSwipe::Axis;
using Answer = OptionSwipe::Answer;
namespace phase = scroll_phase;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Events of a touchpad gesture; modifiers and direction are changed with the helpers below.
SwipeScroll began(double dx = 0, double dy = 0) {
    // The option flag is set on the starting event but not by changed() or ended(), so the
    // gestures here also show that capture lasts without the flag being repeated on later events.
    return {.deltaX = dx, .deltaY = dy, .phase = phase::began, .precise = true, .option = true};
}
SwipeScroll changed(double dx, double dy) {
    return {.deltaX = dx, .deltaY = dy, .phase = phase::changed, .precise = true};
}
SwipeScroll ended(double dx = 0, double dy = 0) {
    return {.deltaX = dx, .deltaY = dy, .phase = phase::ended, .precise = true};
}
SwipeScroll cancelled() {
    return {.phase = phase::cancelled, .precise = true};
}
SwipeScroll mayBegin() {
    return {.phase = phase::mayBegin, .precise = true};
}
SwipeScroll momentum(std::uint32_t momentumPhase, double dx = 5) {
    // The ordinary phase is left at its default and only momentumPhase is given; that is how the
    // rows tell inertia after the fingers lift from movement of the fingers themselves.
    return {.deltaX = dx, .momentumPhase = momentumPhase, .precise = true};
}
SwipeScroll wheel(double dy = 1) {
    return {.deltaY = dy, .precise = false, .option = true};
}
SwipeScroll notAGesture() {
    return {.deltaX = 3, .precise = true};
}
SwipeScroll plain(SwipeScroll e) {
    e.option = false;
    return e;
}
SwipeScroll withOthers(SwipeScroll e) {
    e.otherModifiers = true;
    return e;
}
SwipeScroll natural(SwipeScroll e) {
    e.inverted = true;
    return e;
}

}  // namespace

// Readable failures.
void PrintTo(const OptionSwipe::Answer& answer, std::ostream* out) {
    *out << (answer.consume ? "swallow" : "pass");
    // An answer can swallow an event without firing, so the action is printed only when present.
    // The function stands outside the unnamed namespaces because GoogleTest finds PrintTo by
    // argument-dependent lookup, which does not follow into an unnamed namespace.
    if (answer.action) {
        *out << " firing kind " << static_cast<int>(answer.action->kind) << " step "
             << answer.action->step;
    }
}

namespace {

constexpr Answer pass{false, std::nullopt};
constexpr Answer swallow{true, std::nullopt};
Answer fires(SwipeAction action) {
    return {true, action};
}

// Reaches a state through real events, so each row starts where a real gesture would.
std::vector<SwipeScroll> reach(State state) {
    // StateTable replays these prefixes with a distance of 60, so the 10 points that cause capture
    // cannot fire. Rows starting from captured therefore already hold x = 10. Tail is reached
    // through a real capture followed by an end, as it has no shorter way in here.
    switch (state) {
        case State::idle:
            return {};
        case State::candidate:
            return {began()};
        case State::captured:
            return {began(), changed(10, 0)};
        case State::rejected:
            return {plain(began())};
        case State::tail:
            return {began(), changed(10, 0), ended()};
    }
    // Reached only for a value outside the enumerators. The switch has no default, so a compiler
    // can still warn when a new state is added without a prefix.
    return {};
}

// One row is one call of consume. Its distance and canReturnToProject apply to that call alone;
// the events that lead up to it use 60 and true.
struct Transition {
    std::string name;
    State from;
    SwipeScroll event;
    Answer answer;
    State to;
    double distance = 60;
    bool canReturnToProject = true;
};

// The state table, row by row; "any" rows are run from every state.
std::vector<Transition> transitions() {
    std::vector<Transition> rows;
    const State all[] = {State::idle, State::candidate, State::captured, State::rejected,
                         State::tail};
    // These events decide the next state regardless of the current one. A new began in particular
    // restarts recognition even from captured or tail, so a gesture whose end was never seen
    // cannot block the following one.
    for (State from : all) {
        rows.push_back({"wheel", from, wheel(), pass, State::idle});
        rows.push_back({"mayBegin", from, mayBegin(), pass, State::idle});
        rows.push_back({"phaseZero", from, notAGesture(), pass, State::idle});
        rows.push_back({"beganWithAltAlone", from, began(), pass, State::candidate});
        rows.push_back({"beganPlain", from, plain(began()), pass, State::rejected});
        rows.push_back({"beganAltAndCommand", from, withOthers(began()), pass, State::rejected});
        // The end of momentum leads to idle from every state, but it is swallowed only if the
        // gesture before it was captured. From idle, candidate or rejected it must pass, since
        // nothing of that gesture was withheld.
        const bool ours = from == State::captured || from == State::tail;
        rows.push_back(
            {"momentumEnded", from, momentum(phase::ended), {ours, std::nullopt}, State::idle});
        rows.push_back({"momentumCancelled",
                        from,
                        momentum(phase::cancelled),
                        {ours, std::nullopt},
                        State::idle});
    }
    // The first movement picks an axis only if one direction is at least twice the other: (10, 4)
    // is captured because 10 >= 8, while (10, 6) is rejected because 10 < 12. Unusable numbers, a
    // bad distance or another modifier end recognition differently by state. A candidate becomes
    // rejected and passes the event on; a captured gesture goes to tail and keeps swallowing, so
    // the rest of it does not leak out halfway through.
    const std::vector<Transition> specific = {
        {"firstMoveHorizontal", State::candidate, changed(10, 4), swallow, State::captured},
        {"firstMoveUp", State::candidate, changed(2, 10), swallow, State::captured},
        {"firstMoveDown", State::candidate, changed(-2, -10), swallow, State::captured},
        {"firstMoveDiagonal", State::candidate, changed(10, 6), pass, State::rejected},
        {"firstMoveDownNothingToReturnTo", State::candidate, changed(0, -10), pass, State::rejected,
         60, false},
        {"candidateCancelled", State::candidate, cancelled(), pass, State::rejected},
        {"candidateNaN", State::candidate, changed(nan, 1), pass, State::rejected},
        {"candidateInfinite", State::candidate, changed(10, inf), pass, State::rejected},
        {"candidateZeroDistance", State::candidate, changed(10, 0), pass, State::rejected, 0},
        {"candidateNaNDistance", State::candidate, changed(10, 0), pass, State::rejected, nan},
        {"candidateOtherModifiers", State::candidate, withOthers(changed(10, 0)), pass,
         State::rejected},
        {"candidateStillWaits", State::candidate, changed(0, 0), pass, State::candidate},
        {"candidateEndedWithoutMovement", State::candidate, ended(), pass, State::idle},
        {"capturedEnded", State::captured, ended(), swallow, State::tail},
        {"capturedCancelled", State::captured, cancelled(), swallow, State::tail},
        {"capturedNaN", State::captured, changed(nan, 0), swallow, State::tail},
        {"capturedNegativeDistance", State::captured, changed(1, 0), swallow, State::tail, -5},
        {"capturedInfiniteDistance", State::captured, changed(1, 0), swallow, State::tail, inf},
        {"capturedOtherModifiers", State::captured, withOthers(changed(1, 0)), swallow,
         State::tail},
        {"capturedKeepsAltReleased", State::captured, changed(1, 0), swallow, State::captured},
        {"idleEnded", State::idle, ended(), pass, State::idle},
        {"idleCancelled", State::idle, cancelled(), pass, State::idle},
        {"idleChanged", State::idle, changed(5, 0), pass, State::idle},
        {"rejectedChanged", State::rejected, changed(50, 0), pass, State::rejected},
        {"rejectedEnded", State::rejected, ended(), pass, State::idle},
        {"rejectedCancelled", State::rejected, cancelled(), pass, State::idle},
        {"tailChanged", State::tail, changed(50, 0), swallow, State::tail},
        {"tailEnded", State::tail, ended(), swallow, State::tail},
        {"tailCancelled", State::tail, cancelled(), swallow, State::tail},
        {"momentumOfCapturedGoesOn", State::captured, momentum(phase::changed), swallow,
         State::captured},
        {"momentumOfTailGoesOn", State::tail, momentum(phase::began), swallow, State::tail},
        {"momentumOfRejectedPasses", State::rejected, momentum(phase::changed), pass,
         State::rejected},
    };
    // Shared rows run first, then the specific ones. Each gets its own recognizer, so a new row
    // can be put anywhere.
    rows.insert(rows.end(), specific.begin(), specific.end());
    return rows;
}

const char* nameOf(State s) {
    switch (s) {
        case State::idle:
            return "idle";
        case State::candidate:
            return "candidate";
        case State::captured:
            return "captured";
        case State::rejected:
            return "rejected";
        case State::tail:
            return "tail";
    }
    return "?";
}

TEST(OptionSwipeTest, StateTable) {
    for (const Transition& row : transitions()) {
        SCOPED_TRACE(row.name + " from " + nameOf(row.from));
        OptionSwipe recognizer;
        for (const SwipeScroll& e : reach(row.from)) {
            recognizer.consume(e, 60, true);
        }
        // Stops the whole test if the prefix failed to reach the starting state, since the row's
        // result would then say nothing about the transition it names.
        ASSERT_EQ(recognizer.state, row.from);
        const Answer answer = recognizer.consume(row.event, row.distance, row.canReturnToProject);
        EXPECT_EQ(answer, row.answer);
        EXPECT_EQ(recognizer.state, row.to) << nameOf(recognizer.state);
        // Comparing with a new recognizer is stricter than comparing the state: leftover distance
        // or a leftover axis would also fail, provided the equality covers it, and could otherwise
        // count toward the next gesture.
        if (row.to == State::idle) {
            EXPECT_EQ(recognizer, OptionSwipe{}) << "idle means reset";
        }
    }
}

// Whole gestures: each step names the event and the answer it must get.
struct Step {
    // Answers are checked per step because the end state alone would not show a swipe that fired
    // too early, fired twice or let one event through.
    SwipeScroll event;
    Answer answer;
};
struct Gesture {
    std::string name;
    std::vector<Step> steps;
    State end;
    // Holds for the whole gesture; WholeGestures passes it with each step, along with a distance
    // of 60.
    bool canReturnToProject = true;
};

std::vector<Gesture> gestures() {
    const auto next = fires(SwipeAction::horizontal(1));
    const auto previous = fires(SwipeAction::horizontal(-1));
    // Movement adds up across events, including movement carried by began: -10 then -50 gives -60
    // and fires the step -1. In the natural case six inverted deltas of -10 count as +60, so the
    // sixth fires the step +1. After a wheel event, 40 more points do not join the earlier 30,
    // because the recognizer is idle and waits for a new began. After another modifier interrupts
    // a capture, a further 60 points are swallowed but fire nothing.
    return {
        {"reachesTheDistanceExactly",
         {{began(), pass},
          {changed(30, 0), swallow},
          {changed(29.9, 0), swallow},  // 59.9: not yet
          {changed(0.1, 0), next},      // 60
          {changed(40, 0), swallow},    // fires once
          {ended(), swallow}},
         State::tail},
        {"leftwardIsMinusOne",
         {{began(-10, 0), swallow}, {changed(-50, 0), previous}, {ended(), swallow}},
         State::tail},
        {"tooMuchVerticalDriftWaits",
         {{began(), pass},
          {changed(40, 0), swallow},
          {changed(0, 40), swallow},   // x 40, y 40
          {changed(30, 0), swallow},   // x 70 >= 60 but 70 < 2 * 40
          {changed(-20, 0), swallow},  // x 50
          {changed(0, -40), swallow},  // y 0, x 50 < 60
          {changed(10, 0), next}},
         State::captured},
        {"upShowsUnassigned",
         {{began(), pass},
          {changed(0, 30), swallow},
          {changed(2, 30), fires(SwipeAction::unassigned())}},
         State::captured},
        {"downReturns",
         {{began(), pass},
          {changed(0, -30), swallow},
          {changed(0, -30), fires(SwipeAction::previousProject())}},
         State::captured},
        {"downWithNothingToReturnTo",
         {{began(), pass}, {changed(0, -30), pass}, {changed(0, -60), pass}, {ended(), pass}},
         State::idle,
         false},
        {"diagonalFirstMove",
         {{began(), pass}, {changed(20, 15), pass}, {changed(100, 0), pass}},
         State::rejected},
        {"altAndCommand",
         {{withOthers(began()), pass}, {changed(100, 0), pass}, {ended(), pass}},
         State::idle},
        {"naturalScrollingSameFingersSameStep",
         {{natural(began(-10, 0)), swallow},
          {natural(changed(-10, 0)), swallow},
          {natural(changed(-10, 0)), swallow},
          {natural(changed(-10, 0)), swallow},
          {natural(changed(-10, 0)), swallow},
          {natural(changed(-10, 0)), next}},
         State::captured},
        {"naturalScrollingUp",
         {{natural(began()), pass}, {natural(changed(0, -70)), fires(SwipeAction::unassigned())}},
         State::captured},
        {"momentumSwallowedUntilItEnds",
         {{began(60, 0), next},
          {ended(), swallow},
          {momentum(phase::began), swallow},
          {momentum(phase::changed), swallow},
          {momentum(phase::ended), swallow},
          {momentum(phase::began), pass}},
         State::idle},
        {"shortSwipeStillSwallowedToTheEnd",
         {{began(10, 0), swallow}, {ended(), swallow}, {momentum(phase::ended), swallow}},
         State::idle},
        {"wheelPassesAndResets",
         {{began(30, 0), swallow}, {wheel(), pass}, {changed(40, 0), pass}},
         State::idle},
        {"otherModifierEndsCapture",
         {{began(10, 0), swallow},
          {withOthers(changed(60, 0)), swallow},
          {changed(60, 0), swallow}},
         State::tail},
    };
}

TEST(OptionSwipeTest, WholeGestures) {
    for (const Gesture& gesture : gestures()) {
        SCOPED_TRACE(gesture.name);
        OptionSwipe recognizer;
        // A wrong answer does not stop the loop, so later mismatches in the same gesture may only
        // follow from the first. The step number in the trace shows where to begin reading.
        for (std::size_t i = 0; i < gesture.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const Answer answer =
                recognizer.consume(gesture.steps[i].event, 60, gesture.canReturnToProject);
            EXPECT_EQ(answer, gesture.steps[i].answer);
        }
        EXPECT_EQ(recognizer.state, gesture.end) << nameOf(recognizer.state);
    }
}

// The fields are read directly because an answer shows only that the distance was reached, not the
// sign or size of what was stored before that.
TEST(OptionSwipeTest, NaturalScrollingAccumulatesTheFingerDirection) {
    OptionSwipe recognizer;
    recognizer.consume(natural(began()), 60, true);
    recognizer.consume(natural(changed(-10, 0)), 60, true);
    // Ten points are enough to choose the axis though far short of 60, so the axis is settled well
    // before anything fires.
    EXPECT_EQ(recognizer.axis, Axis::horizontal);
    EXPECT_EQ(recognizer.x, 10);
    // Both components are negated for inverted events: (-10, 2) adds (10, -2), taking x from 10 to
    // 20 and y from 0 to -2. Negating only x would make a downward drift look like an upward one.
    recognizer.consume(natural(changed(-10, 2)), 60, true);
    EXPECT_EQ(recognizer.x, 20);
    EXPECT_EQ(recognizer.y, -2);
}

}  // namespace
}  // namespace vormelo
