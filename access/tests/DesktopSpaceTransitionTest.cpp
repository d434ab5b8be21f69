/*
 * Tests DesktopSpaceTransition's rules without a window system, using a recording anchor, a
 * hand-fired source of space changes and a manual clock. A test sets the answers the environment
 * gives, calls begin(), then moves things along with notify() or advance() and compares the
 * answers and anchor calls collected so far. Everything runs synchronously on one thread, so a
 * missing answer is a real result and not a matter of waiting longer. The final test covers
 * WindowEventsSpaceChanges, which turns window signals into the notifications the transition
 * listens for.
 */
#include "access/DesktopSpaceTransition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/WindowEvents.h"
#include "access/fake/ManualScheduler.h"

namespace vormelo {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records what the transition does with its anchor, in order.
struct AnchorLog {
    std::vector<std::string> calls;
    bool onActiveSpace = false;
    AXError activation = AXError::success;
};

class RecordingAnchor : public SpaceAnchor {
public:
    explicit RecordingAnchor(AnchorLog& log) : log_(log) {}
    void moveTo(Point origin) override {
        log_.calls.push_back("moveTo " + std::to_string(static_cast<int>(origin.x)) + "," +
                             std::to_string(static_cast<int>(origin.y)));
    }
    void orderFront() override { log_.calls.push_back("orderFront"); }
    void orderOut() override { log_.calls.push_back("orderOut"); }
    AXError activateApplication() override {
        log_.calls.push_back("activate");
        return log_.activation;
    }
    bool isOnActiveSpace() override { return log_.onActiveSpace; }

private:
    // The transition owns the anchor, so the log lives outside it, where a test can read the calls
    // and change the replies. It must be declared before the transition to outlive it.
    AnchorLog& log_;
};

// Holds at most one observer: a new one replaces the old, and notify() without one does nothing,
// which lets tests fire changes after a transition has ended.
class ManualSpaceChanges : public SpaceChangeSource {
public:
    void startObserving(std::function<void()> onChange) override { observer_ = onChange; }
    void stopObserving() override { observer_ = nullptr; }
    bool observing() const { return observer_ != nullptr; }
    void notify() {
        if (observer_) {
            auto copy = observer_;  // the observer may stop observing while it runs
            copy();
        }
    }

private:
    std::function<void()> observer_;
};

class DesktopSpaceTransitionTest : public ::testing::Test {
protected:
    // The lambdas read the fixture's fields when they are called, so a test may change fullScreen
    // or anchorCanBeMade after construction and the next begin() sees the new value.
    DesktopSpaceTransitionTest()
        : transition(DesktopSpaceTransition::Environment{
              .frontmostFullScreenState = [this] { return fullScreen; },
              .makeAnchor = [this]() -> std::unique_ptr<SpaceAnchor> {
                  ++anchorsMade;
                  if (!anchorCanBeMade) {
                      return nullptr;
                  }
                  return std::make_unique<RecordingAnchor>(anchor);
              },
              .mainScreenVisibleFrame =
                  [] {
                      return std::optional(Rect{0, 30, 1920, 1050});
                  },
              .spaceChanges = &spaceChanges,
              .scheduler = &scheduler}) {}

    // A completion that appends its answer, tagged with the caller's name, to `answers`.
    DesktopSpaceTransition::Completion answerTo(const std::string& caller) {
        // The name is captured by value, because the completion may be called long after the
        // string passed in has gone.
        return [this, caller](bool ok) { answers.push_back(caller + (ok ? ":true" : ":false")); };
    }

    std::optional<bool> fullScreen = true;
    bool anchorCanBeMade = true;
    int anchorsMade = 0;
    AnchorLog anchor;
    ManualSpaceChanges spaceChanges;
    ManualScheduler scheduler;
    std::vector<std::string> answers;
    // Declared last so that it is destroyed first, while the scheduler and the change source it
    // withdraws from still exist.
    DesktopSpaceTransition transition;
};

// With no full-screen window there is nothing to leave, so the answer is true; an unknown state
// gives false. Neither path makes an anchor, starts the time-out or begins observing.
TEST_F(DesktopSpaceTransitionTest, AnswersAtOnceWithoutAFullScreenWindow) {
    const struct {
        std::optional<bool> fullScreen;
        const char* answer;
    } cases[] = {{false, "a:true"}, {std::nullopt, "a:false"}};
    for (const auto& c : cases) {
        answers.clear();
        fullScreen = c.fullScreen;
        transition.begin(answerTo("a"));
        EXPECT_THAT(answers, ElementsAre(c.answer));
        EXPECT_FALSE(transition.inProgress());
    }
    EXPECT_EQ(anchorsMade, 0);
    EXPECT_FALSE(transition.hasAnchor());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_FALSE(spaceChanges.observing());
}

TEST_F(DesktopSpaceTransitionTest, AnswersTrueOnlyOnceTheAnchorIsOnTheActiveSpace) {
    transition.begin(answerTo("a"));

    // The visible frame starts at 0,30 and measures 1920 by 1050, so its centre is 960 across and
    // 30 + 525 = 555 down. Ignoring the frame's origin would give 525 instead.
    EXPECT_THAT(anchor.calls, ElementsAre("moveTo 960,555", "orderFront", "activate"));
    EXPECT_TRUE(transition.inProgress());
    EXPECT_TRUE(spaceChanges.observing());

    spaceChanges.notify();  // a change that leaves the anchor elsewhere
    EXPECT_THAT(answers, IsEmpty());

    anchor.onActiveSpace = true;
    spaceChanges.notify();
    EXPECT_THAT(answers, ElementsAre("a:true"));
    EXPECT_EQ(anchor.calls.back(), "orderOut");
    EXPECT_FALSE(transition.inProgress());
    EXPECT_FALSE(spaceChanges.observing());

    // The time-out was cancelled: no second answer, ever.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    scheduler.advance(10s);
    EXPECT_THAT(answers, ElementsAre("a:true"));
}

TEST_F(DesktopSpaceTransitionTest, TimesOutWithFalseAfterThreeSeconds) {
    transition.begin(answerTo("a"));
    scheduler.advance(2999ms);
    EXPECT_THAT(answers, IsEmpty());
    // 2999 + 1 makes exactly 3000 ms, so the two steps pin the limit from both sides.
    scheduler.advance(1ms);
    EXPECT_THAT(answers, ElementsAre("a:false"));
    EXPECT_EQ(anchor.calls.back(), "orderOut");
    EXPECT_FALSE(spaceChanges.observing());

    // A space change after the end changes nothing.
    anchor.onActiveSpace = true;
    spaceChanges.notify();
    EXPECT_THAT(answers, ElementsAre("a:false"));
}

TEST_F(DesktopSpaceTransitionTest, TwoQuickRequestsGetOneAnswerForTheSecondCaller) {
    transition.begin(answerTo("first"));
    transition.begin(answerTo("second"));
    anchor.onActiveSpace = true;
    spaceChanges.notify();
    // Goes past the three-second limit, so a time-out left running or a late answer to the first
    // caller would show up in the list.
    scheduler.advance(5s);
    EXPECT_THAT(answers, ElementsAre("second:true"));
    // The second request did not start a second transition.
    EXPECT_EQ(std::count(anchor.calls.begin(), anchor.calls.end(), "orderFront"), 1);
}

TEST_F(DesktopSpaceTransitionTest, FinishWhileIdleDoesNothing) {
    transition.finish(false);
    transition.finish(true);
    EXPECT_THAT(answers, IsEmpty());
    EXPECT_THAT(anchor.calls, IsEmpty());
}

// A refusal ends the transition at once, except for the two codes that mean the operation is
// unsupported: then it goes on waiting, as the anchor may still reach the active space.
TEST_F(DesktopSpaceTransitionTest, ActivationRefusalAnswersFalseAtOnceUnlessUnsupported) {
    const struct {
        AXError activation;
        bool answeredAtOnce;
    } cases[] = {
        {AXError::failure, true},
        {AXError::cannotComplete, true},
        {AXError::apiDisabled, true},
        {AXError::notImplemented, false},
        {AXError::attributeUnsupported, false},
    };
    for (const auto& c : cases) {
        answers.clear();
        anchor.activation = c.activation;
        transition.begin(answerTo("a"));
        EXPECT_EQ(answers.size(), c.answeredAtOnce ? 1u : 0u) << static_cast<int>(c.activation);
        if (c.answeredAtOnce) {
            EXPECT_EQ(answers[0], "a:false");
            EXPECT_EQ(scheduler.pendingCount(), 0u);
        }
        // Does nothing for the cases already answered. For the others it calls the completion with
        // false, and that entry is cleared at the start of the next round.
        transition.finish(false);  // ends the waiting ones
    }
    EXPECT_EQ(anchorsMade, 1);  // one anchor serves every transition
}

TEST_F(DesktopSpaceTransitionTest, DroppedCompletionIsNeverCalledButANewRequestGetsTheAnswer) {
    transition.begin(answerTo("cancelled"));
    // Only the completion is dropped. The transition itself goes on until its time-out, which is
    // why the clock is advanced before inProgress() is checked.
    transition.dropCompletion();
    scheduler.advance(3s);
    EXPECT_THAT(answers, IsEmpty());
    EXPECT_FALSE(transition.inProgress());

    transition.begin(answerTo("cancelled"));
    transition.dropCompletion();
    // The transition begun above is still under way, so this call just supplies the completion
    // that was missing, and the change below answers it.
    transition.begin(answerTo("new"));
    anchor.onActiveSpace = true;
    spaceChanges.notify();
    EXPECT_THAT(answers, ElementsAre("new:true"));
}

TEST_F(DesktopSpaceTransitionTest, AnAnchorThatCannotBeMadeAnswersFalse) {
    anchorCanBeMade = false;
    transition.begin(answerTo("a"));
    EXPECT_THAT(answers, ElementsAre("a:false"));
    EXPECT_FALSE(transition.inProgress());
    // The failure must leave no time-out behind, or it would fire later for a transition that has
    // already answered.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(DesktopSpaceTransitionLifetimeTest, DestroyingTheTransitionWithdrawsItsCallbacks) {
    ManualScheduler scheduler;
    ManualSpaceChanges spaceChanges;
    AnchorLog log;
    bool called = false;
    {
        DesktopSpaceTransition transition({
            .frontmostFullScreenState = [] { return std::optional(true); },
            .makeAnchor = [&] { return std::make_unique<RecordingAnchor>(log); },
            .mainScreenVisibleFrame = [] { return std::optional<Rect>(); },
            .spaceChanges = &spaceChanges,
            .scheduler = &scheduler,
        });
        transition.begin([&](bool) { called = true; });
        EXPECT_THAT(log.calls, ElementsAre("orderFront", "activate"));  // no display: no move
    }
    // The scope's end destroyed the transition in mid-wait. A time-out or observer left behind
    // would call into a destroyed object, and the completion must stay silent instead of receiving
    // false.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_FALSE(spaceChanges.observing());
    scheduler.advance(5s);
    EXPECT_FALSE(called);
}

TEST(WindowEventsSpaceChangesTest, DesktopAndActiveWindowChangesReachTheObserverUntilItStops) {
    WindowEvents events;
    WindowEventsSpaceChanges changes(events);
    int calls = 0;
    int replacedCalls = 0;
    changes.startObserving([&] { ++replacedCalls; });
    changes.startObserving([&] { ++calls; });  // replaces the first observer

    emit events.activeSpaceChanged();
    emit events.activeWindowChanged();
    emit events.windowCreated(WindowElement{7}, 1);  // not a space change
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(replacedCalls, 0);

    // An observer may stop observing from inside its own call, as the transition does.
    changes.startObserving([&] {
        ++calls;
        changes.stopObserving();
    });
    emit events.activeSpaceChanged();
    emit events.activeSpaceChanged();
    // Two calls from before plus one: the first signal reaches the observer, which stops itself,
    // so the second finds nobody listening.
    EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace vormelo
