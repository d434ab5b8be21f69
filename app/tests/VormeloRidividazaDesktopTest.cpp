// Dragging windows onto projects, the seam between main and stack, the switch capsule and the
// launcher, with the real program on a private desktop (openbox, xcompmgr, trayer), the pointer
// driven through XTEST as a mouse would drive it, results read from the X server and the
// settings file.
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>

#include "app/tests/ShellFixture.h"
#include "testing/XTestPointer.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT();

namespace vormelo::desktop {
namespace {

VORMELO_COMPOSITOR_AND_TRAY_ENVIRONMENT();

using testing::XTestPointer;

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

class RidividazaTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pointer = XTestPointer::open(desktop().display());
        ASSERT_TRUE(pointer) << "no XTEST on the test display";
    }

    // Development (main and stack) active with the Editor windows in it.
    PersistentState developmentActive() {
        auto state = settingsWithRules();
        state.activeProjectID = state.projects[1].id;
        return state;
    }

    // An override-redirect window of the program, found by its title, while it is mapped.
    std::optional<xcb_window_t> shownPanel(const std::string& title) {
        for (const auto window : driver().search({"--name", "^" + title + "$"})) {
            if (driver().viewable(window))
                return window;
        }
        return std::nullopt;
    }
    Geometry geometry(xcb_window_t window) {
        xcb_connection_t* c = desktop().connection();
        auto* reply = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        Geometry result;
        if (reply != nullptr) {
            result = {reply->x, reply->y, reply->width, reply->height};
            free(reply);
        }
        return result;
    }

    // Keeps the pointer moving between (x, y) and `by` pixels to its right until `condition`
    // holds: the program reads the pointer when it moves, and the window manager moves the
    // dragged window on its own time. A drag needs more than 3 pixels: on a busy machine the
    // program may read the press only once the window has arrived.
    template <typename Condition>
    bool nudgeUntil(int x, int y, Condition&& condition, int by = 1,
                    std::chrono::milliseconds deadline = defaultWait) {
        int step = 0;
        return waitUntil(
            [&] {
                pointer->move(x + by * (step++ % 2), y);
                return condition();
            },
            deadline);
    }

    // A panel that slides in fades in too: it has settled once it was seen translucent and is
    // opaque again (a panel seen opaque at once may not have begun to slide).
    bool waitUntilSettled(xcb_window_t window) {
        waitUntil([&] { return !driver().fullyOpaque(window); }, std::chrono::milliseconds(1000));
        return waitUntil([&] { return driver().fullyOpaque(window); });
    }

    // The only window of a main-and-stack project fills the work area less the gap.
    bool waitUntilTiled(xcb_window_t window) {
        const Rect area = workArea();
        return waitUntil([&] {
            const auto frame = desktop().outerFrame(window);
            return frame && frame->x == int(area.x) + 10 && frame->y == int(area.y) + 10;
        });
    }

    // Presses on the title bar of `window` and drags it until the tile panel is shown at the top
    // centre of the screen; returns the panel. The board, shown at launch, goes at the first
    // press (a click outside it): only once it has gone, so that the press has surely been seen,
    // does the pointer leave the title bar's height (the window manager stops the window at the
    // top of the work area, the pointer goes on). Vormelo reads the window under a press with a
    // deadline, which a machine busy enough can miss: then the drag is released and made again,
    // as a user would (three tries).
    std::optional<xcb_window_t> dragTitleToTopCentre(xcb_window_t window, xcb_window_t board) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto frame = desktop().outerFrame(window);
            EXPECT_TRUE(frame);
            if (!frame)
                return std::nullopt;
            // openbox's title bar: the top of the frame, above the client; left of the middle,
            // where the board does not cover it.
            const int titleY = frame->y + 6;
            pointer->move(frame->x + 150, titleY);
            pointer->press();
            pointer->glide(960, titleY, 10);
            EXPECT_TRUE(nudgeUntil(
                960, titleY, [&] { return !driver().viewable(board); }, 8))
                << "the press did not dismiss the board";
            pointer->glide(960, 4, 10);
            std::optional<xcb_window_t> panel;
            if (nudgeUntil(
                    960, 4, [&] { return (panel = shownPanel("Vormelo Ridividaza")).has_value(); },
                    8, std::chrono::milliseconds(5000))) {
                return panel;
            }
            pointer->release();
        }
        return std::nullopt;
    }

    // The project the saved state gives `title`'s window, once the program has saved one.
    std::optional<Identifier> savedProject(const std::string& title) {
        auto loaded = StateStore(settingsPath).load();
        if (!loaded)
            return std::nullopt;
        for (const auto& window : loaded.value().windows) {
            if (window.title == title)
                return window.projectID;
        }
        return std::nullopt;
    }

    // Task lists and pagers leave the window out: _NET_WM_STATE lists SKIP_TASKBAR and
    // SKIP_PAGER.
    bool skipsTaskLists(xcb_window_t window) {
        const auto states = desktop().property32(window, "_NET_WM_STATE");
        if (!states)
            return false;
        const auto has = [&](const char* name) {
            return std::find(states->begin(), states->end(), desktop().atom(name)) != states->end();
        };
        return has("_NET_WM_STATE_SKIP_TASKBAR") && has("_NET_WM_STATE_SKIP_PAGER");
    }

    std::unique_ptr<XTestPointer> pointer;
};

// The tile panel of three projects on the 1920-wide screen spans x 742 to 1178 and y 30 to 184;
// the tile row lies between y 70 and 170, the third tile from x 1028.
constexpr int thirdTileX = 1096;
constexpr int tileRowY = 120;
constexpr int titleLineY = 45;

TEST_F(RidividazaTest, aTitleBarDraggedToTheTopCentreAndDroppedOnTheThirdTileJoinsThatProject) {
    const auto state = developmentActive();
    ASSERT_FALSE(StateStore(settingsPath).save(state));
    const auto editor = openWindow("notes", "Editor");
    const auto board = startAndWaitForBoard();
    ASSERT_NE(board, 0u);
    ASSERT_TRUE(waitUntilTiled(editor));

    const auto panel = dragTitleToTopCentre(editor, board);
    ASSERT_TRUE(panel) << "no tile panel; the log:\n" << readFile(logPath);
    const auto shape = geometry(*panel);
    EXPECT_EQ(shape.width, 436);
    EXPECT_EQ(shape.height, 154);
    EXPECT_EQ(shape.x, 960 - 218);
    EXPECT_EQ(shape.y, 30);
    ASSERT_TRUE(driver().attributes(*panel)->overrideRedirect) << "never a managed window";
    EXPECT_TRUE(skipsTaskLists(*panel)) << "nor one in a task list";

    pointer->glide(thirdTileX, tileRowY, 10);
    pointer->release();
    EXPECT_TRUE(waitUntil([&] { return !shownPanel("Vormelo Ridividaza"); }));
    EXPECT_TRUE(waitUntil([&] { return savedProject("notes") == state.projects[2].id; }))
        << "not assigned to Design; see " << logPath;
    // Design is not active: its new window is hidden.
    EXPECT_TRUE(waitForState(editor, iconicState));
}

// Each case ends with Ctrl+Alt+3 (Design): the window stays in Development, so it is hidden.
TEST_F(RidividazaTest, releasesThatNameNoTileAssignNothing) {
    struct Case {
        const char* what;
        std::function<void(xcb_window_t, xcb_window_t)> drag;
    } cases[] = {
        {"released over the title line",
         [this](xcb_window_t window, xcb_window_t board) {
             ASSERT_TRUE(dragTitleToTopCentre(window, board));
             pointer->glide(thirdTileX, titleLineY, 5);
             pointer->release();
             EXPECT_TRUE(waitUntil([&] { return !shownPanel("Vormelo Ridividaza"); }));
         }},
        {"left the zone and the margin before the release",
         [this](xcb_window_t window, xcb_window_t board) {
             ASSERT_TRUE(dragTitleToTopCentre(window, board));
             pointer->glide(600, 700, 10);
             EXPECT_TRUE(nudgeUntil(600, 700, [&] { return !shownPanel("Vormelo Ridividaza"); }));
             pointer->release();
         }},
        {"pressed and released without moving",
         [this](xcb_window_t window, xcb_window_t board) {
             const auto frame = desktop().outerFrame(window);
             ASSERT_TRUE(frame);
             pointer->move(frame->x + 150, frame->y + 6);
             pointer->press();
             pointer->release();
             EXPECT_TRUE(waitUntil([&] { return !driver().viewable(board); }));
             EXPECT_FALSE(shownPanel("Vormelo Ridividaza"));
         }},
    };
    const auto state = developmentActive();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(StateStore(settingsPath).save(state));
        const auto editor = openWindow("notes", "Editor");
        const auto board = startAndWaitForBoard();
        ASSERT_NE(board, 0u);
        ASSERT_TRUE(waitUntilTiled(editor));
        c.drag(editor, board);
        press("ctrl+alt+3");
        EXPECT_TRUE(waitForState(editor, iconicState)) << "the window left Development";
        EXPECT_EQ(savedProject("notes"), state.projects[1].id);
        vormelo->terminate(std::chrono::seconds(10));
        vormelo.reset();
        clients.clear();
        ASSERT_TRUE(waitUntil([&] { return desktop().clientList().size() <= 1; }))
            << "only the tray is left";
    }
}

TEST_F(RidividazaTest, theSeamResizesMainAndStackAndGoesWithTheFocusLayoutAndThePause) {
    ASSERT_FALSE(StateStore(settingsPath).save(developmentActive()));
    const auto main = openWindow("one", "Editor");
    const auto stacked = openWindow("two", "Editor");
    ASSERT_NE(startAndWaitForBoard(), 0u);
    // Dismiss the board with a click on the desktop.
    pointer->move(1800, 1000);
    pointer->press();
    pointer->release();
    const Rect area = workArea();
    std::optional<xcb_window_t> seam;
    ASSERT_TRUE(waitUntil([&] { return (seam = shownPanel("Vormelo seam")).has_value(); }))
        << "no seam between two tiled windows; see " << logPath;
    // Gap 10, ratio 0.6: the middle of the gap is 10 + (width - 30) * 0.6 + 5 from the left.
    const Geometry at = geometry(*seam);
    const int centre = int(area.x + 10 + (area.width - 30) * 0.6 + 5);
    EXPECT_EQ(at.x, centre - 5);
    EXPECT_EQ(at.width, 10);
    EXPECT_EQ(at.height, 96);
    const auto mainBefore = desktop().outerFrame(main);
    ASSERT_TRUE(mainBefore);

    pointer->move(at.x + 5, at.y + 48);
    pointer->press();
    pointer->glide(700, at.y + 48, 10);
    const double expected = (700 - area.x - 10) / (area.width - 30);
    EXPECT_TRUE(nudgeUntil(700, at.y + 48, [&] {
        const auto frame = desktop().outerFrame(main);
        return frame && frame->width < mainBefore->width - 300;
    })) << "the main window follows the pointer";
    pointer->release();
    EXPECT_TRUE(waitUntil([&] {
        auto loaded = StateStore(settingsPath).load();
        return loaded && std::abs(loaded.value().projects[1].mainRatio - expected) < 0.002;
    })) << "mainRatio saved";
    EXPECT_TRUE(waitUntil([&] {
        const auto frame = desktop().outerFrame(stacked);
        return frame && frame->x < 720;
    })) << "the stack follows";
    EXPECT_TRUE(waitUntil([&] {
        const auto moved = shownPanel("Vormelo seam");
        return moved && std::abs(geometry(*moved).x - 700) <= 2;
    })) << "the seam rebuilt at the new ratio";

    press("ctrl+alt+3");  // Design: the focus layout
    EXPECT_TRUE(waitUntil([&] { return !shownPanel("Vormelo seam"); }));
    press("ctrl+alt+2");
    EXPECT_TRUE(waitUntil([&] { return shownPanel("Vormelo seam").has_value(); }));
    chooseFromTrayMenu(pauseItem);
    EXPECT_TRUE(waitUntil([&] { return !shownPanel("Vormelo seam"); }));
}

TEST_F(RidividazaTest, aSwitchShowsTheCapsuleForASecondAndClicksGoThroughIt) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    openWindow("notes", "Editor");
    ASSERT_NE(startAndWaitForBoard(), 0u);
    ASSERT_TRUE(waitUntilTracking(1));
    press("ctrl+alt+2");
    std::optional<xcb_window_t> capsule;
    ASSERT_TRUE(waitUntil([&] { return (capsule = shownPanel("Project switched")).has_value(); }));
    const Geometry at = geometry(*capsule);
    EXPECT_EQ(at.width, 280);
    EXPECT_EQ(at.x, 960 - 140);
    pointer->move(at.x + at.width / 2, at.y + at.height / 2);
    xcb_connection_t* c = desktop().connection();
    auto* under = xcb_query_pointer_reply(c, xcb_query_pointer(c, desktop().root()), nullptr);
    ASSERT_NE(under, nullptr);
    EXPECT_NE(under->child, *capsule) << "the capsule takes no pointer input";
    free(under);
    EXPECT_TRUE(
        waitUntil([&] { return !shownPanel("Project switched"); }, std::chrono::milliseconds(5000)))
        << "gone after a second";
}

TEST_F(RidividazaTest, theLauncherAppearsAtTheTopCentreAndOpensTheBoard) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    const auto board = startAndWaitForBoard();
    ASSERT_NE(board, 0u);
    // Clicks at the middle of the capsule and near its top and bottom edges: the whole capsule
    // is the button, not only the band its text takes.
    struct Click {
        const char* where;
        int fromTop;  // pixels below the capsule's top; negative: above its bottom
    };
    for (const Click click :
         {Click{"middle", 22}, Click{"top edge", 3}, Click{"bottom edge", -4}}) {
        SCOPED_TRACE(click.where);
        pointer->move(1800, 1000);
        pointer->press();
        pointer->release();
        ASSERT_TRUE(waitUntil([&] { return !driver().viewable(board); }));

        // The tray reserves the top 24 pixels: the strip at the top centre is as high.
        pointer->move(960, 400);
        std::optional<xcb_window_t> launcher;
        ASSERT_TRUE(nudgeUntil(
            960, 10, [&] { return (launcher = shownPanel("Vormelo launcher")).has_value(); }))
            << "see " << logPath;
        const Geometry at = geometry(*launcher);
        EXPECT_EQ(at.width, 174);
        EXPECT_EQ(at.height, 44);
        ASSERT_TRUE(waitUntilSettled(*launcher));
        const int y = click.fromTop >= 0 ? at.y + click.fromTop : at.y + at.height + click.fromTop;
        pointer->move(at.x + at.width / 2, y);
        pointer->press();
        pointer->release();
        EXPECT_TRUE(waitUntil([&] { return driver().viewable(board); }))
            << "the board opens; the log:\n"
            << readFile(logPath);
        EXPECT_TRUE(waitUntil([&] { return !shownPanel("Vormelo launcher"); }));
    }
}

// Task lists and pagers (LXQt's, say) list what _NET_WM_STATE does not keep out. The board, the
// seam, the switch capsule and the launcher (and the tile panel, above) are no windows to switch
// to; the settings window is.
TEST_F(RidividazaTest, thePanelsStayOutOfTaskListsAndTheSettingsWindowDoesNot) {
    ASSERT_FALSE(StateStore(settingsPath).save(developmentActive()));
    openWindow("one", "Editor");
    openWindow("two", "Editor");
    const auto board = startAndWaitForBoard();
    ASSERT_NE(board, 0u);
    // The board is managed: openbox writes the state it took from the window when it mapped it.
    desktop().windowManagerRoundTrip();
    EXPECT_TRUE(skipsTaskLists(board)) << "the board";

    std::optional<xcb_window_t> seam;
    ASSERT_TRUE(waitUntil([&] { return (seam = shownPanel("Vormelo seam")).has_value(); }));
    EXPECT_TRUE(skipsTaskLists(*seam)) << "the seam";

    pointer->move(1800, 1000);
    pointer->press();
    pointer->release();
    ASSERT_TRUE(waitUntil([&] { return !driver().viewable(board); }));
    pointer->move(960, 400);
    std::optional<xcb_window_t> launcher;
    ASSERT_TRUE(nudgeUntil(
        960, 10, [&] { return (launcher = shownPanel("Vormelo launcher")).has_value(); }));
    EXPECT_TRUE(skipsTaskLists(*launcher)) << "the launcher";
    pointer->move(960, 600);

    press("ctrl+alt+3");
    std::optional<xcb_window_t> capsule;
    ASSERT_TRUE(waitUntil([&] { return (capsule = shownPanel("Project switched")).has_value(); }));
    EXPECT_TRUE(skipsTaskLists(*capsule)) << "the switch capsule";

    // Shown again after it was hidden: a window manager may drop the state of a window it no
    // longer manages.
    auto shown = desktop().run({VORMELO_BINARY_PATH, "show"});
    ASSERT_TRUE(shown && shown->exitCode == 0);
    ASSERT_TRUE(waitUntil([&] { return driver().viewable(board); }));
    desktop().windowManagerRoundTrip();
    EXPECT_TRUE(skipsTaskLists(board)) << "the board shown again";

    auto settings = desktop().run({VORMELO_BINARY_PATH, "settings"});
    ASSERT_TRUE(settings && settings->exitCode == 0);
    const auto window = driver().waitForVisibleWindow("Vormelo Settings");
    ASSERT_TRUE(window);
    desktop().windowManagerRoundTrip();
    const auto states = desktop().property32(*window, "_NET_WM_STATE");
    EXPECT_TRUE(!states || std::find(states->begin(), states->end(),
                                     desktop().atom("_NET_WM_STATE_SKIP_TASKBAR")) == states->end())
        << "the settings window is an ordinary window";
}

}  // namespace
}  // namespace vormelo::desktop
