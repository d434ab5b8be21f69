/*
 * Exercises the life of a gesture controller: installing a scroll tap, delivering swipes,
 * reporting status, retrying after failures, sleeping and shutting down. Fakes replace the tap,
 * the main thread, the timers and the sleep notices, so a test decides when queued deliveries run
 * and when time passes. A swipe travels from the tap through a keyed session into the main-thread
 * queue and from there to onSwipe, and many tests change something between queueing and delivery.
 * Sessions sit in a process-wide registry, so each fixture test must leave it empty.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <vector>

#include "access/fake/ManualScheduler.h"
#include "gestures/TrackpadGestureController.h"
#include "gestures/fake/FakeGestureInput.h"
#include "manager/fake/ManualQueues.h"

namespace vormelo {
namespace {

using namespace std::chrono_literals;
namespace status = gesture_status;
namespace phase = scroll_phase;

SwipeScroll began(double dx = 0, double dy = 0) {
    return {.deltaX = dx, .deltaY = dy, .phase = phase::began, .precise = true, .option = true};
}
SwipeScroll changed(double dx, double dy) {
    return {.deltaX = dx, .deltaY = dy, .phase = phase::changed, .precise = true};
}
SwipeScroll ended() {
    return {.phase = phase::ended, .precise = true};
}

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        controller.onSwipe = [this](SwipeAction action) { swipes.push_back(action); };
    }
    void TearDown() override {
        // Nothing the controller made stays in the process-wide registry.
        controller.stop();
        EXPECT_EQ(GestureTapSessions::count(), 0u);
    }
    // The default threshold of 0.12 stands for 60 points, which is why the tests swipe 70 when
    // they want an action.
    void enable(double threshold = 0.12, bool reversed = false, bool canReturn = true) {
        controller.configure(true, threshold, reversed, canReturn);
    }
    FakeScrollTap& tap() {
        FakeScrollTap* live = input.live();
        EXPECT_NE(live, nullptr);
        return *live;
    }
    // A whole horizontal swipe of `distance` points on the live tap; the deliveries run.
    void swipe(double dx, double dy = 0) {
        // The live tap is fetched again for each event, and the queue is emptied at the end, so
        // swipes can be read straight after the call.
        tap().scroll(began());
        tap().scroll(changed(dx, dy));
        tap().scroll(ended());
        mainThread.runAll();
    }

    // The controller comes after the fakes it refers to, so it is destroyed before them.
    FakeGestureInput input;
    ManualMainThread mainThread;
    ManualScheduler timers;
    FakeSleepWatcher sleep;
    TrackpadGestureController controller{{input, mainThread, timers, &sleep}};
    std::vector<SwipeAction> swipes;
};

TEST_F(ControllerTest, ListensAndDeliversOnTheMainThread) {
    EXPECT_EQ(controller.status(), status::off);
    enable();
    EXPECT_EQ(controller.status(), status::listening);
    ASSERT_EQ(input.liveCount(), 1);
    EXPECT_TRUE(tap().attached);
    EXPECT_TRUE(tap().isEnabled());
    // The tap carries the key rather than a pointer to the controller. A late callback then finds
    // no session instead of a destroyed object.
    EXPECT_EQ(tap().key(), controller.sessionKey());

    EXPECT_FALSE(tap().scroll(began())) << "a candidate that has not moved passes through";
    EXPECT_TRUE(tap().scroll(changed(70, 0))) << "captured: swallowed";
    EXPECT_TRUE(swipes.empty()) << "delivered later, not inside the tap callback";
    mainThread.runAll();
    EXPECT_EQ(swipes, std::vector{SwipeAction::horizontal(1)});
}

TEST_F(ControllerTest, SameConfigurationTwiceKeepsEverything) {
    enable();
    const auto key = controller.sessionKey();
    int statusChanges = 0;
    // Connected after the first enable(), so the change from off to listening is not counted.
    QObject::connect(&controller, &TrackpadGestureController::statusChanged,
                     [&] { ++statusChanges; });
    enable();
    EXPECT_EQ(controller.sessionKey(), key);
    EXPECT_EQ(input.taps.size(), 1u);
    EXPECT_EQ(controller.status(), status::listening);
    EXPECT_EQ(statusChanges, 0);
}

TEST_F(ControllerTest, CanReturnToProjectOnlyUpdatesTheLiveSession) {
    enable(0.12, false, false);
    const auto key = controller.sessionKey();
    swipe(0, -70);
    EXPECT_TRUE(swipes.empty()) << "down with nothing to return to";

    // Only the permission to return has changed. The same key and a single tap show that the live
    // session took the new value without being rebuilt, and the same downward swipe now fires.
    enable(0.12, false, true);
    EXPECT_EQ(controller.sessionKey(), key);
    EXPECT_EQ(input.taps.size(), 1u);
    swipe(0, -70);
    EXPECT_EQ(swipes, std::vector{SwipeAction::previousProject()});
}

TEST_F(ControllerTest, ThresholdsAreClampedToADistance) {
    struct Case {
        double threshold;
        double distance;
    };
    // The distance is 500 points per unit, held between 30 and 150: 0.12 gives 60 and 0.2 gives
    // 100, while 0.01 would give 5 and becomes 30, and 0.5 would give 250 and becomes 150.
    // Negative values end at 30. NaN and infinity are not clamped but fall back to 60.
    const Case cases[] = {{0.01, 30},
                          {0.5, 150},
                          {0.12, 60},
                          {0.2, 100},
                          {std::numeric_limits<double>::quiet_NaN(), 60},
                          {std::numeric_limits<double>::infinity(), 60},
                          {-1, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        // Stopping first gives each threshold a new session, so no distance carries over from the
        // previous case.
        controller.stop();
        enable(c.threshold);
        swipes.clear();
        tap().scroll(began());
        tap().scroll(changed(c.distance - 0.01, 0));
        mainThread.runAll();
        EXPECT_TRUE(swipes.empty()) << "just short of the distance";
        tap().scroll(changed(0.01, 0));
        mainThread.runAll();
        EXPECT_EQ(swipes, std::vector{SwipeAction::horizontal(1)});
        tap().scroll(ended());
    }
}

TEST_F(ControllerTest, ReversedNegatesOnlyHorizontalSteps) {
    // The sign is flipped on the step, not on the finger movement: 70 points right give -1 instead
    // of +1, while up and down carry no direction to flip and keep their meaning.
    enable(0.12, true);
    swipe(70);
    swipe(-70);
    swipe(0, 70);
    swipe(0, -70);
    EXPECT_EQ(swipes, (std::vector{SwipeAction::horizontal(-1), SwipeAction::horizontal(1),
                                   SwipeAction::unassigned(), SwipeAction::previousProject()}));
}

TEST_F(ControllerTest, DeliveryFromAnOlderGenerationIsDropped) {
    enable();
    tap().scroll(began());
    tap().scroll(changed(70, 0));  // posted, not yet run
    enable(0.2);                   // a new tap, a new session
    // The action was queued by a session that enable(0.2) has since replaced. Delivering it would
    // act on a gesture judged by the old settings.
    mainThread.runAll();
    EXPECT_TRUE(swipes.empty());
    EXPECT_EQ(input.liveCount(), 1);
}

TEST_F(ControllerTest, DeliveryFromAnOlderRevisionIsDropped) {
    enable();
    tap().scroll(began());
    tap().scroll(changed(70, 0));
    // Unlike a changed threshold, a stop by the system keeps the session and its key, so the key
    // alone cannot show that the queued swipe is stale. The delivery must still be dropped.
    tap().stopBySystem();
    EXPECT_TRUE(tap().isEnabled()) << "the callback turns the tap on again";
    mainThread.runAll();
    EXPECT_TRUE(swipes.empty());
    // Seventy points would be enough to fire, but without a new began the recognizer is idle and
    // lets the movement pass.
    EXPECT_FALSE(tap().scroll(changed(70, 0))) << "the half-seen gesture was forgotten";
    swipe(70);
    EXPECT_EQ(swipes, std::vector{SwipeAction::horizontal(1)}) << "the same session goes on";
}

TEST_F(ControllerTest, StopReadsOffEvenWithNoTapEverInstalled) {
    controller.stop();
    EXPECT_EQ(controller.status(), status::off);
    input.trusted = false;
    // Missing access leaves no tap but does leave a retry pending. Stopping must therefore clean
    // up even when there is no tap to remove.
    enable();
    ASSERT_EQ(controller.status(), status::accessNeeded);
    EXPECT_TRUE(input.taps.empty());
    controller.stop();
    EXPECT_EQ(controller.status(), status::off);
    EXPECT_EQ(timers.pendingCount(), 0u) << "no retry";
    EXPECT_EQ(sleep.watchers(), 0u);
}

TEST_F(ControllerTest, MissingAccessIsRetriedEveryThreeSeconds) {
    input.trusted = false;
    enable();
    EXPECT_EQ(controller.status(), status::accessNeeded);
    input.trusted = true;
    // 2999 ms plus 1 ms pins the retry to exactly three seconds. The 30 seconds below span ten
    // more periods, in which a healthy tap must not be replaced.
    timers.advance(2999ms);
    EXPECT_EQ(controller.status(), status::accessNeeded);
    timers.advance(1ms);
    EXPECT_EQ(controller.status(), status::listening);
    timers.advance(30s);
    EXPECT_EQ(input.taps.size(), 1u) << "an enabled tap is left alone";
}

TEST_F(ControllerTest, FailuresSayWhichAndAreRetried) {
    struct Case {
        bool failTap;
        bool failSource;
        bool refuseEnable;
        const std::string& text;
    };
    const Case cases[] = {{true, false, false, status::tapUnavailable},
                          {false, true, false, status::sourceUnavailable},
                          {false, false, true, status::paused}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        controller.stop();
        // Assigning into the same object resets the fake while the controller's reference to it
        // stays valid. The controller is stopped beforehand so that no session still uses the old
        // taps.
        input = FakeGestureInput{};
        input.failTap = c.failTap;
        input.failSource = c.failSource;
        input.refuseEnable = c.refuseEnable;
        enable();
        EXPECT_EQ(controller.status(), c.text);
        // A tap that refuses to be enabled exists and keeps its session, so one stays live under
        // the paused status. When the tap or its source cannot be created, neither a live tap nor
        // a session may remain.
        EXPECT_EQ(input.liveCount(), c.refuseEnable ? 1 : 0) << "failed taps are invalidated";
        EXPECT_EQ(GestureTapSessions::count(), c.refuseEnable ? 1u : 0u);
        input.failTap = input.failSource = input.refuseEnable = false;
        timers.advance(3s);
        EXPECT_EQ(controller.status(), status::listening);
        EXPECT_EQ(input.liveCount(), 1);
    }
}

TEST_F(ControllerTest, SilentlyStoppedTapIsReplacedByTheRetry) {
    enable();
    const auto key = controller.sessionKey();
    // No callback reports this kind of stop, so only the three-second check can notice it. It
    // answers with a new tap and a new key, whereas a stop reported by the system is undone within
    // the same session.
    tap().stopSilently();
    timers.advance(3s);
    EXPECT_NE(controller.sessionKey(), key);
    EXPECT_EQ(input.liveCount(), 1);
    EXPECT_EQ(controller.status(), status::listening);
}

TEST_F(ControllerTest, SleepRemovesTheTapAndWakeInstallsANewOne) {
    enable();
    const auto key = controller.sessionKey();
    tap().scroll(began());
    tap().scroll(changed(70, 0));  // queued when the system went to sleep
    sleep.sleep();
    EXPECT_EQ(input.liveCount(), 0);
    EXPECT_TRUE(controller.isSleeping());
    EXPECT_EQ(controller.status(), status::listening) << "asleep keeps the last text";
    // Two retry periods pass here, so a timer left running during sleep would have installed a
    // tap.
    timers.advance(6s);
    EXPECT_EQ(input.liveCount(), 0) << "no retry while asleep";

    sleep.wake();
    ASSERT_EQ(input.liveCount(), 1);
    EXPECT_NE(controller.sessionKey(), key);
    // The swipe queued before sleep runs only now, when a new session is already listening. It
    // must not be credited to that session.
    mainThread.runAll();
    EXPECT_TRUE(swipes.empty()) << "the old session's action is dropped";
    swipe(70);
    EXPECT_EQ(swipes.size(), 1u);
}

TEST_F(ControllerTest, StatusSaysWhenThereIsNoTouchpad) {
    input.touchpad = false;
    enable();
    EXPECT_EQ(controller.status(), status::noTouchpad);
    input.touchpad = true;
    // No time is advanced, so the status has to follow the device notice itself and not wait for a
    // retry.
    input.devicesChanged();
    EXPECT_EQ(controller.status(), status::listening);
}

TEST_F(ControllerTest, DestroyingTheControllerEndsItsSession) {
    auto other = std::make_unique<TrackpadGestureController>(
        GestureControllerEnvironment{input, mainThread, timers, &sleep});
    other->configure(true, 0.12, false, true);
    // The fixture's own controller is never enabled in this test, so the one session counted
    // belongs to the second controller.
    ASSERT_EQ(GestureTapSessions::count(), 1u);
    FakeScrollTap* otherTap = input.live();
    otherTap->scroll(began());
    otherTap->scroll(changed(70, 0));
    // Destruction alone, without a call to stop(), must invalidate the tap and remove the session,
    // the retry timer and the sleep watcher.
    other.reset();
    EXPECT_EQ(GestureTapSessions::count(), 0u);
    EXPECT_TRUE(otherTap->invalidated);
    EXPECT_EQ(timers.pendingCount(), 0u);
    EXPECT_EQ(sleep.watchers(), 0u);
    mainThread.runAll();  // the queued delivery finds nothing
}

TEST(GestureTapSessionsTest, KeysAreNeverZero) {
    EXPECT_EQ(GestureTapSessions::keyAfter(0), 1u);
    EXPECT_EQ(GestureTapSessions::keyAfter(41), 42u);
    // Adding one to the largest 64-bit value wraps to 0, which is skipped, so the next key is 1.
    // Zero can then stand for no session.
    EXPECT_EQ(GestureTapSessions::keyAfter(std::numeric_limits<std::uint64_t>::max()), 1u);
}

TEST(GestureTapSessionsTest, UnknownKeysPassEventsThrough) {
    // This event moves 70 points at its very start, enough for a live session at the default
    // threshold to swallow it. The false results below therefore come from the missing session and
    // not from the event.
    const TapEvent event{TapEvent::Type::scroll, began(70, 0)};
    EXPECT_FALSE(GestureTapSessions::callback(0, event));
    EXPECT_FALSE(GestureTapSessions::callback(987654321, event));
}

}  // namespace
}  // namespace vormelo
