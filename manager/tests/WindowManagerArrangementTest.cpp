/*
 * Runs a window manager over a fake window system and checks which windows a change of project,
 * layout, ratio or display places, hides or brings back. Rules saved before the start tie
 * applications to projects; a test then makes its change and calls settle(), which lets the batch
 * and its completion run. Results are read from the fake windows, the manager's own records, its
 * message and the log of writes. That log keeps growing until clearWrites(), so a test that asks
 * what one step moved empties it right before that step.
 */
#include <gtest/gtest.h>

#include "core/LayoutPlanner.h"
#include "manager/tests/ManagerFixture.h"

namespace vormelo::testing {
namespace {

// Ties editor windows to projects[1] and terminal windows to projects[2], so that switching
// between the two hides one application's windows and shows the other's.
class ArrangementTest : public ManagerTest {
protected:
    // Editor windows belong to the active project ("Development", main and stack), terminal
    // windows to "Design".
    WindowManager& startWithRules(std::optional<WindowLayout> layout = std::nullopt) {
        // The settings must be on disk before startManager() runs, as the manager takes its rules
        // from them. A given layout replaces that of projects[1] alone; projects[2] keeps its
        // default.
        auto state = PersistentState();
        if (layout)
            state.projects[1].layout = *layout;
        state.appRules.insert_or_assign("org.example.Editor", state.projects[1].id);
        state.appRules.insert_or_assign("org.example.Terminal", state.projects[2].id);
        writeSettings(state);
        return startManager();
    }
    // Goes through all logged moves and keeps the last one for this window, so a window placed
    // twice yields its final frame. Empty means that no move was logged for it since the last
    // clearWrites(), which the tests use as proof that it was left alone.
    std::optional<Rect> movedTo(WindowElement element) {
        std::optional<Rect> last;
        for (const auto& write : writesOf(FakeOperation::move)) {
            if (write.element == element)
                last = write.rect;
        }
        return last;
    }
};

TEST_F(ArrangementTest, ShortcutTilesTheProjectAndHidesTheOthers) {
    const auto a = fake.addWindow({.pid = editorPID, .title = "a"});
    const auto b = fake.addWindow({.pid = editorPID, .title = "b"});
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    auto& m = startWithRules();
    // Shortcut 2 selects projects[1] and shortcut 3 projects[2]: the number is one more than the
    // index.
    ASSERT_TRUE(shortcuts.press(2));
    settle();
    // The expected frames come from the planner itself, so this checks which windows are counted
    // and in what order, not the geometry. The count is 2 because the terminal window belongs to
    // another project and takes no slot.
    const auto frames = LayoutPlanner::frames(WindowLayout::mainAndStack, 2, workArea, 10, 0.6);
    EXPECT_EQ(movedTo(a), frames[0]);
    EXPECT_EQ(movedTo(b), frames[1]);
    EXPECT_TRUE(fake.window(shell)->minimized);
    EXPECT_TRUE(managed(shell)->isMinimizedByManager);
    EXPECT_FALSE(m.isBusy());

    fake.clearWrites();
    ASSERT_TRUE(shortcuts.press(3));
    settle();
    EXPECT_FALSE(fake.window(shell)->minimized) << "its project is back";
    EXPECT_TRUE(fake.window(a)->minimized);
    EXPECT_TRUE(fake.window(b)->minimized);
    EXPECT_EQ(movedTo(shell), LayoutPlanner::frames(WindowLayout::focus, 1, workArea, 10, 0.6)[0]);
}

// A tiling window manager keeps every window where it puts it: said once, and not blamed on the
// applications; hiding and showing go on.
TEST_F(ArrangementTest, AWindowManagerThatPlacesWindowsItselfIsToldOnceAndStillHidesAndShows) {
    const auto a = fake.addWindow({.pid = editorPID, .title = "a"});
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    // attributeUnsupported on a move is read as the window manager's doing, so the message speaks
    // of it and names no application. Compare the refused full-screen exit below, whose message
    // starts with "Editor:".
    fake.refuse(FakeOperation::move, AXError::attributeUnsupported);
    auto& m = startWithRules();
    ASSERT_TRUE(shortcuts.press(2));
    settle();
    EXPECT_TRUE(fake.window(shell)->minimized);
    ASSERT_TRUE(m.message());
    EXPECT_EQ(*m.message(),
              "The window manager lays out windows itself, so Vormelo leaves their places and "
              "sizes to it and only shows and hides them.");

    // Without this the first message could still be standing after the second switch, and the
    // check that it is said once would prove nothing.
    m.clearMessage();
    ASSERT_TRUE(shortcuts.press(3));
    settle();
    EXPECT_FALSE(fake.window(shell)->minimized);
    EXPECT_TRUE(fake.window(a)->minimized);
    EXPECT_FALSE(m.message()) << "said once";
}

// A display that comes or goes, or whose panels move, places the windows again at the next scan,
// whether or not a display event came with it (Qt may learn of the change after the event).
TEST_F(ArrangementTest, OtherDisplaysAtAScanArrangeAgain) {
    const auto a = fake.addWindow({.pid = editorPID, .title = "a"});
    startWithRules();
    ASSERT_TRUE(shortcuts.press(2));
    settle();
    ASSERT_EQ(movedTo(a),
              LayoutPlanner::frames(WindowLayout::mainAndStack, 1, workArea, 10, 0.6)[0]);

    fake.clearWrites();
    // The work area grows from {0, 30, 1920, 1050} to the whole 1920 by 1080 screen. No display
    // event is emitted here, so the scan has to notice the difference by itself.
    displays.list.front().visibleFrame = {0, 0, 1920, 1080};  // the panel went away
    manager->refreshWindows();
    settle();
    EXPECT_EQ(movedTo(a),
              LayoutPlanner::frames(WindowLayout::mainAndStack, 1, {0, 0, 1920, 1080}, 10, 0.6)[0]);

    fake.clearWrites();
    manager->refreshWindows();
    settle();
    EXPECT_FALSE(movedTo(a)) << "the same displays again arrange nothing";
}

TEST_F(ArrangementTest, FocusKeepsOnlyTheFirstWindowPerDisplay) {
    const auto a = fake.addWindow({.pid = editorPID, .title = "a"});
    const auto b = fake.addWindow({.pid = editorPID, .title = "b"});
    // Already minimised before the manager starts, so the manager has no claim on it: it is
    // neither brought back nor recorded as hidden by the manager, unlike `b`, which the layout
    // hides.
    const auto c = fake.addWindow({.pid = editorPID, .title = "c", .minimized = true});
    auto& m = startWithRules(WindowLayout::focus);
    m.switchProject(m.state().projects[1].id, false);
    settle();
    EXPECT_FALSE(fake.window(a)->minimized);
    EXPECT_TRUE(fake.window(b)->minimized);
    EXPECT_TRUE(fake.window(c)->minimized) << "the user minimised it; it stays so";
    EXPECT_FALSE(managed(c)->isMinimizedByManager);

    // Focusing a window the layout had hidden swaps the two: `b` takes the single place and `a` is
    // hidden in its stead.
    m.focusWindow(idOf(b));
    settle();
    EXPECT_FALSE(fake.window(b)->minimized) << "the focused window is placed first";
    EXPECT_TRUE(fake.window(a)->minimized);
}

TEST_F(ArrangementTest, OwnRestoresReportedBackDoNotArrangeAgain) {
    const auto a = fake.addWindow({.pid = editorPID, .title = "a"});
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    // The system reports every restore as soon as the window is back, before the batch that
    // restored it reports back itself.
    auto env = environment();
    bool reported = false;
    // The capture copies the original clock before the assignment replaces it. Reading
    // env.batchClock.now inside the body instead would make the wrapper call itself without end.
    // The flag limits the news to one report.
    env.batchClock.now = [&, now = env.batchClock.now] {
        if (!reported && fake.window(a) && !fake.window(a)->minimized) {
            reported = true;
            emit events.windowDeminimized(a);
        }
        return now();
    };
    // The rules are those of startWithRules(), written out again because the manager has to be
    // built by hand from the environment with the wrapped clock.
    auto state = PersistentState();
    state.appRules.insert_or_assign("org.example.Editor", state.projects[1].id);
    state.appRules.insert_or_assign("org.example.Terminal", state.projects[2].id);
    writeSettings(state);
    manager = std::make_unique<WindowManager>(env, settingsPath);
    auto& m = *manager;
    m.start();
    settle();
    // Hides `a` first, so that the switch back below has a window to restore.
    m.switchProject(m.state().projects[2].id, false);
    settle();
    ASSERT_TRUE(managed(a)->isMinimizedByManager);

    fake.clearWrites();
    m.switchProject(m.state().projects[1].id, false);
    settle();
    EXPECT_TRUE(reported);
    EXPECT_FALSE(fake.window(a)->minimized);
    EXPECT_TRUE(fake.window(shell)->minimized);
    // `a` is the one window in the project being shown, so one arrangement logs exactly one move.
    // Had its own restore been taken for the user's, a second arrangement would place it again.
    EXPECT_EQ(writesOf(FakeOperation::move).size(), 1u) << "one arrangement, not a second";
    EXPECT_FALSE(managed(a)->isMinimizedByManager);
    EXPECT_FALSE(m.isBusy());
}

TEST_F(ArrangementTest, UsersRestoreDuringABatchThatDoesNotRestoreTheWindowIsArranged) {
    const auto a = fake.addWindow({.pid = editorPID, .title = "a"});
    const auto b = fake.addWindow({.pid = editorPID, .title = "b"});
    auto& m = startWithRules(WindowLayout::focus);
    m.switchProject(m.state().projects[1].id, false);
    settle();
    ASSERT_TRUE(managed(b)->isMinimizedByManager);

    m.setMainRatio(0.5);  // a batch that places `a` and leaves `b` hidden
    ASSERT_TRUE(m.isBusy());
    fake.updateWindow(b, [](FakeWindow& w) { w.minimized = false; });
    emit events.windowDeminimized(b);
    // Runs the main thread's work but not the batch queue, so the news of `b` is handled while the
    // batch is still under way. The arrangement it calls for has to wait, which the pending flag
    // shows; settle() then runs both.
    mainThread.runAll();
    EXPECT_TRUE(m.hasPendingArrangement());
    settle();
    EXPECT_TRUE(fake.window(b)->minimized) << "the focus layout hides it again";
    EXPECT_TRUE(managed(b)->isMinimizedByManager);
    EXPECT_FALSE(fake.window(a)->minimized);
}

TEST_F(ArrangementTest, KeepMyLayoutPutsOriginalFramesBackInsideTheWorkArea) {
    const auto inside =
        fake.addWindow({.pid = editorPID, .title = "a", .frame = {50, 60, 800, 600}});
    // Larger than the work area both ways, so it is cut to 1920 by 1050 and its corner goes to the
    // area's own, {0, 30}. The window above ends at 850 by 660, inside the area, and keeps its
    // frame.
    const auto tooBig =
        fake.addWindow({.pid = editorPID, .title = "b", .frame = {1500, 10, 3000, 2000}});
    auto& m = startWithRules(WindowLayout::freeform);
    m.switchProject(m.state().projects[1].id, false);
    settle();
    EXPECT_EQ(movedTo(inside), (Rect{50, 60, 800, 600}));
    EXPECT_EQ(movedTo(tooBig), (Rect{0, 30, 1920, 1050}));
    // A frame that would fit but sticks out is shifted and keeps its size: 1920 - 400 gives x =
    // 1520, and the area's bottom edge 30 + 1050 = 1080, less 300, gives y = 780.
    EXPECT_EQ(fittedFrame({1800, 900, 400, 300}, workArea), (Rect{1520, 780, 400, 300}));
}

TEST_F(ArrangementTest, MinimumSizesWithinOnePointFitAndLargerOnesAreRefused) {
    const auto frames = LayoutPlanner::frames(WindowLayout::mainAndStack, 2, workArea, 10, 0.6);
    // The width planned for the second window, which `wide` gets because it is added after `main`.
    // A minimum of slot + 1 is still placed; slot + 2 is not moved at all, while `main` is placed
    // either way.
    const double slot = frames[1].width;
    for (const auto& [extra, fits] : {std::pair{1.0, true}, std::pair{2.0, false}}) {
        SCOPED_TRACE(extra);
        fake.clearWrites();
        manager.reset();
        fake.removeDisplays();
        const auto main = fake.addWindow({.pid = editorPID, .title = "main"});
        const auto wide =
            fake.addWindow({.pid = editorPID, .title = "wide", .minimumSize = {slot + extra, 100}});
        auto& m = startWithRules();
        m.switchProject(m.state().projects[1].id, false);
        settle();
        EXPECT_EQ(movedTo(wide).has_value(), fits);
        EXPECT_TRUE(movedTo(main).has_value());
        if (!fits) {
            EXPECT_EQ(m.message(),
                      "Editor needs more room for \u201Cwide\u201D. Try another layout "
                      "or fewer windows.");
        }
        // Both windows go before the next round; left over, they would make four windows share the
        // layout, and the slot worked out for two would no longer apply.
        fake.removeWindow(main);
        fake.removeWindow(wide);
    }
}

// A window manager that keeps its own tiles (when its first refusal was not conclusive) put the
// window elsewhere and larger, or at the planned corner and larger (a tiler's first window fills
// the screen): not the application's minimum size, as the window publishes none.
TEST_F(ArrangementTest, AWindowTheWindowManagerSizedIsNotBlamedOnTheApplication) {
    const auto planned = LayoutPlanner::frames(WindowLayout::mainAndStack, 1, workArea, 10, 0.5)[0];
    const Rect elsewhere{0, 540, 1920, 540};
    // Grown by 12 points, far beyond the 3 that the next test tolerates, so the size alone would
    // call for a message. The offset of 2 keeps it near the planned corner, where it looks most
    // like an application insisting on its size.
    const Rect atTheCorner{planned.x + 2, planned.y + 2, planned.width + 12, planned.height + 12};
    for (const auto& tile : {elsewhere, atTheCorner}) {
        SCOPED_TRACE(tile.x);
        manager.reset();
        const auto tiled = fake.addWindow({.pid = editorPID, .title = "tiled"});
        fake.updateWindow(tiled, [&](FakeWindow& w) { w.tiledFrame = tile; });
        auto& m = startWithRules();
        // Drops whatever the start had to say, so that the batch started by setMainRatio() alone
        // is judged.
        m.clearMessage();
        m.setMainRatio(0.5);
        settle();
        EXPECT_FALSE(m.message()) << *m.message();
        fake.removeWindow(tiled);
    }
}

TEST_F(ArrangementTest, AWindowLargerThanPlannedIsReportedBeyondThreePoints) {
    for (const auto& [excess, reported] : {std::pair{3.0, false}, std::pair{4.0, true}}) {
        SCOPED_TRACE(excess);
        manager.reset();
        const auto stubborn = fake.addWindow({.pid = editorPID, .title = "stubborn"});
        // Planned with a ratio of 0.6 although the batch below uses 0.5. A lone window gets the
        // same width with either, so the excess stays exactly 3 or 4 points.
        const auto planned =
            LayoutPlanner::frames(WindowLayout::mainAndStack, 1, workArea, 10, 0.6)[0];
        fake.setScanHook({});
        auto& m = startWithRules();
        // The application keeps its window wider than asked from now on.
        fake.updateWindow(stubborn, [&](FakeWindow& w) {
            w.minimumSize = {planned.width + excess, 0};
        });
        m.clearMessage();
        m.setMainRatio(0.5);
        settle();
        const bool hasMessage =
            m.message() &&
            m.message()->find("enforces a larger minimum window size") != std::string::npos;
        EXPECT_EQ(hasMessage, reported);
        fake.removeWindow(stubborn);
    }
}

TEST_F(ArrangementTest, FullScreenWindowsLeaveFullScreenFirst) {
    const auto full = fake.addWindow({.pid = editorPID, .title = "video", .fullScreen = true});
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell", .fullScreen = true});
    auto& m = startWithRules();
    m.switchProject(m.state().projects[1].id, false);
    settle();
    EXPECT_FALSE(fake.window(full)->fullScreen);
    EXPECT_TRUE(movedTo(full).has_value());
    EXPECT_TRUE(fake.window(shell)->fullScreen) << "other projects' full-screen windows stay";
    // Its project is hidden, yet the window is not minimised either: a full-screen window of
    // another project is left entirely as it is.
    EXPECT_FALSE(fake.window(shell)->minimized);
}

TEST_F(ArrangementTest, ARefusedFullScreenExitExcludesTheWindowFromTheBatch) {
    const auto full = fake.addWindow({.pid = editorPID, .title = "video", .fullScreen = true});
    // Names the one window concerned. Leaving full screen comes before placing, so once it fails
    // the window gets no move.
    fake.refuse(FakeOperation::leaveFullScreen, AXError::failure, full);
    auto& m = startWithRules();
    m.switchProject(m.state().projects[1].id, false);
    settle();
    EXPECT_EQ(m.message(),
              "Editor: Could not leave full screen. The application refused the window operation "
              "(-25200).");
    EXPECT_FALSE(movedTo(full).has_value());
}

TEST_F(ArrangementTest, AWindowVanishingMidBatchDoesNotStopTheOthers) {
    const auto a = fake.addWindow({.pid = editorPID, .title = "a"});
    const auto b = fake.addWindow({.pid = editorPID, .title = "b"});
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    const auto other = fake.addWindow({.pid = terminalPID, .title = "other"});
    auto& m = startWithRules();
    // Hides both editor windows first, so that the next switch has to restore them and hide two
    // terminal windows in the same batch.
    m.switchProject(m.state().projects[2].id, false);
    settle();
    ASSERT_TRUE(fake.window(a)->minimized);
    // `a` disappears after the plan was made: its restore fails as gone.
    fake.refuse(FakeOperation::restore, AXError::invalidUIElement, a);
    m.switchProject(m.state().projects[1].id, false);
    // Runs the batch while `a` still exists in the fake, so its restore meets the refusal set
    // above. The window is removed before the completion is handled, and settle() then delivers
    // the result and the rescan.
    queue.runAll();
    fake.removeWindow(a);
    settle();
    EXPECT_EQ(m.message(), "Editor: The window is no longer available.");
    EXPECT_FALSE(fake.window(b)->minimized);
    EXPECT_TRUE(fake.window(shell)->minimized);
    EXPECT_TRUE(fake.window(other)->minimized);
    EXPECT_EQ(managed(a), nullptr) << "the rescan drops it";
    EXPECT_FALSE(m.isBusy());
}

TEST_F(ArrangementTest, AnUnreadableMinimisedStateIsReportedAndSkipped) {
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    auto& m = startWithRules();
    m.switchProject(m.state().projects[2].id, false);
    settle();
    // Set once the window is visible, so the next switch wants to hide it but cannot read whether
    // it is minimised. It then stays on screen and the failure is reported.
    fake.failAttribute(shell, FakeAttribute::minimized, AXError::cannotComplete);
    m.clearMessage();
    m.switchProject(m.state().projects[1].id, false);
    settle();
    EXPECT_FALSE(fake.window(shell)->minimized);
    ASSERT_TRUE(m.message());
    EXPECT_NE(m.message()->find("Terminal: The application did not respond."), std::string::npos)
        << *m.message();
}

TEST_F(ArrangementTest, UnassignedSelectionOnlyHidesAndShows) {
    const auto editor = fake.addWindow({.pid = editorPID, .title = "a"});
    // Process 300 matches neither rule, so its window belongs to no project and shows up when the
    // selection is nullopt.
    const auto loose = fake.addWindow({.pid = 300, .title = "loose"});
    auto& m = startWithRules();
    m.switchProject(m.state().projects[1].id, false);
    settle();
    EXPECT_TRUE(fake.window(loose)->minimized) << "switching manages unassigned windows";
    fake.clearWrites();
    m.switchProject(std::nullopt, false);
    settle();
    EXPECT_FALSE(fake.window(loose)->minimized);
    EXPECT_TRUE(fake.window(editor)->minimized);
    // With no project selected there is no layout to apply, so windows return where they were.
    EXPECT_TRUE(writesOf(FakeOperation::move).empty());
}

TEST_F(ArrangementTest, WindowsOnAnUnknownDisplayAreNotPlacedButStillHidden) {
    displays.list = {{5, "Gone", {5000, 0, 100, 100}, {5000, 0, 100, 100}}};
    const auto editor = fake.addWindow({.pid = editorPID, .title = "a"});
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    auto& m = startWithRules();
    ASSERT_EQ(managed(editor)->screenID, "5");
    // The window is still recorded on display "5", which is now gone, so there is no area to plan
    // its frame in. Hiding needs no frame, so the terminal window is minimised all the same.
    displays.list = {primaryDisplay()};
    fake.clearWrites();
    m.switchProject(m.state().projects[1].id, false);
    settle();
    EXPECT_FALSE(movedTo(editor).has_value());
    EXPECT_TRUE(fake.window(shell)->minimized);
}

TEST_F(ArrangementTest, PausedArrangementMovesNothing) {
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    auto& m = startWithRules();
    m.togglePause();
    settle();
    // Discards what the start and the pause wrote, so the empty log below speaks for the switch
    // alone.
    fake.clearWrites();
    m.switchProject(m.state().projects[1].id, false);
    settle();
    EXPECT_TRUE(fake.writes().empty());
    // The switch is not kept for later either: no arrangement is left waiting while paused.
    EXPECT_FALSE(m.hasPendingArrangement());
    EXPECT_FALSE(fake.window(shell)->minimized);
}

TEST_F(ArrangementTest, MainRatioAndLayoutEdits) {
    auto& m = startWithRules();
    // Ratios above 0.8 are cut to 0.8, so 0.95 is stored as 0.8.
    m.setMainRatio(0.95);
    EXPECT_EQ(m.activeProject()->mainRatio, 0.8);
    // NaN compares false with every number, so a plain clamp would let it through into the
    // settings; the call has to leave the stored 0.8 as it is.
    m.setMainRatio(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(m.activeProject()->mainRatio, 0.8);
    m.setLayout(WindowLayout::grid);
    EXPECT_EQ(m.activeProject()->layout, WindowLayout::grid);
    m.switchProject(std::nullopt, false);
    // A copy, not a reference to the live state, or the comparison below would hold the state
    // against itself.
    const auto before = m.state();
    m.setLayout(WindowLayout::focus);
    m.setMainRatio(0.3);
    EXPECT_EQ(m.state().projects, before.projects) << "no active project: nothing changes";
}

}  // namespace
}  // namespace vormelo::testing
