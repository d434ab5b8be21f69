/*
 * Checks project switches from the request to the windows on screen. A switch records the new
 * project at once; if it is to bring a window forward, it first asks a hook to leave a full-screen
 * space and arranges windows only when the answer is yes. The tests keep these answers in
 * `completions` and give them late, negatively or out of order. settle() then runs the
 * arrangement, so checks made before it see the recorded choice and those after it see its effect.
 */
#include <gtest/gtest.h>

#include "manager/tests/ManagerFixture.h"

namespace vormelo::testing {
namespace {

class SwitchingTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        // Rules and windows must be there before a test starts its manager. The rules place the
        // shell in project(2), so switching there hides the editor.
        writeRules();
        editor = fake.addWindow({.pid = editorPID, .title = "notes"});
        shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    }
    // Hooks the desktop space transition: answers are given by hand.
    void captureTransitions() {
        // Needs a manager, so call it after startManager(). The answer is stored and not given,
        // which keeps the switch pending until a test calls it.
        manager->onPrepareProjectSwitch = [this](std::function<void(bool)> completion) {
            completions.push_back(std::move(completion));
        };
        manager->onCancelProjectSwitch = [this] { ++cancellations; };
    }
    WindowElement editor{}, shell{};
    std::vector<std::function<void(bool)>> completions;
    int cancellations = 0;
};

TEST_F(SwitchingTest, UnassignedRemembersTheProjectLeft) {
    auto& m = startManager();
    const auto development = project(1).id, design = project(2).id;
    m.switchProject(design, false);
    EXPECT_EQ(m.state().previousProjectID, std::nullopt) << "project to project keeps it";
    m.switchProject(std::nullopt, false);
    EXPECT_EQ(m.state().previousProjectID, design);
    EXPECT_EQ(m.state().unassignedReturnProjectID(), design);
    EXPECT_TRUE(m.state().managesUnassignedWindows);
    m.switchProject(development, false);
    EXPECT_EQ(m.state().previousProjectID, design);
}

TEST_F(SwitchingTest, UnknownProjectChangesNothing) {
    auto& m = startManager();
    captureTransitions();
    // Leaves a transition pending, so that the unknown project would have something to cancel if
    // it were not turned away first.
    m.switchProject(project(2).id, true);
    ASSERT_EQ(completions.size(), 1u);
    const auto state = m.state();
    m.switchProject(Identifier::random(), false);
    EXPECT_EQ(m.state(), state);
    EXPECT_EQ(cancellations, 0) << "no cancellation either";
}

TEST_F(SwitchingTest, ShortcutsSelectTheFirstThreeProjects) {
    auto& m = startManager();
    for (int digit : {3, 1, 2}) {
        ASSERT_TRUE(shortcuts.press(digit));
        settle();
        EXPECT_EQ(m.state().activeProjectID, project(static_cast<std::size_t>(digit - 1)).id);
    }
    m.deleteProject(project(2).id);
    settle();
    const auto active = m.state().activeProjectID;
    shortcuts.press(3);
    settle();
    EXPECT_EQ(m.state().activeProjectID, active) << "no third project: nothing happens";
}

TEST_F(SwitchingTest, ARefusedShortcutNamesItsDigitAndTheOthersWork) {
    // Has to come before the start, which is when the shortcuts are registered and the refusal is
    // noticed.
    shortcuts.refuse(2);
    auto& m = startManager();
    EXPECT_EQ(
        m.message(),
        "Control\u2013Alt\u20132 is already used by another app. Project buttons still work.");
    EXPECT_TRUE(shortcuts.press(3));
    settle();
    EXPECT_EQ(m.state().activeProjectID, project(2).id);
}

TEST_F(SwitchingTest, ActivatingSwitchWaitsForTheDesktopThenBringsAWindowForward) {
    auto& m = startManager();
    captureTransitions();
    fake.clearWrites();
    m.switchProject(project(2).id, true);
    settle();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_TRUE(m.hasPendingSpaceTransition());
    EXPECT_TRUE(fake.writes().empty()) << "nothing moves before the desktop is reached";
    // Only the arrangement waits; the choice itself is already recorded.
    EXPECT_EQ(m.state().activeProjectID, project(2).id);

    completions[0](true);
    settle();
    EXPECT_TRUE(fake.window(editor)->minimized);
    EXPECT_EQ(fake.activeWindow(), shell);
}

TEST_F(SwitchingTest, AFailedTransitionUndoesTheSwitch) {
    auto& m = startManager();
    captureTransitions();
    const auto before = m.state();
    m.switchProject(project(2).id, true);
    completions[0](false);
    settle();
    EXPECT_EQ(m.state().activeProjectID, before.activeProjectID);
    EXPECT_EQ(m.state().managesUnassignedWindows, before.managesUnassignedWindows);
    EXPECT_EQ(m.message(),
              "Could not switch away from full screen. Try the gesture again, or switch to the "
              "desktop first.");
    EXPECT_FALSE(fake.window(editor)->minimized) << "nothing was arranged";
    // The file must go back too, or the next start would open the project that was never reached.
    EXPECT_EQ(StateStore(settingsPath).load().value().activeProjectID, before.activeProjectID);
}

TEST_F(SwitchingTest, ASecondSwitchRevertsTheFirstAndLateAnswersAreIgnored) {
    // Gives the unassigned view a window to show, since a switch with nothing to show asks for no
    // transition.
    fake.addWindow({.pid = 300, .title = "unassigned"});
    auto& m = startManager();
    captureTransitions();
    const auto original = m.state().activeProjectID;
    m.switchProject(project(2).id, true);
    m.switchProject(std::nullopt, true);
    EXPECT_EQ(cancellations, 1);
    // Cancelling puts the original project back before the second switch notes what it leaves, so
    // project(2), never reached, is not remembered.
    EXPECT_EQ(m.state().previousProjectID, original) << "recorded from the reverted selection";
    ASSERT_EQ(completions.size(), 2u);
    completions[0](true);  // the first switch's late answer
    EXPECT_TRUE(m.hasPendingSpaceTransition());
    completions[1](false);
    EXPECT_EQ(m.state().activeProjectID, original) << "undoing the second returns to the start";
    EXPECT_FALSE(m.hasPendingSpaceTransition());
}

TEST_F(SwitchingTest, NoTransitionWhenPausedOrNothingToShow) {
    auto& m = startManager();
    captureTransitions();
    // The first case is active but empty; the second, below, has a window to show but is paused.
    m.switchProject(project(0).id, true);  // "Personal" has no windows
    EXPECT_TRUE(completions.empty());
    m.togglePause();
    settle();
    m.switchProject(project(2).id, true);
    EXPECT_TRUE(completions.empty());
}

TEST_F(SwitchingTest, AFailedBringToFrontIsReported) {
    auto& m = startManager();
    fake.refuse(FakeOperation::activate, AXError::cannotComplete);
    // Without the hook there is no answer to wait for.
    m.switchProject(project(2).id, true);  // no transition hook: arranges at once
    settle();
    EXPECT_EQ(m.message(), "Terminal: The application did not respond.");
}

TEST_F(SwitchingTest, ACancelledBringToFrontReportsNothing) {
    auto& m = startManager();
    fake.refuse(FakeOperation::activate, AXError::cannotComplete);
    m.switchProject(project(2).id, true);
    // Run the arrangement and its rescan, but stop before the queued bring-to-front runs.
    for (int i = 0; i < 10 && !m.isBusy(); ++i) {
        // Stops as soon as the manager is busy with the bring-to-front. The limit of ten rounds
        // keeps a manager that never gets there from hanging the test.
        queue.runAll();
        mainThread.runAll();
    }
    settle();
    m.clearMessage();
    m.switchProject(project(2).id, true);
    queue.runOne();
    // The refusal set above would produce a message if the cancelled request still reported its
    // result.
    m.switchProject(project(1).id, false);  // cancels the pending bring-to-front
    settle();
    EXPECT_FALSE(m.message());
}

}  // namespace
}  // namespace vormelo::testing
