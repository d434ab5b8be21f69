// What the drag-to-project controller decides, on a window manager over the fake window system,
// with mouse events sent by hand: drags, drops, the gate, seams, the launcher and the capsule.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include "manager/tests/ManagerFixture.h"
#include "notch/RidividazaController.h"
#include "notch/RidividazaGeometry.h"
#include "notch/SeamHandle.h"

namespace vormelo::testing {
namespace {

using namespace std::chrono_literals;

// A monitor the test speaks for.
class HandMouse : public MouseEventSource {
public:
    // Locations here are in framework coordinates (y up). The window argument names the widget an
    // event belongs to; left null, the event belongs to no panel of our own.
    void send(MouseEventType type, Point location, QWidget* window = nullptr) {
        deliver({type, location, window});
    }
};

// In framework coordinates (y up) on the 1920 x 1080 primary display: T = 1080.
Point framework(Point window) {
    // The flip uses the primary display's height for every display, and applying it twice gives
    // the point back. On a second display 1024 high, (2560, 60) becomes (2560, 1020), 4 points
    // below that display's top.
    return {window.x, 1080 - window.y};
}

// Joins the base fixture's manager, fake windows, displays and hand-run timers to one controller.
// A test calls startController() first, then adds windows, because editorWindow() needs the
// running manager and send() needs the monitor that the controller asks for.
class RidividazaControllerTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        writeRules();  // Editor windows into Development (active, main and stack)
    }
    void TearDown() override {
        // The controller goes before the base fixture: it was built on the manager, the fake
        // windows and the timers, and its callbacks capture this fixture.
        controller.reset();
        ManagerTest::TearDown();
    }

    // The manager at rest, and the panels the controller shows one event-loop turn later.
    void settleWithPanels() {
        settle();
        // main never calls exec(), so events that Qt has queued are delivered by hand.
        QCoreApplication::sendPostedEvents();
    }

    // Starts the manager, then builds the controller with callbacks into the fixture. The returned
    // reference lasts until TearDown() resets the controller, so a test that rebuilds the fixture
    // has to fetch a new one.
    RidividazaController& startController() {
        startManager();
        controller = std::make_unique<RidividazaController>(RidividazaEnvironment{
            .manager = *manager,
            .windowAccess = fake,
            .timers = timers,
            .screens =
                [this] {
                    // The list is built anew from displays.list at each call, so a display that a
                    // test adds or renumbers counts from the next time the controller asks.
                    std::vector<ControllerScreen> list;
                    for (const auto& display : displays.list) {
                        NotchScreen screen;
                        screen.frame = display.frame;
                        screen.visibleFrame = display.visibleFrame;
                        list.push_back({screen, screenID(display)});
                    }
                    return list;
                },
            .mouseLocation = [this] { return mouse; },
            .makeGlobalMonitor = [this]() -> std::unique_ptr<MouseEventSource> {
                auto source = std::make_unique<HandMouse>();
                // The caller owns the source and the fixture keeps a bare pointer to it. The
                // pointer is good only as long as the controller keeps its monitor, so nothing may
                // be sent after stop().
                global = source.get();
                return source;
            },
            .makeLocalMonitor = nullptr,
            .panelEnvironment =
                [] {
                    return PanelEnvironment{nullptr, [] { return true; }};
                },
            .compositing = nullptr,
            .log = [this](const std::string& line) { logLines.push_back(line); },
        });
        // No fake time passes; work that is due at once gets its turn before the test looks.
        timers.advance(0ms);
        return *controller;
    }

    // Takes window coordinates (y down). The stored position is set before the event goes out, so
    // a handler that asks for the mouse location gets the same point as the event carries.
    void send(MouseEventType type, Point windowPoint) {
        mouse = framework(windowPoint);
        global->send(type, mouse);
    }
    // Presses `press` from the top left of `element` (10 down: its title bar), moves the window
    // by `by`, drags to `to`.
    void dragBy(WindowElement element, Point press, Point by, Point to) {
        // The frame is read back from the fake window, since the manager may have placed it
        // elsewhere than where it was added. It is a copy, so the press refers to the place before
        // the move below.
        const Rect frame = fake.window(element)->frame;
        send(MouseEventType::leftMouseDown, {frame.x + press.x, frame.y + press.y});
        // The window moves before the drag event is sent, so the controller finds it already
        // displaced when the event arrives. The pointer's target is independent of the shift: a
        // test can move the window by (300, -95) and still put the pointer exactly on the top
        // centre.
        fake.updateWindow(element, [&](FakeWindow& w) {
            w.frame.x += by.x;
            w.frame.y += by.y;
        });
        send(MouseEventType::leftMouseDragged, to);
    }
    WindowElement editorWindow(Rect frame = {100, 100, 800, 600}) {
        const auto element =
            fake.addWindow({.pid = editorPID, .title = "notes.txt", .frame = frame});
        // The manager learns of the new window through this refresh; settling then lets the rules
        // assign it, so callers can rely on its project.
        manager->refreshWindows();
        settle();
        return element;
    }

    std::unique_ptr<RidividazaController> controller;
    // Not owned; null until startController() has made the monitor.
    HandMouse* global = nullptr;
    // In framework coordinates, unlike the points that send() takes.
    Point mouse;
    // Lines logged by the controller. They let a test count how often a panel was shown, which its
    // visibility alone can't tell.
    std::vector<std::string> logLines;
};

// The top centre of the primary display (inside the drop zone) and the third tile's middle, in
// window coordinates: three projects make a 436-wide panel from x 742, y 30 to 184.
const Point topCentre{960, 5};
// The panel spans x 742 to 1178, so this point is inside it, 90 points below its top edge.
const Point thirdTile{1096, 120};
// Same column as the third tile but 15 points below the panel's top edge: inside the panel, above
// the tiles.
const Point titleLine{1096, 45};

TEST_F(RidividazaControllerTest, aTitleBarDraggedToTheTopCentreShowsTheTilesAndADropAssigns) {
    auto& c = startController();
    const auto editor = editorWindow();
    const auto id = idOf(editor);
    // The window has to begin in project 1, or ending in project 2 would prove nothing.
    ASSERT_EQ(managed(editor)->projectID, project(1).id);

    dragBy(editor, {200, 10}, {300, -95}, topCentre);
    ASSERT_TRUE(c.panelVisible());
    EXPECT_EQ(c.targetScreen(), std::optional<std::string>("1"));
    EXPECT_EQ(c.hover().title(), QStringLiteral("notes.txt"));
    // Centred on the display: (1920 - 436) / 2 = 742. The top is at 30, below the reserved strip,
    // and 184 - 30 gives the height of 154.
    EXPECT_EQ(c.panel()->geometry(), QRect(742, 30, 436, 154));

    send(MouseEventType::leftMouseDragged, thirdTile);
    EXPECT_EQ(c.hover().projectID(), project(2).id) << "the tile under the pointer is lit";
    send(MouseEventType::leftMouseUp, thirdTile);
    settle();
    EXPECT_FALSE(c.panelVisible());
    EXPECT_EQ(c.draggedWindow(), std::nullopt);
    ASSERT_NE(managed(editor), nullptr);
    EXPECT_EQ(managed(editor)->projectID, project(2).id);
    // A drop changes the project of the same managed window; it does not make a new entry for it.
    EXPECT_EQ(idOf(editor), id);
}

// Each case performs its own press, moves and release on a fresh fixture. The shared checks after
// it demand that the panel is gone, the drag is forgotten and the window, if still managed, is in
// project 1.
TEST_F(RidividazaControllerTest, dropsThatNameNoTileAssignNothing) {
    struct Case {
        const char* what;
        // The functions capture the fixture and look up the controller when they run, because the
        // loop below replaces it for each case.
        std::function<void(WindowElement)> drag;
    } cases[] = {
        {"released over the title line",
         [this](WindowElement e) {
             dragBy(e, {200, 10}, {300, -95}, topCentre);
             send(MouseEventType::leftMouseDragged, titleLine);
             send(MouseEventType::leftMouseUp, titleLine);
         }},
        {"left the zone and the margin, then released",
         [this](WindowElement e) {
             dragBy(e, {200, 10}, {300, -95}, topCentre);
             send(MouseEventType::leftMouseDragged, {400, 600});
             EXPECT_FALSE(controller->panelVisible()) << "the panel goes, the drag stays";
             EXPECT_TRUE(controller->draggedWindow().has_value());
             // The point would name the third tile if the panel were showing. With the panel
             // hidden the same point must not assign.
             send(MouseEventType::leftMouseUp, thirdTile);
         }},
        {"pressed and released without moving",
         [this](WindowElement e) {
             // A shift of 2 and 1 points is still no drag, even with the pointer at the top
             // centre.
             dragBy(e, {200, 10}, {2, 1}, topCentre);
             EXPECT_FALSE(controller->panelVisible());
             send(MouseEventType::leftMouseUp, thirdTile);
         }},
        {"pressed 45 points below the top",
         [this](WindowElement e) {
             // Same movement as the successful drag; only the press differs, 45 points down
             // instead of 10, which is outside the title bar area.
             dragBy(e, {200, 45}, {300, -95}, topCentre);
             EXPECT_FALSE(controller->panelVisible());
             send(MouseEventType::leftMouseDragged, thirdTile);
             send(MouseEventType::leftMouseUp, thirdTile);
         }},
        {"a full-screen window, which the window manager does not move",
         [this](WindowElement e) {
             fake.updateWindow(e, [](FakeWindow& w) {
                 w.fullScreen = true;
                 w.frame = {0, 0, 1920, 1080};
             });
             // The pointer travels but the window stays put, so there is no window movement to
             // take for a drag.
             dragBy(e, {200, 10}, {0, 0}, topCentre);
             send(MouseEventType::leftMouseDragged, thirdTile);
             EXPECT_FALSE(controller->panelVisible());
             send(MouseEventType::leftMouseUp, thirdTile);
         }},
        {"the window closed during the drag",
         [this](WindowElement e) {
             dragBy(e, {200, 10}, {300, -95}, topCentre);
             // Removed from the fake system without a refresh, so the drag and release events
             // arrive before the manager has been told to look again.
             fake.removeWindow(e);
             send(MouseEventType::leftMouseDragged, thirdTile);
             send(MouseEventType::leftMouseUp, thirdTile);
         }},
        {"the display went before the release",
         [this](WindowElement e) {
             dragBy(e, {200, 10}, {300, -95}, topCentre);
             send(MouseEventType::leftMouseDragged, thirdTile);
             // The screen's ID is derived from the display, so the screen that the panel was shown
             // on is no longer in the list at the release.
             displays.list.front().number = 7;  // unplugged; another took its place
             send(MouseEventType::leftMouseUp, thirdTile);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already called SetUp() once and will call TearDown() after the body.
        // Closing first and opening second keeps these calls paired, with the last case's fixture
        // left for the framework to close.
        TearDown();
        SetUp();
        auto& ridividaza = startController();
        const auto editor = editorWindow();
        c.drag(editor);
        settle();
        EXPECT_FALSE(ridividaza.panelVisible());
        EXPECT_EQ(ridividaza.draggedWindow(), std::nullopt);
        // In the case where the window closed there may be no managed window left to ask.
        if (const auto* window = managed(editor)) {
            EXPECT_EQ(window->projectID, project(1).id);
        }
    }
}

TEST_F(RidividazaControllerTest, windowsVormeloDoesNotManageNeverStartADrag) {
    auto& c = startController();
    fake.addWindow({.pid = ownPID, .title = "Vormelo Projects", .frame = {100, 100, 800, 600}});
    manager->refreshWindows();
    settle();
    // Ten points below the window's top, the depth at which a press on an editor window does start
    // a drag. What differs is the owner: the window belongs to our own process.
    send(MouseEventType::leftMouseDown, {500, 110});
    EXPECT_EQ(c.draggedWindow(), std::nullopt);
    send(MouseEventType::leftMouseDown, {1500, 900});  // the desktop
    EXPECT_EQ(c.draggedWindow(), std::nullopt);
}

// Each case closes the gate in the middle of a drag with the panel showing. The remaining drag and
// release must then do nothing, and a fresh press on the title bar must not begin another drag.
TEST_F(RidividazaControllerTest, theGateHidesThePanelAndForgetsTheDrag) {
    struct Case {
        const char* what;
        std::function<void()> close;
    } cases[] = {{"paused", [this] { manager->togglePause(); }},
                 {"switched off",
                  [this] {
                      auto settings = manager->state().settings;
                      settings.ridividazaEnabled = false;
                      manager->updateSettings(settings);
                  }},
                 {"no window access", [this] {
                      fake.setTrusted(false);
                      manager->refreshWindows();
                  }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        auto& ridividaza = startController();
        const auto editor = editorWindow();
        dragBy(editor, {200, 10}, {300, -95}, topCentre);
        ASSERT_TRUE(ridividaza.panelVisible());
        c.close();
        settle();
        // The pointer goes on to a tile as if nothing had happened; the panel must not come back
        // for it.
        send(MouseEventType::leftMouseDragged, thirdTile);
        EXPECT_FALSE(ridividaza.panelVisible());
        EXPECT_EQ(ridividaza.draggedWindow(), std::nullopt);
        send(MouseEventType::leftMouseUp, thirdTile);
        settle();
        if (const auto* window = managed(editor)) {
            EXPECT_EQ(window->projectID, project(1).id);
        }
        // No new drag can start.
        const Rect frame = fake.window(editor)->frame;
        send(MouseEventType::leftMouseDown, {frame.x + 200, frame.y + 10});
        EXPECT_EQ(ridividaza.draggedWindow(), std::nullopt);
    }
}

// The tile is lit before its project is deleted, and the pointer does not move between the
// deletion and the release. The release therefore has to cope with a hover that was found while
// three tiles existed.
TEST_F(RidividazaControllerTest, aRemovedProjectLeavesNoTileBehindItsIndex) {
    auto& c = startController();
    const auto editor = editorWindow();
    dragBy(editor, {200, 10}, {300, -95}, topCentre);
    send(MouseEventType::leftMouseDragged, thirdTile);
    ASSERT_EQ(c.hover().projectID(), project(2).id);
    manager->deleteProject(project(2).id);  // two projects left: no third tile
    settle();
    send(MouseEventType::leftMouseUp, thirdTile);
    settle();
    ASSERT_NE(managed(editor), nullptr);
    // An empty optional stands for unassigned. Either remaining project is accepted; what must not
    // happen is that a vanished tile is read as no project.
    EXPECT_NE(managed(editor)->projectID, std::optional<Identifier>()) << "not unassigned";
    EXPECT_TRUE(managed(editor)->projectID == project(1).id ||
                managed(editor)->projectID == project(0).id);
}

TEST_F(RidividazaControllerTest, theTilesFollowThePointerToAnotherDisplay) {
    // Added before the controller starts. The centre of this display is at x 1920 + 1280 / 2 =
    // 2560.
    displays.list.push_back({2, "Right", {1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}});
    auto& c = startController();
    const auto editor = editorWindow();
    dragBy(editor, {200, 10}, {300, -95}, topCentre);
    ASSERT_EQ(c.targetScreen(), std::optional<std::string>("1"));
    // The right display's top centre, y down: its top edge is at 1080 - 1024 = 56.
    send(MouseEventType::leftMouseDragged, {2560, 60});
    EXPECT_TRUE(c.panelVisible());
    EXPECT_EQ(c.targetScreen(), std::optional<std::string>("2"));
    // The same drag goes back without a new press, so the target screen follows the pointer in
    // both directions.
    send(MouseEventType::leftMouseDragged, topCentre);
    EXPECT_EQ(c.targetScreen(), std::optional<std::string>("1"));
}

TEST_F(RidividazaControllerTest, theLauncherAppearsOncePerEntryIntoTheStrip) {
    displays.list.push_back({2, "Right", {1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}});
    auto& c = startController();
    // Counts the launcher's appearances in the log, since a launcher that is already visible looks
    // the same after a second showing.
    const auto shown = [this] {
        return std::count_if(logLines.begin(), logLines.end(), [](const std::string& line) {
            return line.find("title=Vormelo launcher") != std::string::npos;
        });
    };
    // The primary display reserves its top 30 points: the strip is 30 high there.
    send(MouseEventType::mouseMoved, {960, 40});
    EXPECT_EQ(shown(), 0);
    send(MouseEventType::mouseMoved, {960, 20});
    EXPECT_EQ(shown(), 1);
    ASSERT_NE(c.launcher(), nullptr);
    EXPECT_TRUE(c.launcher()->panel().isVisible());
    send(MouseEventType::mouseMoved, {1000, 5});
    send(MouseEventType::mouseMoved, {900, 29});
    EXPECT_EQ(shown(), 1) << "moving inside the strip shows it once";
    send(MouseEventType::mouseMoved, {960, 300});
    send(MouseEventType::mouseMoved, {960, 0});
    EXPECT_EQ(shown(), 2) << "leaving and coming back shows it again";
    // The second display reserves nothing: its strip is 3 points high at its top edge (y 56).
    send(MouseEventType::mouseMoved, {2560, 57});
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(c.launcherEntry().screenID, std::optional<std::string>("2"));
    // Three points below the edge at 56 is already outside: the strip holds y 56 up to but not
    // including 59.
    send(MouseEventType::mouseMoved, {2560, 59});
    EXPECT_EQ(c.launcherEntry().screenID, std::nullopt);

    timers.advance(2000ms);
    EXPECT_FALSE(c.launcher()->panel().isVisible()) << "gone after two seconds";
}

TEST_F(RidividazaControllerTest, theLauncherOpensTheBoardAndItsClicksStartNothing) {
    auto& c = startController();
    int boards = 0;
    manager->onShowBoard = [&] { ++boards; };
    send(MouseEventType::mouseMoved, {960, 20});
    ASSERT_NE(c.launcher(), nullptr);
    QWidget* panel = &c.launcher()->panel();
    // A press on the launcher neither hides it nor starts a drag.
    mouse = framework({960, 60});
    // Sent through the monitor directly because send() names no widget. The panel passed here is
    // what marks the press as the launcher's own.
    global->send(MouseEventType::leftMouseDown, mouse, panel);
    EXPECT_TRUE(panel->isVisible());
    auto* button = panel->findChild<QPushButton*>(QStringLiteral("launcherButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Show Vormelo projects"));
    // click() triggers the button inside Qt and sends nothing through the hand monitor, so the
    // launcher hides here without any outside press.
    button->click();
    EXPECT_EQ(boards, 1);
    EXPECT_FALSE(panel->isVisible());
    // A press anywhere else hides it.
    send(MouseEventType::mouseMoved, {960, 400});
    send(MouseEventType::mouseMoved, {960, 20});
    ASSERT_TRUE(panel->isVisible());
    send(MouseEventType::leftMouseDown, {300, 700});
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(RidividazaControllerTest, theLauncherButtonCoversTheWholeCapsule) {
    auto& c = startController();
    send(MouseEventType::mouseMoved, {960, 20});
    ASSERT_NE(c.launcher(), nullptr);
    QWidget* panel = &c.launcher()->panel();
    ASSERT_TRUE(panel->isVisible());
    auto* button = panel->findChild<QPushButton*>(QStringLiteral("launcherButton"));
    ASSERT_NE(button, nullptr);
    QWidget* capsule = button->parentWidget();
    ASSERT_NE(capsule, nullptr);
    // Qt defers layout work to posted events, so sizes are compared after these have been
    // delivered.
    QCoreApplication::sendPostedEvents();
    // The capsule is drawn over its whole rectangle, which is the panel's.
    EXPECT_EQ(QRect(capsule->mapTo(panel, QPoint(0, 0)), capsule->size()), panel->rect());
    EXPECT_EQ(panel->height(), 44);
    EXPECT_EQ(button->geometry(), capsule->rect());
    // The first two points are near the top and bottom edges of the 44-point panel; the others are
    // at half its height, 67 points to either side of x 87. childAt() returns the child that lies
    // there, so a gap around the button or a widget stacked over it would fail.
    for (const QPoint at : {QPoint(87, 2), QPoint(87, 41), QPoint(20, 22), QPoint(154, 22)}) {
        SCOPED_TRACE(at.y());
        EXPECT_EQ(panel->childAt(at), button) << at.x() << "," << at.y();
    }
}

// The controller gives its monitor a function from pointer position to reading interval. Nothing
// is moved to test it: the function is called with positions directly.
TEST_F(RidividazaControllerTest, aMovingPointerIsReadAsOftenAsItCanReachSomethingThatMatters) {
    auto& c = startController();
    ASSERT_TRUE(static_cast<bool>(global->motionInterval)) << "the monitor asks the controller";
    // The strip at the top centre is 30 high (the top panel's strut): y 0 to 30, x 870 to 1050.
    EXPECT_EQ(global->motionInterval(framework({960, 20})), 0) << "in the strip";
    EXPECT_EQ(global->motionInterval(framework({960, 330})), 100) << "300 px below it";
    // 60 points below the strip gives 20 and 300 points gives 100, so both answers are a third of
    // the distance.
    EXPECT_EQ(global->motionInterval(framework({960, 90})), 20);
    // A pending drag is followed closely wherever the pointer is.
    const auto editor = editorWindow();
    const Rect frame = fake.window(editor)->frame;
    // The press alone makes the drag pending. The point asked about next is 870 points below the
    // strip, yet the interval must be 0.
    send(MouseEventType::leftMouseDown, {frame.x + 200, frame.y + 10});
    ASSERT_TRUE(c.draggedWindow().has_value());
    EXPECT_EQ(global->motionInterval(framework({960, 900})), 0);
}

TEST_F(RidividazaControllerTest, everySwitchShowsTheCapsuleForOneSecondFromTheLatest) {
    auto& c = startController();
    EXPECT_EQ(c.projectFeedback(), nullptr) << "nothing at start";
    // Project 1 is active at the start, so this is a real change of project.
    manager->switchProject(project(2).id, false);
    EXPECT_EQ(c.projectFeedback(), nullptr) << "the switch's window changes go out first";
    settleWithPanels();
    ASSERT_NE(c.projectFeedback(), nullptr);
    // The reference is kept over the second switch, so the checks below also expect the same panel
    // to be reused with new text.
    auto& panel = c.projectFeedback()->panel();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Project switched"));
    EXPECT_TRUE(panel.testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks go through";
    EXPECT_NE(std::find(logLines.begin(), logLines.end(),
                        "Vormelo UI feedback shown title=Project switched duration=1.0 visible=1"),
              logLines.end());

    timers.advance(600ms);
    manager->switchProject(std::nullopt, false);
    settleWithPanels();
    // 1200 ms after the first switch but 600 ms after the second: a time-out still counted from
    // the first would have hidden the capsule.
    timers.advance(600ms);
    EXPECT_TRUE(panel.isVisible()) << "the second switch restarted the time-out";
    auto* text = panel.findChild<QLabel*>(QStringLiteral("capsuleText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Unassigned"));
    // This completes 1000 ms since the second switch.
    timers.advance(400ms);
    EXPECT_FALSE(panel.isVisible());

    // The same project again is no switch.
    manager->switchProject(std::nullopt, false);
    settleWithPanels();
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(RidividazaControllerTest, seamsStandBetweenMainAndStackWhileTheGateHolds) {
    auto& c = startController();
    editorWindow({100, 100, 800, 600});
    EXPECT_TRUE(c.seamPanels().empty()) << "one window: no seam";
    editorWindow({300, 300, 800, 600});
    // The seams are brought up to date by a timer that is due at once, so settling the manager is
    // followed by this turn of the timers throughout the test.
    timers.advance(0ms);
    ASSERT_EQ(c.seamPanels().size(), 1u);
    // Work area (0, 0, 1920, 1050), gap 10, ratio 0.6: the centre is at 10 + 1890 * 0.6 + 5,
    // 48 either side of the work area's middle (y up).
    const QRect seam = c.seamPanels().front()->geometry();
    // 1890 is the width less three gaps: two outer ones and the one between main and stack. The
    // centre is 10 + 1134 + 5 = 1149, so a 10-wide panel begins at 1144. The middle of the work
    // area is 525 from the bottom; adding 48 gives a top edge of 573, which is 507 when counted
    // downwards.
    EXPECT_EQ(seam, QRect(1149 - 5, 1080 - (525 + 48), 10, 96));

    manager->setLayout(WindowLayout::focus);
    settle();
    timers.advance(0ms);
    EXPECT_TRUE(c.seamPanels().empty()) << "focus layout";
    manager->setLayout(WindowLayout::mainAndStack);
    settle();
    timers.advance(0ms);
    EXPECT_EQ(c.seamPanels().size(), 1u);
    manager->togglePause();
    settle();
    timers.advance(0ms);
    EXPECT_TRUE(c.seamPanels().empty()) << "paused";
    // Resumed first, so that pausing can't be the reason for the missing seam in the next check.
    manager->togglePause();
    settle();
    timers.advance(0ms);
    auto settings = manager->state().settings;
    settings.seamResizingEnabled = false;
    manager->updateSettings(settings);
    settle();
    timers.advance(0ms);
    EXPECT_TRUE(c.seamPanels().empty()) << "switched off";
}

TEST_F(RidividazaControllerTest, draggingASeamSetsTheRatioAsThePointerMoves) {
    auto& c = startController();
    editorWindow({100, 100, 800, 600});
    editorWindow({300, 300, 800, 600});
    timers.advance(0ms);
    ASSERT_EQ(c.seamPanels().size(), 1u);
    // Becomes null when the panel is deleted, so the later comparison with the new panel holds
    // even if that one gets the same address.
    QPointer<QWidget> panel = c.seamPanels().front().data();
    auto* handle = panel->findChild<SeamHandle*>();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->cursor().shape(), Qt::SizeHorCursor);
    // The event goes straight to the handle without a hit test, so x may be far from the seam, as
    // it is for a real drag that holds the mouse. A move reports no button as its cause, while the
    // held ones are in buttons, as Qt does.
    const auto seamMouse = [&](QEvent::Type type, int globalX, Qt::MouseButtons buttons) {
        const QPointF at(globalX, 500);
        QMouseEvent event(type, handle->mapFromGlobal(at), at,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    seamMouse(QEvent::MouseButtonPress, 1149, Qt::LeftButton);
    EXPECT_TRUE(c.draggingSeam());
    // (1000 - 0 - 10) / (1920 - 30): the windows follow while the pointer moves.
    seamMouse(QEvent::MouseMove, 1000, Qt::LeftButton);
    EXPECT_NEAR(project(1).mainRatio, 990.0 / 1890, 1e-9);
    // Changed windows would normally bring new seam panels. Letting that work run in mid-drag
    // shows that the panel under the pointer is kept; replacing it would break off the drag.
    settle();
    timers.advance(0ms);
    EXPECT_EQ(c.seamPanels().size(), 1u);
    EXPECT_EQ(c.seamPanels().front().data(), panel.data()) << "not rebuilt while dragged";
    // Far left: clamped by the window manager.
    seamMouse(QEvent::MouseButtonRelease, 100, Qt::NoButton);
    EXPECT_DOUBLE_EQ(project(1).mainRatio, 0.2);
    EXPECT_FALSE(c.draggingSeam());
    // No timer is run between the release and this check, so the rebuilding belongs to the
    // release.
    ASSERT_EQ(c.seamPanels().size(), 1u);
    EXPECT_NE(c.seamPanels().front().data(), panel.data()) << "rebuilt at the new ratio";
    // 10 + 378 + 5 puts the centre at 393, and half the panel's width less gives 388.
    EXPECT_EQ(c.seamPanels().front()->geometry().x(), int(10 + 1890 * 0.2 + 5 - 5));
    // The new ratio is expected in the settings file once the manager has settled.
    settle();
    EXPECT_NE(readFile(settingsPath).find("\"mainRatio\": 0.2"), std::string::npos);
}

// Brings up seams and the launcher first, so that stop() has something to remove, then checks that
// a later project switch no longer reaches the controller.
TEST_F(RidividazaControllerTest, stopTakesEverythingDown) {
    auto& c = startController();
    editorWindow({100, 100, 800, 600});
    editorWindow({300, 300, 800, 600});
    timers.advance(0ms);
    ASSERT_FALSE(c.seamPanels().empty());
    send(MouseEventType::mouseMoved, {960, 20});
    ASSERT_TRUE(c.launcher()->panel().isVisible());
    c.stop();
    EXPECT_TRUE(c.seamPanels().empty());
    EXPECT_FALSE(c.launcher()->panel().isVisible());
    EXPECT_FALSE(c.hasMonitors());
    // The manager goes on running after stop(), so it must not keep a callback into the
    // controller.
    EXPECT_FALSE(static_cast<bool>(manager->onArrangementChanged));
    manager->switchProject(project(0).id, false);
    settle();
    EXPECT_EQ(c.projectFeedback(), nullptr) << "no capsule after stop";
}

}  // namespace
}  // namespace vormelo::testing

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is constructed, so this has to come
    // first. The offscreen plugin needs no real display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets can't be created without an application object, so it is made before the tests run
    // and outlives them.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
