/*
 * Verifies how a recognized swipe becomes a project switch, in three layers. A table checks the
 * pure choice of target from a saved state and an action. Fixture tests then perform actions on a
 * running window manager and read back its state, counting how often a switch asked to bring
 * windows forward. The last test joins the full chain: scroll events on a fake tap, the gesture
 * controller, the mapping and the manager, whose state changes reconfigure the controller in turn.
 */
#include <gtest/gtest.h>

#include "access/fake/ManualScheduler.h"
#include "gestures/GestureSettings.h"
#include "gestures/SwipeMapping.h"
#include "gestures/TrackpadGestureController.h"
#include "gestures/fake/FakeGestureInput.h"
#include "manager/tests/ManagerFixture.h"

namespace vormelo::testing {
namespace {

// Three projects A, B, C in the user's order.
struct ThreeProjects {
    // The identifiers are member initializers, so they are ready before the constructor body puts
    // them in the list. The list order is what horizontal steps count along.
    PersistentState state = PersistentState::empty();
    Identifier a = Identifier::random(), b = Identifier::random(), c = Identifier::random();
    ThreeProjects() { state.projects = {{a, "A", "house"}, {b, "B", "hammer"}, {c, "C", "book"}}; }
};

TEST(SwipeTargetTest, Cases) {
    const ThreeProjects p;
    const Identifier gone = Identifier::random();
    const auto none = std::optional<SwipeTarget>();
    // Two kinds of empty must stay apart: none means the swipe does nothing, while
    // to(std::nullopt) is a real target, namely Unassigned. Merging them would turn an upward
    // swipe into no action.
    const auto to = [](std::optional<Identifier> id) { return std::optional(SwipeTarget{id}); };
    struct Case {
        const char* name;
        std::optional<Identifier> active;
        std::optional<Identifier> previous;
        SwipeAction action;
        std::optional<SwipeTarget> expected;
    };
    // Horizontal steps do not wrap: +1 on C and -1 on A give none. Unassigned lies outside the
    // list at both ends, so from there +1 is A, +2 is B and -1 is C. Returning to the previous
    // project works only from Unassigned and only if that project still exists.
    const Case cases[] = {
        {"nextFromFirst", p.a, {}, SwipeAction::horizontal(1), to(p.b)},
        {"previousFromSecond", p.b, {}, SwipeAction::horizontal(-1), to(p.a)},
        {"nextOnLastDoesNothing", p.c, {}, SwipeAction::horizontal(1), none},
        {"previousOnFirstDoesNothing", p.a, {}, SwipeAction::horizontal(-1), none},
        {"nextFromUnassignedIsFirst", {}, {}, SwipeAction::horizontal(1), to(p.a)},
        {"previousFromUnassignedIsLast", {}, {}, SwipeAction::horizontal(-1), to(p.c)},
        {"twoFromUnassigned", {}, {}, SwipeAction::horizontal(2), to(p.b)},
        {"zeroFromUnassigned", {}, {}, SwipeAction::horizontal(0), none},
        {"activeNotInTheList", gone, {}, SwipeAction::horizontal(1), none},
        {"upFromAProject", p.b, {}, SwipeAction::unassigned(), to(std::nullopt)},
        {"upFromUnassigned", {}, p.a, SwipeAction::unassigned(), to(std::nullopt)},
        {"downReturns", {}, p.b, SwipeAction::previousProject(), to(p.b)},
        {"downWithNothingLeft", {}, {}, SwipeAction::previousProject(), none},
        {"downToADeletedProject", {}, gone, SwipeAction::previousProject(), none},
        {"downWhileInAProject", p.a, p.b, SwipeAction::previousProject(), none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PersistentState state = p.state;
        state.activeProjectID = c.active;
        state.previousProjectID = c.previous;
        EXPECT_EQ(swipeTarget(state, c.action), c.expected);
    }
    // From Unassigned a step of +1 normally means the first project, so an empty list is the case
    // where that lookup has nothing to find.
    EXPECT_EQ(swipeTarget(PersistentState::empty(), SwipeAction::horizontal(1)), none)
        << "no projects at all";
}

// The mapping drives the real window manager on the fake window system.
class SwipeMappingTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        // The rules put the editor in the first project and the terminal in the third, so both
        // have a window to bring forward while Unassigned has none. Entries 0 and 2 are indexed,
        // so the state needs at least three projects. The settings must be written before
        // startManager(); tests that change initial afterwards write it again.
        initial.appRules.insert_or_assign("org.example.Editor", initial.projects[0].id);
        initial.appRules.insert_or_assign("org.example.Terminal", initial.projects[2].id);
        writeSettings(initial);
        fake.addWindow({.pid = editorPID, .title = "notes"});
        fake.addWindow({.pid = terminalPID, .title = "shell"});
    }
    // Swipes ask for the window to come to the front: the desktop space step is asked first.
    void watchActivations() {
        // Needs a running manager, so call it after startManager(). The hook answers true at once,
        // which lets the switch go on. Switches made directly with false do not reach this
        // counter, so what it counts in these tests comes from swipes.
        manager->onPrepareProjectSwitch = [this](std::function<void(bool)> completion) {
            ++activations;
            completion(true);
        };
    }
    PersistentState initial;
    int activations = 0;
};

TEST_F(SwipeMappingTest, StepsSwitchWithActivation) {
    auto& m = startManager();
    watchActivations();
    m.switchProject(std::nullopt, false);
    settle();

    performSwipe(m, SwipeAction::horizontal(1));
    settle();
    EXPECT_EQ(m.state().activeProjectID, project(0).id) << "Unassigned, then the first";
    EXPECT_EQ(activations, 1);

    performSwipe(m, SwipeAction::unassigned());
    settle();
    EXPECT_EQ(m.state().activeProjectID, std::nullopt);
    performSwipe(m, SwipeAction::horizontal(-1));
    settle();
    EXPECT_EQ(m.state().activeProjectID, project(2).id) << "Unassigned, then the last";
    EXPECT_EQ(activations, 2) << "Unassigned has no windows here to bring forward";
}

TEST_F(SwipeMappingTest, NextOnTheLastProjectDoesNothing) {
    auto& m = startManager();
    watchActivations();
    m.switchProject(project(2).id, false);
    settle();
    // Taken after the setup switch has settled; otherwise its own late changes would look like an
    // effect of the swipe.
    const auto before = m.state();
    performSwipe(m, SwipeAction::horizontal(1));
    settle();
    EXPECT_EQ(m.state(), before);
    EXPECT_EQ(activations, 0);
}

TEST_F(SwipeMappingTest, DownReturnsToTheProjectLeftOrDoesNothing) {
    initial.activeProjectID.reset();  // "Unassigned", and no project left for it
    initial.previousProjectID.reset();
    writeSettings(initial);
    auto& m = startManager();
    watchActivations();
    ASSERT_FALSE(m.state().unassignedReturnProjectID()) << "nothing to return to yet";
    const auto before = m.state();
    performSwipe(m, SwipeAction::previousProject());
    settle();
    EXPECT_EQ(m.state(), before);

    // Visiting a project and then leaving it for Unassigned is what records a project to return
    // to. Both calls pass false, so the single activation expected below belongs to the swipe.
    m.switchProject(project(2).id, false);
    m.switchProject(std::nullopt, false);
    settle();
    ASSERT_EQ(m.state().unassignedReturnProjectID(), project(2).id);
    performSwipe(m, SwipeAction::previousProject());
    settle();
    EXPECT_EQ(m.state().activeProjectID, project(2).id);
    EXPECT_EQ(activations, 1);
}

// The whole road: a swipe on the tap, the controller configured from the manager's state, the
// mapping, and the switch.
TEST_F(SwipeMappingTest, SwipesFromTheTapSwitchProjects) {
    initial.settings.projectSwipeEnabled = true;
    initial.settings.projectSwipeThreshold = 0.5;  // clamped: 150 points
    writeSettings(initial);
    auto& m = startManager();
    watchActivations();

    // Declared before the controller because it works on them by reference: locals are destroyed
    // in reverse order, so they outlive it.
    FakeGestureInput input;
    ManualMainThread gestureThread;
    ManualScheduler gestureTimers;
    TrackpadGestureController gestures({input, gestureThread, gestureTimers, nullptr});
    gestures.onSwipe = [&](SwipeAction action) { performSwipe(m, action); };
    // Keeps the controller in step with the manager. Without it the swipe down below would still
    // be judged by the state at startup, not by the one the swipe up has just produced.
    QObject::connect(&m, &WindowManager::stateChanged,
                     [&] { configureGestures(gestures, m.state()); });
    // The connection reacts only to later changes, so the first configuration has to be made by
    // hand.
    configureGestures(gestures, m.state());
    ASSERT_EQ(gestures.status(), gesture_status::listening);
    const auto started = m.state().activeProjectID;
    ASSERT_EQ(started, project(1).id);

    // The live tap is looked up for each swipe, as a reconfiguration may have replaced it. The
    // action is only queued by the tap, so runAll() must deliver it before settle() can finish the
    // switch.
    const auto swipe = [&](double dx, double dy) {
        FakeScrollTap& tap = *input.live();
        tap.scroll({.phase = scroll_phase::began, .precise = true, .option = true});
        tap.scroll({.deltaX = dx, .deltaY = dy, .phase = scroll_phase::changed, .precise = true});
        tap.scroll({.phase = scroll_phase::ended, .precise = true});
        gestureThread.runAll();
        settle();
    };
    swipe(0, 150);  // up
    EXPECT_EQ(m.state().activeProjectID, std::nullopt);
    swipe(0, -150);  // down: back to the project left, now that there is one
    EXPECT_EQ(m.state().activeProjectID, started);
    swipe(149, 0);
    EXPECT_EQ(m.state().activeProjectID, started) << "short of the clamped distance";
    swipe(150, 0);
    EXPECT_EQ(m.state().activeProjectID, project(2).id);
    gestures.stop();
}

}  // namespace
}  // namespace vormelo::testing
