/*
 * Tests two schedulers of main-thread work: a manual one, whose clock moves only when a test
 * advances it, and the one driven by the Qt event loop. With the manual clock, exact times and
 * order can be checked. The Qt tests pump events until a condition holds, and so check only an
 * order that holds under load as well.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <string>
#include <vector>

#include "access/QtMainThreadScheduler.h"
#include "access/fake/ManualScheduler.h"

namespace vormelo {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ManualSchedulerTest, RunsDueWorkInOrderWithTheClockAtItsDueTime) {
    ManualScheduler scheduler;
    std::vector<std::string> log;
    // The text is captured by copy because the returned function runs long after the argument is
    // gone. It logs the clock as the work sees it, such as "a@100".
    auto note = [&](const std::string& what) {
        return [&, what] { log.push_back(what + "@" + std::to_string(scheduler.now().count())); };
    };
    scheduler.schedule(300ms, note("c"));
    scheduler.schedule(100ms, note("a"));
    scheduler.schedule(100ms, note("b"));  // same time: in the order of scheduling
    const auto cancelled = scheduler.schedule(200ms, note("cancelled"));
    scheduler.cancel(cancelled);
    scheduler.cancel(cancelled);  // twice is harmless
    scheduler.cancel(12345);      // unknown too

    // Passes 100 twice, but not 300; the work due at 200 was cancelled. The next due time is
    // counted from now: 300 - 250 = 50.
    scheduler.advance(250ms);
    EXPECT_THAT(log, ElementsAre("a@100", "b@100"));
    EXPECT_EQ(scheduler.now(), 250ms);
    EXPECT_EQ(scheduler.nextDue(), 50ms);

    scheduler.advance(50ms);
    EXPECT_THAT(log, ElementsAre("a@100", "b@100", "c@300"));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_EQ(scheduler.nextDue(), std::nullopt);
}

TEST(ManualSchedulerTest, WorkScheduledByWorkRunsInTheSameAdvanceWhenDue) {
    ManualScheduler scheduler;
    std::vector<std::string> log;
    scheduler.schedule(100ms, [&] {
        log.push_back("outer");
        scheduler.schedule(50ms, [&] { log.push_back("inner"); });
        scheduler.schedule(500ms, [&] { log.push_back("later"); });
    });
    // The inner work is due at 100 + 50 = 150, within this advance; the later one at 600 stays
    // pending.
    scheduler.advance(200ms);
    EXPECT_THAT(log, ElementsAre("outer", "inner"));
    EXPECT_EQ(scheduler.pendingCount(), 1u);
}

TEST(ManualSchedulerTest, RepeatingWorkRunsEveryIntervalUntilItCancelsItself) {
    ManualScheduler scheduler;
    int ticks = 0;
    // Declared before the work, which captures it by reference and reads the ID after the
    // assignment below.
    MainThreadScheduler::TaskID task = 0;
    task = scheduler.scheduleRepeating(2s, [&] {
        if (++ticks == 3) {
            scheduler.cancel(task);
        }
    });
    scheduler.advance(1999ms);
    EXPECT_EQ(ticks, 0);
    scheduler.advance(1ms);
    EXPECT_EQ(ticks, 1);
    // There is time for some thirty more runs, but the third one, at 6 s, cancels the task.
    scheduler.advance(60s);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// Runs the Qt event loop until `condition` holds or `deadline` passes.
template <typename Condition>
bool processEventsUntil(Condition condition, std::chrono::milliseconds deadline = 5s) {
    // Bounds the wait, so work that never runs fails the test instead of hanging it.
    QDeadlineTimer timer(deadline);
    while (!condition()) {
        if (timer.hasExpired()) {
            return false;
        }
        // The limit of 10 ms returns control regularly, so that condition and deadline are checked
        // again.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

TEST(QtMainThreadSchedulerTest, RunsOneShotAndRepeatingWorkAndHonoursCancel) {
    QtMainThreadScheduler scheduler;
    std::vector<std::string> log;
    const auto cancelled = scheduler.schedule(10ms, [&] { log.push_back("cancelled"); });
    scheduler.cancel(cancelled);
    scheduler.schedule(30ms, [&] { log.push_back("late"); });
    scheduler.schedule(1ms, [&] {
        log.push_back("early");
        // Scheduling and cancelling from inside work is allowed.
        scheduler.schedule(0ms, [&] { log.push_back("nested"); });
    });
    int ticks = 0;
    MainThreadScheduler::TaskID repeating = 0;
    repeating = scheduler.scheduleRepeating(5ms, [&] {
        if (++ticks == 3) {
            scheduler.cancel(repeating);
        }
    });

    ASSERT_TRUE(processEventsUntil([&] { return log.size() >= 3 && ticks >= 3; }));
    // Under load "late" may overtake "nested"; "early" always runs before the work it schedules.
    EXPECT_THAT(log, ::testing::UnorderedElementsAre("early", "nested", "late"));
    EXPECT_EQ(log[0], "early");
    // Nothing more comes: the cancelled tasks stay cancelled.
    const auto quiet = scheduler.schedule(50ms, [&] { log.push_back("marker"); });
    (void)quiet;
    ASSERT_TRUE(processEventsUntil([&] { return log.back() == "marker"; }));
    // The marker is due 50 ms later, ten intervals of the repeating task, so a fourth tick would
    // have shown by now.
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(log.size(), 4u);
}

TEST(QtMainThreadSchedulerTest, DestroyingTheSchedulerDropsPendingWork) {
    // Outlives the scheduler, so work that wrongly survived could still write to it.
    bool ran = false;
    {
        QtMainThreadScheduler scheduler;
        scheduler.schedule(1ms, [&] { ran = true; });
    }
    QtMainThreadScheduler witness;
    bool witnessRan = false;
    // Due well after the dropped 1 ms, so that work would have run before this.
    witness.schedule(20ms, [&] { witnessRan = true; });
    ASSERT_TRUE(processEventsUntil([&] { return witnessRan; }));
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace vormelo
