// The real vormelo program on a private desktop whose displays change: RandR 1.5 monitors made
// and removed with xrandr, a panel on one of them, and the tiles read back from the X server.
#include "app/tests/RunningVormelo.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT();

namespace vormelo::desktop {
namespace {

const Rect wholeScreen{0, 0, 1920, 1080};
const Rect leftHalf{0, 0, 960, 1080};
const Rect rightHalf{960, 0, 960, 1080};

class DisplaysTest : public RunningVormeloTest {
protected:
    void TearDown() override {
        RunningVormeloTest::TearDown();
        panel.reset();
        oneDisplay();
    }

    // Two displays side by side, LEFT and RIGHT, on the one output of the server.
    void twoDisplays() {
        ASSERT_TRUE(xrandr({"--setmonitor", "LEFT", "960/254x1080/286+0+0", "screen"}));
        ASSERT_TRUE(xrandr({"--setmonitor", "RIGHT", "960/254x1080/286+960+0", "none"}));
    }
    void oneDisplay() {
        xrandr({"--delmonitor", "RIGHT"});
        xrandr({"--delmonitor", "LEFT"});
    }
    bool xrandr(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xrandr");
        const auto result = desktop().run(arguments);
        return result && result->exitCode == 0;
    }

    // A panel 27 high along the top of the left display only, as xfce4-panel announces it.
    void topPanelOnTheLeft() {
        panel = TestClient::start({"--title", "panel", "--type", "dock", "--size", "960x27",
                                   "--position", "0,0", "--property32", "_NET_WM_STRUT_PARTIAL",
                                   "CARDINAL", "0,0,27,0,0,0,0,0,0,959,0,0"});
        ASSERT_TRUE(panel);
        ASSERT_TRUE(panel->nextManagedWindow(desktop()));
    }

    xcb_window_t openWindowAt(const std::string& title, const std::string& position) {
        auto client = TestClient::start(
            {"--title", title, "--class", title + ",Editor", "--position", position});
        EXPECT_TRUE(client);
        auto window = client->nextManagedWindow(desktop());
        EXPECT_TRUE(window);
        clients.push_back(std::move(*client));
        return window.value_or(0);
    }

    // The windows are at the frames of `area`'s main-and-stack tiles, in either order.
    bool waitForTiles(const std::vector<xcb_window_t>& windows, const Rect& area,
                      std::chrono::milliseconds deadline = defaultWait) {
        const auto frames =
            LayoutPlanner::frames(WindowLayout::mainAndStack, int(windows.size()), area, 10, 0.6);
        return waitUntil(
            [&] {
                std::vector<OuterFrame> planned;
                for (const auto& frame : frames)
                    planned.push_back(
                        {int(frame.x), int(frame.y), int(frame.width), int(frame.height)});
                for (const auto window : windows) {
                    const auto frame = desktop().outerFrame(window);
                    const auto found =
                        frame ? std::find(planned.begin(), planned.end(), *frame) : planned.end();
                    if (found == planned.end())
                        return false;
                    planned.erase(found);
                }
                return true;
            },
            deadline);
    }

    // Once two displays are made, `a` (which the left one holds) and `b` (the right one) are
    // tiled on them: each on a display of its own, or both on the left one when Vormelo looked
    // while only that one existed (a window no display holds goes to the first).
    bool waitForTilesOnTwoDisplays(xcb_window_t a, xcb_window_t b, const Rect& left = leftHalf) {
        constexpr std::chrono::milliseconds now{0};
        return waitUntil([&] {
            return (waitForTiles({a}, left, now) && waitForTiles({b}, rightHalf, now)) ||
                   waitForTiles({a, b}, left, now);
        });
    }

    // Vormelo started with the rules, an editor window at each of `positions` and `viewers`
    // viewer windows, once it has seen them all.
    struct Started {
        std::vector<xcb_window_t> editors;
        std::vector<xcb_window_t> viewers;
    };
    Started startWith(const std::vector<std::string>& positions, std::size_t viewers = 0) {
        EXPECT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
        Started started;
        for (const auto& position : positions) {
            started.editors.push_back(
                openWindowAt("editor" + std::to_string(started.editors.size()), position));
        }
        for (std::size_t i = 0; i < viewers; ++i)
            started.viewers.push_back(openWindow("picture" + std::to_string(i), "Viewer"));
        startVormelo();
        EXPECT_TRUE(waitUntilTracking(positions.size() + viewers));
        return started;
    }

    std::optional<TestClient> panel;
};

// The panel on the left display takes its room there and nothing of the right display, although
// the window manager's one work area leaves it out of both.
TEST_F(DisplaysTest, EachDisplayTilesInsideItsOwnPanels) {
    twoDisplays();
    topPanelOnTheLeft();
    const auto [editors, viewers] = startWith({"100,100", "200,200", "1200,100"});
    ASSERT_FALSE(HasFailure());
    const auto a = editors[0], b = editors[1], c = editors[2];
    press("ctrl+alt+2");
    EXPECT_TRUE(waitForTiles({a, b}, {0, 27, 960, 1053}));
    EXPECT_TRUE(waitForTiles({c}, rightHalf)) << "the right display keeps its top";
}

// Displays that come and go place the windows again, with no command: each window on the
// display that holds most of it.
TEST_F(DisplaysTest, DisplaysAddedOrRemovedPlaceTheWindowsAgain) {
    const auto [editors, viewers] = startWith({"100,100", "1200,100"});
    ASSERT_FALSE(HasFailure());
    const auto a = editors[0], b = editors[1];
    press("ctrl+alt+2");
    ASSERT_TRUE(waitForTiles({a, b}, wholeScreen));

    twoDisplays();
    EXPECT_TRUE(waitForTilesOnTwoDisplays(a, b));

    oneDisplay();
    EXPECT_TRUE(waitForTiles({a, b}, wholeScreen));
}

// A display removed and added back in the middle of switches (the plan of a batch made for
// displays that are gone by the time it moves the windows) never makes Vormelo give up placing
// windows: once the displays are still, the windows are tiled again.
TEST_F(DisplaysTest, PlacementGoesOnAfterDisplaysChangeDuringSwitches) {
    twoDisplays();
    topPanelOnTheLeft();
    const auto [editors, viewers] = startWith({"100,100", "1200,100"}, 1);
    ASSERT_FALSE(HasFailure());
    const auto a = editors[0], b = editors[1], viewer = viewers[0];
    for (int round = 0; round < 6; ++round) {
        press(round % 2 == 0 ? "ctrl+alt+2" : "ctrl+alt+3");
        ASSERT_TRUE(xrandr({"--delmonitor", "RIGHT"}));
        ASSERT_TRUE(xrandr({"--setmonitor", "RIGHT", "960/254x1080/286+960+0", "none"}));
    }
    press("ctrl+alt+2");
    EXPECT_TRUE(waitForTilesOnTwoDisplays(a, b, {0, 27, 960, 1053})) << readFile(logPath);
    const auto arranged = vormeloCommand("arrange");
    EXPECT_EQ(arranged.exitCode, 0) << arranged.output;
    EXPECT_EQ(readFile(logPath).find("lays out windows itself"), std::string::npos)
        << readFile(logPath);

    EXPECT_TRUE(waitForState(viewer, iconicState));
    vormelo->terminate(std::chrono::seconds(10));
    EXPECT_EQ(vormelo->waitForExit(std::chrono::seconds(1)), 0);
    for (const auto window : {a, b, viewer})
        EXPECT_EQ(wmState(window), normalState) << "every window is back after the quit";
}

// A desktop whose settings daemon publishes a text size of 100 dpi (MATE's) makes Qt count
// screens in pixels 96/100 the size of the X server's; the windows are still tiled in the X
// server's pixels.
TEST_F(DisplaysTest, AFontDpiSettingLeavesTheTilesInTheServersPixels) {
    ASSERT_TRUE(desktop().run({"xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set",
                               "RESOURCE_MANAGER", "Xft.dpi:\t100\n"}));
    const auto [editors, viewers] = startWith({"100,100", "1200,100"});
    ASSERT_FALSE(HasFailure());
    press("ctrl+alt+2");
    EXPECT_TRUE(waitForTiles(editors, wholeScreen)) << readFile(logPath);
}

}  // namespace
}  // namespace vormelo::desktop
