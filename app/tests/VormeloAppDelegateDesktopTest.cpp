// The shell on a real X server with openbox: the board panel, Qt's xcb platform and the XInput 2
// click monitor together. The window manager runs on the fake window system; what is tested is
// the road from a real click to the board.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <memory>
#include <optional>

#include "access/DesktopSpaceTransition.h"
#include "app/BoardScreens.h"
#include "app/QtDisplays.h"
#include "app/VormeloAppDelegate.h"
#include "app/update/UpdateController.h"
#include "app/x11/X11ClickMonitor.h"
#include "gestures/TrackpadGestureController.h"
#include "gestures/fake/FakeGestureInput.h"
#include "manager/tests/ManagerFixture.h"
#include "testing/DesktopEnvironment.h"
#include "testing/DesktopQApplication.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT()

// Qt's X11 platform opens libdbus, which keeps process-wide data until dbus_shutdown(); Qt never
// calls that, so the leak checker would blame the test for libdbus's own buffer.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace vormelo {
namespace {

using desktop::DesktopEnvironment;
using desktop::waitUntil;

// The Qt application of the binary, on the private display. Registered after the desktop, so it
// is made after the desktop starts and goes before the desktop ends.
[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new desktop::DesktopQApplication("ShellDesktop"));

class NoAnchor : public SpaceAnchor {
public:
    void moveTo(Point) override {}
    void orderFront() override {}
    void orderOut() override {}
    AXError activateApplication() override { return AXError::success; }
    bool isOnActiveSpace() override { return false; }
};

class BoardDesktopTest : public testing::ManagerTest {
protected:
    void SetUp() override {
        if (DesktopEnvironment::session() == nullptr) {
            if (std::getenv("VORMELO_REQUIRE_DESKTOP") != nullptr)
                FAIL() << "no private X desktop: " << DesktopEnvironment::failure();
            GTEST_SKIP() << "no private X desktop: " << DesktopEnvironment::failure();
        }
        ManagerTest::SetUp();
        updates.log = [](const QString&) {};
    }
    void TearDown() override {
        delegate.reset();
        ManagerTest::TearDown();
    }
    desktop::DesktopSession& session() { return *DesktopEnvironment::session(); }

    template <typename Condition>
    bool waitWithEvents(Condition&& condition) {
        return waitUntil([&] {
            QApplication::processEvents();
            return condition();
        });
    }

    void launch() {
        make();
        delegate = std::make_unique<VormeloAppDelegate>(AppDelegateEnvironment{
            .manager = *manager,
            .updates = updates,
            .gestures = gestures,
            .desktopTransition = transition,
            .screens = screens,
            .makeTray = nullptr,
            .makeBoardContent = [this](QWidget* parent) -> QWidget* {
                auto* button = new QPushButton(QStringLiteral("inside"), parent);
                QObject::connect(button, &QPushButton::pressed, [this] { ++boardPresses; });
                return button;
            },
            .makeSettingsContent = nullptr,
            .log = [this](const std::string& line) { logLines.push_back(line); },
            .panelEnvironment =
                [] {
                    return PanelEnvironment{nullptr, [] { return true; }};
                },
            .compositing = [] { return false; },
            .makeClickMonitor = [this]() -> std::unique_ptr<GlobalClickMonitor> {
                auto monitor = X11ClickMonitor::start(session().display());
                EXPECT_TRUE(monitor) << (monitor ? "" : monitor.error());
                return monitor ? std::move(monitor).value() : nullptr;
            },
            .showWindowAccessHelp = nullptr,
            .terminate = [] {},
            .makeRidividaza = nullptr,
            .instance = nullptr,
        });
        delegate->applicationDidFinishLaunching();
        settle();
    }
    int dismissals() const {
        return int(std::count(logLines.begin(), logLines.end(), "Vormelo UI outside dismissal"));
    }
    void click(QPoint at) {
        auto result = session().run(
            {"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
        ASSERT_TRUE(result && result->exitCode == 0);
    }

    UpdateController updates{nullptr, QVariantMap{}};
    FakeGestureInput gestureInput;
    TrackpadGestureController gestures{{gestureInput, mainThread, timers, nullptr}};
    DesktopSpaceTransition transition{{
        .frontmostFullScreenState = [] { return std::optional<bool>(false); },
        .makeAnchor = []() -> std::unique_ptr<SpaceAnchor> { return std::make_unique<NoAnchor>(); },
        .mainScreenVisibleFrame = [] { return std::optional<Rect>(); },
        .spaceChanges = nullptr,
        .scheduler = &timers,
    }};
    QtBoardScreens screens;
    int boardPresses = 0;
    std::vector<std::string> logLines;
    std::unique_ptr<VormeloAppDelegate> delegate;
};

TEST_F(BoardDesktopTest, AClickInTheBoardKeepsItAndAClickInAnotherProgramDismissesIt) {
    auto client = desktop::TestClient::start(
        {"--title", "Other program", "--size", "300x200", "--position", "1500,700"});
    ASSERT_TRUE(client);
    const auto other = client->nextManagedWindow(session());
    ASSERT_TRUE(other);
    const auto otherFrame = session().outerFrame(*other);
    ASSERT_TRUE(otherFrame);

    launch();
    VormeloPanel* board = delegate->board();
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(waitWithEvents([&] { return board->isVisible() && board->isPresented(); }));
    // Hanging from the top centre of the 1920 × 1080 screen (openbox reserves no panel),
    // 18 below its top.
    // The window manager may place the window a moment after it is shown.
    const QRect placed(600, 18, 720, 480);
    EXPECT_TRUE(waitWithEvents([&] { return board->geometry() == placed; }))
        << "board at " << board->geometry().x() << "," << board->geometry().y();
    ASSERT_TRUE(waitWithEvents([&] { return board->windowHandle()->isExposed(); }));

    // Inside the board: the button gets the click, the board stays.
    click(placed.center());
    ASSERT_TRUE(waitWithEvents([&] { return boardPresses == 1; }));
    EXPECT_TRUE(board->isPresented());
    EXPECT_EQ(dismissals(), 0);

    // In another program's window: only the global monitor sees it.
    const QPoint outside(otherFrame->x + 100, otherFrame->y + 100);
    ASSERT_FALSE(placed.contains(outside));
    click(outside);
    ASSERT_TRUE(waitWithEvents([&] { return dismissals() == 1; }));
    EXPECT_TRUE(waitWithEvents([&] { return !board->isVisible(); }));
    EXPECT_EQ(boardPresses, 1);
}

// The board knows a press it has handled when the desktop-wide monitor reports it again later:
// both carry the server's time of the press.
TEST_F(BoardDesktopTest, TheClickMonitorAndOurWindowSeeThePressAtTheSameTime) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Ours"));
    window.setGeometry(200, 200, 200, 150);
    std::optional<ulong> windowTime;
    struct PressTime : QObject {
        std::optional<ulong>* time = nullptr;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonPress)
                *time = static_cast<QMouseEvent*>(event)->timestamp();
            return false;
        }
    } filter;
    filter.time = &windowTime;
    window.installEventFilter(&filter);
    window.show();
    ASSERT_TRUE(waitWithEvents([&] { return window.windowHandle()->isExposed(); }));

    auto monitor = X11ClickMonitor::start(session().display());
    ASSERT_TRUE(monitor) << monitor.error();
    std::optional<std::uint32_t> monitorTime;
    monitor.value()->onPress = [&](QPoint, int, std::uint32_t time) { monitorTime = time; };

    click(window.geometry().center());
    ASSERT_TRUE(waitWithEvents([&] { return windowTime && monitorTime; }));
    EXPECT_EQ(static_cast<std::uint32_t>(*windowTime), *monitorTime);
}

// Where the window manager publishes no work area (awesome), a panel's strut still keeps its
// room: the displays' visible frames leave it out.
TEST_F(BoardDesktopTest, WithoutAWorkAreaTheDisplaysLeaveThePanelsRoom) {
    auto panel = desktop::TestClient::start(
        {"--title", "bar", "--type", "dock", "--size", "1920x21", "--position", "0,0",
         "--property32", "_NET_WM_STRUT_PARTIAL", "CARDINAL", "0,0,21,0,0,0,0,0,0,1919,0,0"});
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->nextManagedWindow(session()));
    ASSERT_TRUE(waitUntil([&] {
        const auto area = session().property32(session().root(), "_NET_WORKAREA");
        return area && area->size() >= 4 && (*area)[1] == 21;
    }));
    const auto saved = *session().property32(session().root(), "_NET_WORKAREA");
    ASSERT_TRUE(session().run({"xprop", "-root", "-remove", "_NET_WORKAREA"}));

    // Qt hears that the work area is gone and offers the whole screen; the panel's strut gives
    // the room back.
    ASSERT_TRUE(waitWithEvents([] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen->availableGeometry() == screen->geometry();
    }));
    QtDisplays qtDisplays;
    EXPECT_TRUE(waitWithEvents([&] {
        const auto shown = qtDisplays.displays();
        return !shown.empty() && shown.front().visibleFrame == Rect{0, 0, 1920, 1059};
    })) << qtDisplays.displays().front().visibleFrame.height;

    std::string values;
    for (const auto value : saved)
        values += (values.empty() ? "" : ",") + std::to_string(value);
    ASSERT_TRUE(session().run(
        {"xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", values}));
}

// The board hangs inside the same usable area the windows are tiled in: with a panel on one of
// two displays, the other display keeps its top although the window manager's one work area
// leaves the panel's room out of both.
TEST_F(BoardDesktopTest, TheBoardsScreensHaveTheUsableAreaOfTheirOwnPanels) {
    const auto xrandr = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xrandr");
        const auto result = session().run(arguments);
        return result && result->exitCode == 0;
    };
    ASSERT_TRUE(xrandr({"--setmonitor", "LEFT", "960/254x1080/286+0+0", "screen"}));
    ASSERT_TRUE(xrandr({"--setmonitor", "RIGHT", "960/254x1080/286+960+0", "none"}));
    auto panel = desktop::TestClient::start(
        {"--title", "panel", "--type", "dock", "--size", "960x27", "--position", "0,0",
         "--property32", "_NET_WM_STRUT_PARTIAL", "CARDINAL", "0,0,27,0,0,0,0,0,0,959,0,0"});
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->nextManagedWindow(session()));

    QtDisplays qtDisplays;
    const QtBoardScreens boardScreens(&qtDisplays);
    EXPECT_TRUE(waitWithEvents([&] {
        const auto shown = boardScreens.screens();
        // Framework coordinates: y up from the bottom of the primary display.
        return shown.size() == 2 && shown[0].visibleFrame == Rect{0, 0, 960, 1053} &&
               shown[1].visibleFrame == Rect{960, 0, 960, 1080};
    }));
    panel.reset();
    xrandr({"--delmonitor", "RIGHT"});
    xrandr({"--delmonitor", "LEFT"});
    EXPECT_TRUE(waitWithEvents([] { return QGuiApplication::screens().size() == 1; }));
}

}  // namespace
}  // namespace vormelo
