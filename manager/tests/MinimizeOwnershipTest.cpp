// Which hidden windows are ours: a window is ours from the moment its minimise request leaves,
// however late the window manager carries it out, and the mark left on the window lets a later
// run recognise it when the saved records cannot.
#include <functional>

#include "manager/tests/ManagerFixture.h"

namespace vormelo::testing {
namespace {

using MinimizeOwnershipTest = ManagerTest;

// The slow window stands for a window manager that accepts the request and acts on it later.
// Ownership has to follow the request, not the visible state: between the two the window is ours
// and still on screen.
TEST_F(MinimizeOwnershipTest, AMinimiseTheWindowManagerCarriesOutLateIsStillOurs) {
    const auto state = writeRules(/*terminalOnly=*/true);
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell", .slowMinimize = true});
    auto& m = startManager();

    m.switchProject(state.projects[1].id, false);
    settle();
    // The streamed text is evaluated only when the check fails, and then there is a message to
    // dereference.
    EXPECT_FALSE(m.message()) << *m.message();
    EXPECT_TRUE(managed(shell)->isMinimizedByManager);
    EXPECT_FALSE(managed(shell)->isMinimized) << "not carried out yet";
    EXPECT_EQ(fake.window(shell)->hiddenMark, idOf(shell)) << "marked before the request";

    fake.finishSlowMinimizes();
    // The test emits no event for the late minimise, so this refresh is how the manager comes to
    // see it.
    m.refreshWindows();
    settle();
    EXPECT_TRUE(managed(shell)->isMinimized);
    EXPECT_TRUE(managed(shell)->isMinimizedByManager);
    // Read back from disk by a separate store: the ownership has to be in the saved record, not
    // just in memory. The test has one window, so its record is at index 0.
    EXPECT_TRUE(StateStore(settingsPath).load().value().windows.at(0).minimizedByManager);

    m.switchProject(state.projects[2].id, false);
    settle();
    EXPECT_FALSE(fake.window(shell)->minimized);
    EXPECT_FALSE(fake.window(shell)->hiddenMark) << "the mark goes with the restore";
}

// On the switch back the window is still on screen, so there is no hidden window to restore yet.
// If ownership ended there, the late minimise would pass for the user's and the window would stay
// hidden in its own active project.
TEST_F(MinimizeOwnershipTest, SwitchingBackBeforeTheLateMinimiseStillBringsTheWindowBack) {
    const auto state = writeRules(/*terminalOnly=*/true);
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell", .slowMinimize = true});
    auto& m = startManager();
    m.switchProject(state.projects[1].id, false);
    settle();
    m.switchProject(state.projects[2].id, false);
    settle();
    EXPECT_TRUE(managed(shell)->isMinimizedByManager) << "its minimise may still come";

    fake.finishSlowMinimizes();  // the window manager wakes up and hides it after all
    m.refreshWindows();
    settle();
    EXPECT_FALSE(fake.window(shell)->minimized) << "its project is active: it comes back";
    EXPECT_FALSE(managed(shell)->isMinimizedByManager);
    EXPECT_FALSE(fake.window(shell)->hiddenMark);
}

TEST_F(MinimizeOwnershipTest, AMinimiseCarriedOutAfterQuittingIsRestoredByTheNextRun) {
    const auto state = writeRules(/*terminalOnly=*/true);
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell", .slowMinimize = true});
    startManager().switchProject(state.projects[1].id, false);
    settle();
    manager->shutdown();
    EXPECT_TRUE(StateStore(settingsPath).load().value().windows.at(0).minimizedByManager)
        << "the window manager that has not answered may still hide it";
    manager.reset();
    fake.finishSlowMinimizes();
    ASSERT_TRUE(fake.window(shell)->minimized);

    startManager().shutdown();
    EXPECT_FALSE(fake.window(shell)->minimized);
    EXPECT_FALSE(fake.window(shell)->hiddenMark);
}

// A window manager that took the minimise and did nothing with it (the quit came before the
// first one showed that it never will): quitting leaves no record that Vormelo hid the window,
// and no mark on it.
TEST_F(MinimizeOwnershipTest, AMinimiseTheWindowManagerIgnoredIsNotRecordedAfterQuitting) {
    const auto state = writeRules(/*terminalOnly=*/true);
    const auto shell =
        fake.addWindow({.pid = terminalPID, .title = "shell", .ignoresMinimize = true});
    auto& m = startManager();
    m.switchProject(state.projects[1].id, false);
    settle();
    ASSERT_TRUE(managed(shell)->isMinimizedByManager) << "its minimise may still come";
    ASSERT_EQ(fake.window(shell)->hiddenMark, idOf(shell));

    m.shutdown();
    EXPECT_FALSE(fake.window(shell)->minimized);
    EXPECT_FALSE(fake.window(shell)->hiddenMark);
    EXPECT_FALSE(StateStore(settingsPath).load().value().windows.at(0).minimizedByManager);
    EXPECT_TRUE(m.ownedMinimizations().empty());
}

// The quit comes while a switch's batch is queued: the batch runs first and brings the window
// back, its completion is left behind, and the window is not saved as hidden all the same.
TEST_F(MinimizeOwnershipTest, AWindowABatchBroughtBackRightBeforeAQuitIsNotSavedAsHidden) {
    const auto state = writeRules(/*terminalOnly=*/true);
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    auto& m = startManager();
    m.switchProject(state.projects[1].id, false);
    settle();
    ASSERT_TRUE(fake.window(shell)->minimized);
    ASSERT_TRUE(StateStore(settingsPath).load().value().windows.at(0).minimizedByManager);

    m.switchProject(state.projects[2].id, false);
    m.shutdown();
    EXPECT_FALSE(fake.window(shell)->minimized);
    EXPECT_FALSE(StateStore(settingsPath).load().value().windows.at(0).minimizedByManager);
}

// The mark goes on before the request, so after a refusal it must not remain: it would claim a
// window that the manager never hid.
TEST_F(MinimizeOwnershipTest, ARefusedMinimiseIsNotOurs) {
    const auto state = writeRules(/*terminalOnly=*/true);
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    fake.refuse(FakeOperation::minimize, AXError::cannotComplete);
    auto& m = startManager();
    m.switchProject(state.projects[1].id, false);
    settle();
    EXPECT_FALSE(fake.window(shell)->hiddenMark);
    EXPECT_FALSE(managed(shell)->isMinimizedByManager);
    EXPECT_EQ(m.message(), "Terminal: The application did not respond.");
}

// After a crash, windows whose saved record cannot be matched by title and process are still
// recognised through their mark: their identity, project and hidden state come back.
struct Disturbance {
    // Becomes the end of the test's name through the generator passed to the instantiation, so it
    // has to be unique there and made of letters and digits.
    const char* name;
    // Runs after the first manager is gone and before the next one starts. The handles stay usable
    // because the fake window system outlives both managers.
    std::function<void(FakeWindowSystem&, WindowElement first, WindowElement second)> apply;
};

// WithParamInterface rather than TestWithParam, since the fixture already derives from
// ::testing::Test. The leading colons are needed: inside vormelo::testing a bare testing names
// this namespace.
class RecognisedAfterACrashTest : public MinimizeOwnershipTest,
                                  public ::testing::WithParamInterface<Disturbance> {};

// The two windows go to different projects, so recognising them as ours is not enough: with their
// identities swapped, showing the first project would bring back the wrong window.
TEST_P(RecognisedAfterACrashTest, EachHiddenWindowKeepsItsProjectAndComesBack) {
    auto state = PersistentState();
    state.activeProjectID = state.projects[0].id;
    writeSettings(state);
    const auto first = fake.addWindow({.pid = terminalPID, .title = "shell"});
    const auto second = fake.addWindow({.pid = terminalPID, .title = "shell"});
    auto& m = startManager();
    m.assignWindow(idOf(first), state.projects[1].id);
    m.assignWindow(idOf(second), state.projects[2].id);
    settle();
    m.switchProject(state.projects[0].id, false);
    settle();
    ASSERT_TRUE(fake.window(first)->minimized);
    ASSERT_TRUE(fake.window(second)->minimized);
    manager.reset();  // a crash: nothing restored

    GetParam().apply(fake, first, second);
    auto& next = startManager();
    // managed() returns null for a window the manager does not know, so the test stops here before
    // the checks below dereference it.
    ASSERT_TRUE(managed(first) && managed(second));
    EXPECT_TRUE(managed(first)->isMinimizedByManager);
    EXPECT_TRUE(managed(second)->isMinimizedByManager);
    next.switchProject(state.projects[1].id, false);
    settle();
    EXPECT_FALSE(fake.window(first)->minimized) << "its project is shown";
    EXPECT_TRUE(fake.window(second)->minimized) << "its project is still hidden";
    next.shutdown();
    EXPECT_FALSE(fake.window(second)->minimized);
}

// The first case changes nothing: one title and one process already fit both saved records. The
// others make the title or the process differ from what was saved.
INSTANTIATE_TEST_SUITE_P(
    Disturbances, RecognisedAfterACrashTest,
    ::testing::Values(Disturbance{"TwoWindowsOfOneProcessWithOneTitle",
                                  [](FakeWindowSystem&, WindowElement, WindowElement) {}},
                      Disturbance{
                          "RetitledWhileDown",
                          [](FakeWindowSystem& fake, WindowElement first, WindowElement second) {
                              fake.updateWindow(first, [](FakeWindow& w) { w.title = "vim"; });
                              fake.updateWindow(second, [](FakeWindow& w) { w.title = "make"; });
                          }},
                      Disturbance{"ItsProcessNumberNamesAnotherProcessNow",
                                  [](FakeWindowSystem& fake, WindowElement first, WindowElement) {
                                      // As for a remote client, whose number names no process of
                                      // its own here.
                                      fake.updateApplication(
                                          fake.window(first)->pid, [](FakeApplication& a) {
                                              a.launchDate = Instant{800'000'000};
                                          });
                                  }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(MinimizeOwnershipTest, AMarkedHiddenWindowIsRestoredEvenWithoutItsSavedRecord) {
    const auto state = writeRules(/*terminalOnly=*/true);
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    startManager().switchProject(state.projects[1].id, false);
    settle();
    manager.reset();
    // The file also held the rule for Terminal, so the next run starts without it and has the mark
    // to go by.
    std::filesystem::remove(settingsPath);  // nothing could be saved (a full disk)

    startManager().shutdown();
    EXPECT_FALSE(fake.window(shell)->minimized);
}

TEST_F(MinimizeOwnershipTest, NewsOfAnEarlierRestoreDoesNotTakeAWindowFromTheBatchHidingIt) {
    const auto state = writeRules(/*terminalOnly=*/true);
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    auto& m = startManager();
    m.switchProject(state.projects[1].id, false);
    settle();
    m.switchProject(state.projects[2].id, false);
    settle();
    ASSERT_FALSE(fake.window(shell)->minimized);

    m.switchProject(state.projects[1].id, false);  // its batch hides the window again
    // The order matters: the switch has queued the hiding batch but nothing has run yet, so this
    // news meets a batch under way. Taken for the user's restore, it would end the ownership, and
    // shutdown() would leave the window hidden.
    emit events.windowDeminimized(shell);          // late news of the restore before
    settle();
    EXPECT_TRUE(fake.window(shell)->minimized);
    EXPECT_TRUE(managed(shell)->isMinimizedByManager);
    EXPECT_TRUE(fake.window(shell)->hiddenMark);
    m.shutdown();
    EXPECT_FALSE(fake.window(shell)->minimized);
}

// The news of many restores arrives in one burst and is taken in one pass: none is lost.
TEST_F(MinimizeOwnershipTest, WindowsTheUserBringsBackTogetherAllLoseTheirMarks) {
    const auto state = writeRules(/*terminalOnly=*/true);
    std::vector<WindowElement> shells;
    for (const char* title : {"one", "two", "three"})
        shells.push_back(fake.addWindow({.pid = terminalPID, .title = title}));
    auto& m = startManager();
    m.switchProject(state.projects[1].id, false);
    settle();
    for (const auto shell : shells) {
        ASSERT_TRUE(fake.window(shell)->hiddenMark);
        fake.updateWindow(shell, [](FakeWindow& w) { w.minimized = false; });
    }
    // A loop of its own, after all three windows are back and with no settle() in between, so that
    // the events pile up.
    for (const auto shell : shells)
        emit events.windowDeminimized(shell);
    settle();
    for (const auto shell : shells) {
        // The windows stay on screen although their project is not the active one: the user's own
        // restore is respected.
        EXPECT_FALSE(managed(shell)->isMinimizedByManager) << fake.window(shell)->title;
        EXPECT_FALSE(managed(shell)->isMinimized) << fake.window(shell)->title;
        EXPECT_FALSE(fake.window(shell)->hiddenMark) << fake.window(shell)->title;
    }
}

TEST_F(MinimizeOwnershipTest, AWindowTheUserBringsBackLosesItsMark) {
    const auto state = writeRules(/*terminalOnly=*/true);
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    auto& m = startManager();
    m.switchProject(state.projects[1].id, false);
    settle();
    ASSERT_TRUE(fake.window(shell)->hiddenMark);

    fake.updateWindow(shell, [](FakeWindow& w) { w.minimized = false; });
    emit events.windowDeminimized(shell);
    settle();
    EXPECT_FALSE(managed(shell)->isMinimizedByManager);
    EXPECT_FALSE(fake.window(shell)->hiddenMark);

    // Minimised by the user later, it stays the user's.
    fake.updateWindow(shell, [](FakeWindow& w) { w.minimized = true; });
    // A mark left on the window would now make it look hidden by the manager.
    m.refreshWindows();
    settle();
    EXPECT_FALSE(managed(shell)->isMinimizedByManager);
}

}  // namespace
}  // namespace vormelo::testing
