/*
 * Checks when the manager's state reaches the settings file and what a later manager can get back
 * from it. Most tests fill the fake desktop, start a manager, act on it, let settle() run the
 * queued work and then load settingsPath through a fresh StateStore, so the file is judged and not
 * only the state in memory. Without a save queue the file is written before the changing call
 * returns. Other tests put a queue into the environment, either to hold writes back or to count
 * them, and must do so before the manager is constructed from it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "manager/tests/ManagerFixture.h"

namespace vormelo::testing {
namespace {

using PersistenceTest = ManagerTest;

TEST_F(PersistenceTest, WritesOnlyWhenTheStateChanged) {
    fake.addWindow({.pid = editorPID, .title = "notes"});
    auto& m = startManager();
    ASSERT_TRUE(std::filesystem::exists(settingsPath));
    // Removing the file turns any later write into something visible: even a rewrite with the same
    // content would bring it back.
    std::filesystem::remove(settingsPath);
    m.refreshWindows();
    settle();
    // Four seconds of timers pass as well, so work started by a timer is covered along with the
    // explicit refresh.
    timers.advance(std::chrono::seconds(4));
    settle();
    EXPECT_FALSE(std::filesystem::exists(settingsPath)) << "unchanged scans write nothing";
    m.addProject("Work", "hammer");
    EXPECT_TRUE(std::filesystem::exists(settingsPath));
}

TEST_F(PersistenceTest, SavesLiveWindowsThenUnresolvedOnes) {
    auto state = PersistentState();
    const auto waiting = Identifier::random();
    // A window of a process that runs but was not read: kept for a later match.
    fake.addApplication(
        {.pid = 400, .name = "Hidden", .bundleID = "org.example.Hidden", .regular = false});
    // The record names process 400, carries the hidden mark and has no project or original frame.
    // No window on the fake desktop answers to it.
    state.windows = {{waiting, "org.example.Hidden", "later", "", 400, Instant{3}, std::nullopt,
                      true, std::nullopt}};
    writeSettings(state);
    const auto untitled = fake.addWindow({.pid = editorPID, .title = ""});
    auto& m = startManager();
    ASSERT_EQ(m.state().windows.size(), 2u);
    EXPECT_EQ(m.state().windows[0].id, idOf(untitled));
    EXPECT_EQ(m.state().windows[0].title, "") << "the title as read, not the shown one";
    EXPECT_EQ(m.state().windows[1].id, waiting);
    // Compares whole records in order, so the file must hold the live window first and the waiting
    // one second, just as memory does.
    EXPECT_EQ(StateStore(settingsPath).load().value().windows, m.state().windows);
}

TEST_F(PersistenceTest, ASaveFailureIsReportedAndRetried) {
    auto& m = make();
    // A directory at the path makes the write fail without any change to permissions. It stays
    // empty, which lets the plain remove() below delete it.
    std::filesystem::create_directories(settingsPath);  // a folder where the file goes
    m.addProject("Work", "hammer");
    ASSERT_TRUE(m.message());
    // rfind with position 0 can match only at the very start, so this tests the prefix and leaves
    // the cause that follows open.
    EXPECT_EQ(m.message()->rfind("Could not save settings: ", 0), 0u) << *m.message();
    std::filesystem::remove(settingsPath);
    m.addProject("More", "star");
    // The second save carries both additions: three projects to begin with, then "Work", whose own
    // save failed, and "More" make five.
    EXPECT_EQ(StateStore(settingsPath).load().value().projects.size(), 5u);
}

// The settings file written on its own queue, as the program does.
class BackgroundSaveTest : public ManagerTest {
protected:
    WindowManager& startWithSaveQueue() {
        auto env = environment();
        env.saveQueue = &saveQueue;
        manager = std::make_unique<WindowManager>(env, settingsPath);
        manager->start();
        settle();
        // Puts the state from the start on disk, so that a test begins with an existing file and
        // every job it counts comes from its own actions.
        saveQueue.runAll();
        return *manager;
    }
    std::size_t savedProjects() { return StateStore(settingsPath).load().value().projects.size(); }

    // settle() does not run these jobs. They wait until a test calls runOne() or runAll(), or
    // until the manager drains the queue at shutdown.
    ManualSerialQueue saveQueue;
};

TEST_F(BackgroundSaveTest, ChangedStatesAreWrittenOnTheSaveQueueTheNewestOnceForABurst) {
    auto& m = startWithSaveQueue();
    ASSERT_EQ(savedProjects(), 3u);
    m.addProject("Work", "hammer");
    m.addProject("More", "star");
    EXPECT_EQ(savedProjects(), 3u) << "nothing written on the main thread";
    EXPECT_EQ(saveQueue.pending(), 1u) << "the queued write takes the newer state";
    m.refreshWindows();
    settle();
    EXPECT_EQ(saveQueue.pending(), 1u) << "an unchanged state is not queued again";
    // One job is enough to go from three saved projects to five, because it writes the state as it
    // is when the job runs and not as it was when queued.
    saveQueue.runOne();
    EXPECT_EQ(savedProjects(), 5u);

    m.addProject("Later", "moon");
    ASSERT_EQ(saveQueue.pending(), 1u) << "a change after the write is written again";
    saveQueue.runOne();
    EXPECT_EQ(savedProjects(), 6u);
}

TEST_F(BackgroundSaveTest, AFailedWriteIsReportedAndTheSameStateIsTriedAgain) {
    auto& m = startWithSaveQueue();
    // The file has to go first, since create_directories cannot make a folder where a regular file
    // exists.
    std::filesystem::remove(settingsPath);
    std::filesystem::create_directories(settingsPath);  // a folder where the file goes
    m.addProject("Work", "hammer");
    saveQueue.runAll();
    EXPECT_FALSE(m.message()) << "reported on the main thread";
    // The write failed on the save queue, but its result is only handled once the main thread gets
    // its turn here.
    settle();
    ASSERT_TRUE(m.message());
    EXPECT_EQ(m.message()->rfind("Could not save settings: ", 0), 0u) << *m.message();

    std::filesystem::remove(settingsPath);
    // This refresh changes nothing in the state. It leads to a new job only because the failed
    // state does not count as saved.
    m.refreshWindows();
    settle();
    ASSERT_EQ(saveQueue.pending(), 1u) << "the unsaved state is queued again";
    saveQueue.runAll();
    EXPECT_EQ(savedProjects(), 4u);
}

TEST_F(BackgroundSaveTest, ShutdownWaitsForQueuedWrites) {
    const auto window = fake.addWindow({.pid = editorPID, .title = "notes"});
    auto& m = startWithSaveQueue();
    m.addProject("Work", "hammer");
    // Nothing runs the save queue by hand after addProject, so shutdown() itself has to see to it
    // that the pending write is done before it returns.
    m.shutdown();
    EXPECT_EQ(saveQueue.pending(), 0u);
    const auto saved = StateStore(settingsPath).load().value();
    EXPECT_EQ(saved.projects.size(), 4u);
    ASSERT_EQ(saved.windows.size(), 1u);
    EXPECT_EQ(saved.windows[0].id, idOf(window));
}

// A settings writer that writes at once and counts the writes.
class CountingSaveQueue : public SerialQueue {
public:
    void async(std::function<void()> job) override {
        // The job runs before async() returns, so a test can read the file right after the call,
        // and the count equals the number of jobs handed in.
        ++writes;
        job();
    }
    // Runs its job without counting it, so `writes` stands for async jobs alone.
    void sync(std::function<void()> job) override { job(); }
    int writes = 0;
};

TEST_F(PersistenceTest, ASwitchAndTheWindowsItRestoresAreSavedOnceItsBatchEnds) {
    const auto a = fake.addWindow({.pid = editorPID, .title = "a"});
    const auto b = fake.addWindow({.pid = editorPID, .title = "b"});
    fake.addWindow({.pid = terminalPID, .title = "shell"});
    auto env = environment();
    CountingSaveQueue saves;
    env.saveQueue = &saves;
    // Once armed, the system reports each restore as soon as the window is back, while the
    // batch that restores it still runs.
    bool armed = false;
    std::map<std::uint32_t, bool> reported;
    // The batch reads this clock while it works, which gives the test a place to act in the middle
    // of it. The original clock is captured by value before the assignment; calling
    // env.batchClock.now from inside would recurse without end.
    env.batchClock.now = [&, now = env.batchClock.now] {
        for (const auto window : {a, b}) {
            if (armed && !fake.window(window)->minimized && !reported[window.window]) {
                // Marked before the event goes out, so a clock read caused by handling the event
                // cannot report the same window twice.
                reported[window.window] = true;
                emit events.windowDeminimized(window);
            }
        }
        return now();
    };
    auto state = PersistentState();
    // With the two applications in different projects, each switch hides the windows of one and
    // restores those of the other.
    state.appRules.insert_or_assign("org.example.Editor", state.projects[1].id);
    state.appRules.insert_or_assign("org.example.Terminal", state.projects[2].id);
    writeSettings(state);
    manager = std::make_unique<WindowManager>(env, settingsPath);
    auto& m = *manager;
    m.start();
    settle();
    m.switchProject(m.state().projects[2].id, false);
    settle();
    ASSERT_TRUE(managed(a)->isMinimizedByManager && managed(b)->isMinimizedByManager);

    armed = true;
    // Drops the saves made by the start and the first switch, so that only the switch back is
    // counted.
    saves.writes = 0;
    m.switchProject(m.state().projects[1].id, false);
    settle();
    EXPECT_TRUE(reported[a.window] && reported[b.window]);
    EXPECT_EQ(saves.writes, 1) << "the switch and its restores, once its batch has ended";
    const auto saved = StateStore(settingsPath).load().value();
    ASSERT_EQ(saved.windows.size(), 3u);
    // The switch back restored a and b and hid the shell in their place, so only the shell's
    // record may carry the mark.
    for (const auto& window : saved.windows)
        EXPECT_EQ(window.minimizedByManager, window.id != idOf(a) && window.id != idOf(b));
}

TEST_F(PersistenceTest, ASwitchWithoutABatchIsSavedAtOnce) {
    fake.addWindow({.pid = editorPID, .title = "a"});
    auto env = environment();
    CountingSaveQueue saves;
    env.saveQueue = &saves;
    manager = std::make_unique<WindowManager>(env, settingsPath);
    auto& m = *manager;
    m.start();
    settle();
    m.togglePause();  // nothing is arranged while paused
    settle();
    saves.writes = 0;
    const auto target = m.state().projects[2].id;
    m.switchProject(target, false);
    // Checked before any settle(): with no batch to wait for, the save has to happen inside
    // switchProject().
    EXPECT_EQ(saves.writes, 1);
    EXPECT_EQ(StateStore(settingsPath).load().value().activeProjectID, target);
}

TEST_F(PersistenceTest, RestoreOnlyTouchesWindowsWeHid) {
    // Minimised before the manager ever saw it, so it carries no mark and must be left as the user
    // put it.
    const auto mine =
        fake.addWindow({.pid = editorPID, .title = "user minimised", .minimized = true});
    auto& m = startManager();
    fake.clearWrites();
    m.restoreAll();
    settle();
    EXPECT_TRUE(fake.writes().empty());
    EXPECT_FALSE(m.message());
    EXPECT_TRUE(m.paused()) << "paused even with nothing to restore";
    EXPECT_TRUE(fake.window(mine)->minimized);
}

TEST_F(PersistenceTest, AFailedRestoreKeepsTheMarksForLater) {
    const auto state = writeRules(/*terminalOnly=*/true);
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    auto& m = startManager();
    m.switchProject(state.projects[1].id, false);
    settle();
    fake.refuse(FakeOperation::restore, AXError::cannotComplete);
    // Shutdown tries to restore the shell and is refused. Clearing the mark anyway would leave the
    // window hidden with no record that the manager had hidden it.
    m.shutdown();
    EXPECT_EQ(m.message(), "Terminal: The application did not respond.");
    EXPECT_TRUE(managed(shell)->isMinimizedByManager);
    const auto saved = StateStore(settingsPath).load().value();
    EXPECT_TRUE(saved.windows.at(0).minimizedByManager);
}

TEST_F(PersistenceTest, AfterACrashANewStartRecognisesAndRestoresHiddenWindows) {
    const auto state = writeRules(/*terminalOnly=*/true);
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    auto& first = startManager();
    first.switchProject(state.projects[1].id, false);
    settle();
    ASSERT_TRUE(fake.window(shell)->minimized);
    manager.reset();  // a crash: nothing restored

    // The new manager knows of the hidden shell only from the file written during the switch, and
    // it is deliberately not started.
    auto& second = make();
    second.recoverHiddenWindows();  // works before window control has started
    settle();
    EXPECT_FALSE(fake.window(shell)->minimized);
    EXPECT_TRUE(second.paused());
}

TEST_F(PersistenceTest, RecoveryWithoutPermissionPreservesTheRecords) {
    fake.setTrusted(false);
    auto& m = make();
    m.recoverHiddenWindows();
    settle();
    EXPECT_EQ(m.message(),
              "Enable window access, then retry hidden-window recovery. Saved recovery "
              "information has been preserved.");
    // No file existed before, so finding one here would mean that recovery had saved a state it
    // could not check against real windows.
    EXPECT_FALSE(std::filesystem::exists(settingsPath));
}

TEST_F(PersistenceTest, RecoveryWhileScanningDoesNothing) {
    auto& m = make();
    m.recoverHiddenWindows();
    // Nothing has run the queue yet, so the first recovery's scan is still waiting. The second
    // call must leave the count as it is.
    const auto pending = queue.pending();
    m.recoverHiddenWindows();
    EXPECT_EQ(queue.pending(), pending);
}

}  // namespace
}  // namespace vormelo::testing
