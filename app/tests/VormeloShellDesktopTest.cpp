// The whole program as a user meets it: the real vormelo binary on a private desktop with a
// window manager (openbox), a compositor (xcompmgr) and a tray (trayer), driven only from
// outside with xdotool and wmctrl; results read from the X server.
#include <map>
#include <optional>

#include "app/tests/ShellFixture.h"
#include "testing/XTestPointer.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT();

namespace vormelo::desktop {
namespace {

VORMELO_COMPOSITOR_AND_TRAY_ENVIRONMENT();

// Where the board's content puts things, in pixels from the board's top left (measured once on a
// screenshot): the board is padded by 12, its header row is 22 tall and followed by 10 of
// spacing; each column is padded by 9 and starts with its header row (the project button), 18
// tall.
constexpr int boardPadding = 12;
constexpr int boardHeaderHeight = 22;
constexpr int boardSpacing = 10;
constexpr int columnPadding = 9;
constexpr int columnHeaderHeight = 18;

// A point on the project button in the header of column `index` of `count` (at most three: they
// share the width).
std::pair<int, int> columnHeaderPoint(const OuterFrame& board, int index, int count) {
    const int region = board.width - 2 * boardPadding;
    const int columnWidth = (region - boardSpacing * (count - 1)) / count;
    const int left = board.x + boardPadding + index * (columnWidth + boardSpacing);
    const int x = left + columnWidth / 3;
    const int y = board.y + boardPadding + boardHeaderHeight + boardSpacing + columnPadding +
                  columnHeaderHeight / 2;
    return {x, y};
}

// The manage ("…") button at the right end of the header of column `index` of `count`.
std::pair<int, int> manageButtonPoint(const OuterFrame& board, int index, int count) {
    const int region = board.width - 2 * boardPadding;
    const int columnWidth = (region - boardSpacing * (count - 1)) / count;
    const int right = board.x + boardPadding + index * (columnWidth + boardSpacing) + columnWidth;
    const auto [x, y] = columnHeaderPoint(board, index, count);
    return {right - columnPadding - 12, y};
}

// The middle of the first window row of column `index` of `count`: below the column's header
// (18), its preview (96) and their spacings (9 each); a row is about 36 tall.
std::pair<int, int> firstRowPoint(const OuterFrame& board, int index, int count) {
    const auto [x, headerY] = columnHeaderPoint(board, index, count);
    const int columnTop = headerY - columnHeaderHeight / 2 - columnPadding;
    return {x, columnTop + columnPadding + columnHeaderHeight + 9 + 96 + 9 + 18};
}

// The middle of the header row: the title text, where a click does nothing but focus the board.
std::pair<int, int> boardHeaderPoint(const OuterFrame& board) {
    return {board.x + board.width / 3, board.y + boardPadding + boardHeaderHeight / 2};
}

TEST_F(ShellTest, TheBoardHangsFromTheTopCentreOfTheWorkAreaAtLaunch) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    const auto board = startAndWaitForBoard();
    ASSERT_NE(board, 0u);

    // The work area is the screen less the tray's strip at the top; the board keeps 18 from its
    // edges, is at most 720 × 480 and is centred on the screen (no display here has a notch).
    const Rect area = workArea();
    ASSERT_GT(area.y, 0) << "the tray reserves the top strip";
    const int width = std::min(int(area.width) - 36, 720);
    const int height = std::min(int(area.height) - 36, 480);
    const OuterFrame expected{(1920 - width) / 2, int(area.y) + 18, width, height};
    EXPECT_TRUE(waitUntil([&] { return desktop().outerFrame(board) == expected; }))
        << "board at " << frameOf(board).x << "," << frameOf(board).y << " " << frameOf(board).width
        << "x" << frameOf(board).height;
    EXPECT_TRUE(waitUntil([&] {
        return readFile(logPath).find("Vormelo UI board shown visible=1 size=720x480") !=
               std::string::npos;
    }));
}

TEST_F(ShellTest, ClickingAProjectHeaderSwitchesProjectsAndTheWindowsFollow) {
    const auto state = personalActive();
    ASSERT_FALSE(StateStore(settingsPath).save(state));
    const auto editor = openWindow("a", "Editor");
    const auto viewer = openWindow("picture", "Viewer");
    const auto board = startAndWaitForBoard();
    ASSERT_NE(board, 0u);
    ASSERT_TRUE(waitUntilTracking(2));
    ASSERT_TRUE(waitForState(editor, iconicState)) << "Personal is active: the others hide";
    ASSERT_TRUE(waitForState(viewer, iconicState));

    struct Case {
        int column;
        xcb_window_t shown;
        xcb_window_t hidden;
    };
    const Case cases[] = {{1, editor, viewer}, {2, viewer, editor}, {1, editor, viewer}};
    for (const auto& [column, shown, hidden] : cases) {
        SCOPED_TRACE("column " + std::to_string(column));
        const auto [x, y] = columnHeaderPoint(frameOf(board), column, 3);
        driver().click(x, y);
        EXPECT_TRUE(waitForState(shown, normalState));
        EXPECT_TRUE(waitForState(hidden, iconicState));
        EXPECT_TRUE(waitUntil([&] {
            auto saved = StateStore(settingsPath).load();
            return saved && saved.value().activeProjectID == state.projects[column].id;
        }));
        EXPECT_TRUE(driver().viewable(board)) << "a click inside the board leaves it shown";
    }
}

TEST_F(ShellTest, ALeftClickOnTheTrayIconHidesAndShowsTheBoard) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    const auto board = startAndWaitForBoard();
    ASSERT_NE(board, 0u);

    leftClickTrayIcon(Side::left);
    EXPECT_TRUE(waitUntil([&] { return !driver().viewable(board); }));
    leftClickTrayIcon(Side::right);
    EXPECT_TRUE(waitUntil([&] { return driver().viewable(board); }));
    EXPECT_EQ(driver().visibleWindowNamed("Vormelo Projects"), board) << "the same board again";
}

TEST_F(ShellTest, ShowProjectsInTheTrayMenuBringsTheBoardBack) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    const auto board = startAndWaitForBoard();
    ASSERT_NE(board, 0u);
    leftClickTrayIcon(Side::left);
    ASSERT_TRUE(waitUntil([&] { return !driver().viewable(board); }));

    chooseFromTrayMenu(showProjects);
    EXPECT_TRUE(waitUntil([&] { return driver().viewable(board); }));
}

// The projects head the tray menu: one of them chosen there is the active project, and its
// windows show while the others hide.
TEST_F(ShellTest, AProjectChosenInTheTrayMenuSwitchesToIt) {
    const auto state = personalActive();
    ASSERT_FALSE(StateStore(settingsPath).save(state));
    const auto editor = openWindow("a", "Editor");
    const auto viewer = openWindow("picture", "Viewer");
    ASSERT_NE(startAndWaitForBoard(), 0u);
    ASSERT_TRUE(waitUntilTracking(2));
    ASSERT_TRUE(waitForState(viewer, iconicState));

    struct Case {
        int project;
        xcb_window_t shown;
        xcb_window_t hidden;
    };
    for (const auto& [project, shown, hidden] :
         {Case{2, viewer, editor}, Case{1, editor, viewer}}) {
        SCOPED_TRACE(project);
        chooseFromTrayMenu(firstProject + project);
        EXPECT_TRUE(waitForState(shown, normalState));
        EXPECT_TRUE(waitForState(hidden, iconicState));
        EXPECT_TRUE(waitUntil([&] {
            auto saved = StateStore(settingsPath).load();
            return saved && saved.value().activeProjectID == state.projects[project].id;
        }));
    }
}

// The window manager minimised the board (as it does with a modal dialog's owner): every way of
// showing it brings it back, however it was minimised.
TEST_F(ShellTest, AMinimisedBoardComesBackWhenShown) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    const auto board = startAndWaitForBoard();
    ASSERT_NE(board, 0u);
    struct Case {
        const char* how;
        std::function<void()> show;
    } cases[] = {
        {"Show Projects in the tray menu", [this] { chooseFromTrayMenu(showProjects); }},
        {"starting vormelo again",
         [this] {
             auto again = desktop().run({VORMELO_BINARY_PATH});
             ASSERT_TRUE(again);
             EXPECT_EQ(again->exitCode, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // ICCCM WM_CHANGE_STATE to Iconic, as the window manager's minimise button sends it.
        auto minimised = desktop().run({"xdotool", "windowminimize", std::to_string(board)});
        ASSERT_TRUE(minimised && minimised->exitCode == 0);
        ASSERT_TRUE(waitUntil([&] { return !driver().viewable(board); }));
        c.show();
        EXPECT_TRUE(waitUntil([&] { return driver().viewable(board); }))
            << "the board stayed minimised; the log:\n"
            << readFile(logPath);
    }
}

TEST_F(ShellTest, SettingsFromTheTrayMenuOpensAWindowThatClosingOnlyHides) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    const auto board = startAndWaitForBoard();
    ASSERT_NE(board, 0u);

    chooseFromTrayMenu(settingsItem);
    const auto settings = driver().waitForVisibleWindow("Vormelo Settings");
    ASSERT_TRUE(settings);
    // The settings take the board's place. Its slide-out must be over before the settings close:
    // otherwise the window manager hands the focus back to the board, and the board's hiding
    // a moment later takes it from the tray menu opened next, which closes that menu.
    EXPECT_TRUE(waitUntil([&] { return !driver().viewable(board); })) << "the board stayed";
    // It carries the program's own icon (built in): its first image's left tile is cyan.
    const auto icon = desktop().property32(*settings, "_NET_WM_ICON");
    ASSERT_TRUE(icon && icon->size() > 2);
    const auto width = (*icon)[0], height = (*icon)[1];
    ASSERT_GE(icon->size(), 2 + std::size_t{width} * height);
    const auto tile = (*icon)[2 + (height / 2) * width + width * 3 / 10];
    EXPECT_EQ(tile & 0xFFFFFFu, 0x64D2FFu) << std::hex << tile;
    // _NET_CLOSE_WINDOW through the window manager, which sends WM_DELETE_WINDOW.
    auto closed = desktop().run({"wmctrl", "-i", "-c", std::to_string(*settings)});
    ASSERT_TRUE(closed && closed->exitCode == 0);
    EXPECT_TRUE(waitUntil([&] { return !driver().viewable(*settings); }));
    EXPECT_TRUE(driver().attributes(*settings).has_value()) << "hidden, not destroyed";
    EXPECT_TRUE(vormelo->running());

    chooseFromTrayMenu(settingsItem);
    EXPECT_EQ(driver().waitForVisibleWindow("Vormelo Settings"), settings) << "the same window";
}

// The menu's items after the projects: Show Projects, Settings…, Pause/Resume arrangement,
// Restore hidden windows, Quit Vormelo. Each of the last three brings back the window hidden by the
// active project; after Pause and Restore the third item reads "Resume arrangement" and hides it
// again.
TEST_F(ShellTest, TheTrayMenuPausesRestoresAndQuits) {
    struct Case {
        int item;
        const char* name;
        bool quits;
    };
    const Case cases[] = {
        {pauseItem, "Pause arrangement", false},
        {restoreItem, "Restore hidden windows", false},
        {quitItem, "Quit Vormelo", true},
    };
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    const auto editor = openWindow("a", "Editor");
    const auto viewer = openWindow("picture", "Viewer");
    for (const auto& [item, name, quits] : cases) {
        SCOPED_TRACE(name);
        // Development is active: the Viewer window is hidden.
        auto state = settingsWithRules();
        state.activeProjectID = state.projects[1].id;
        ASSERT_FALSE(StateStore(settingsPath).save(state));
        ASSERT_NE(startAndWaitForBoard(), 0u);
        ASSERT_TRUE(waitForState(viewer, iconicState));

        chooseFromTrayMenu(item);
        EXPECT_TRUE(waitForState(viewer, normalState));
        if (quits) {
            EXPECT_EQ(vormelo->waitForExit(std::chrono::seconds(10)), 0);
        } else {
            chooseFromTrayMenu(pauseItem);  // "Resume arrangement"
            EXPECT_TRUE(waitForState(viewer, iconicState));
            EXPECT_EQ(wmState(editor), normalState);
            vormelo->terminate(std::chrono::seconds(10));
        }
        EXPECT_TRUE(waitForState(viewer, normalState)) << "quitting restores it";
        vormelo.reset();
    }
}

// The last column's menu opens at its "…" button and reaches past the board's right edge. Its
// first item, "Rename…", chosen there opens the editor on the board: the click was the menu's,
// not one outside the board.
TEST_F(ShellTest, AMenuItemBeyondTheBoardsEdgeLeavesTheBoardShown) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    const auto board = startAndWaitForBoard();
    ASSERT_NE(board, 0u);
    const OuterFrame boardFrame = frameOf(board);
    const auto [x, y] = manageButtonPoint(boardFrame, 2, 3);
    driver().click(x, y);
    std::optional<OuterFrame> menu;
    ASSERT_TRUE(waitUntil([&] { return (menu = driver().shownPopup(vormelo->pid())).has_value(); }))
        << "the column's menu did not open";
    const int boardRight = boardFrame.x + boardFrame.width;
    ASSERT_GT(menu->x + menu->width, boardRight + 10) << "the menu reaches past the board";

    // A quick press and release, as xdotool clicks: both may reach the program in one go.
    driver().click(boardRight + 8, menu->y + 12);
    const auto editor = driver().waitForVisibleWindow("Rename project");
    ASSERT_TRUE(editor) << "Rename… was not chosen";
    // The editor goes with Escape; the board stays, and never left.
    driver().key("Escape");
    EXPECT_TRUE(waitUntil([&] { return !driver().viewable(*editor); }));
    EXPECT_TRUE(driver().viewable(board));
    EXPECT_EQ(readFile(logPath).find("outside dismissal"), std::string::npos) << readFile(logPath);
}

// The board has no frame: its background moves it and its edges resize it, through the window
// manager, within 600 × 400 and 1000 × 900.
TEST_F(ShellTest, TheBoardMovesByItsBackgroundAndResizesByItsCornerWithinItsLimits) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    const auto board = startAndWaitForBoard();
    ASSERT_NE(board, 0u);
    auto pointer = testing::XTestPointer::open(desktop().display());
    ASSERT_TRUE(pointer);

    // Drags from `from` by (dx, dy) with the left button, as a hand would; again when the window
    // manager has not followed the first small steps (a busy machine) and the frame stayed as it
    // was.
    auto drag = [&](std::function<std::pair<int, int>(const OuterFrame&)> from, int dx, int dy,
                    std::function<bool(const OuterFrame&)> done) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const OuterFrame before = frameOf(board);
            const auto [x, y] = from(before);
            ASSERT_TRUE(pointer->move(x, y));
            ASSERT_TRUE(pointer->press());
            // Small steps the way of the drag until the window manager follows (a board at its
            // largest does not follow outwards), then the rest of the way.
            const int sx = dx < 0 ? -1 : 1;
            const int sy = dy < 0 ? -1 : 1;
            bool following = false;
            for (int step = 1; step <= 10 && !following; ++step) {
                ASSERT_TRUE(pointer->move(x + sx * step, y + sy * step));
                following = waitUntil([&] { return frameOf(board) != before; },
                                      std::chrono::milliseconds(300));
            }
            ASSERT_TRUE(pointer->glide(x + dx, y + dy, 10));
            if (following)
                waitUntil([&] { return done(frameOf(board)); });
            ASSERT_TRUE(pointer->release());
            if (following)
                return;
        }
    };

    // The window manager follows from where the pointer was when it took the drag: up to the
    // few pixels of the first small steps.
    const auto near = [](int value, int wanted) { return std::abs(value - wanted) <= 12; };
    const OuterFrame start = frameOf(board);
    drag(boardHeaderPoint, -150, 60,
         [&](const OuterFrame& f) { return near(f.x, start.x - 150) && near(f.y, start.y + 60); });
    const OuterFrame moved = frameOf(board);
    EXPECT_TRUE(near(moved.x, start.x - 150)) << moved.x;
    EXPECT_TRUE(near(moved.y, start.y + 60)) << moved.y;
    EXPECT_EQ(moved.width, start.width);
    EXPECT_EQ(moved.height, start.height);

    struct Case {
        const char* what;
        int dx;
        int dy;
        int width;
        int height;
    };
    const Case cases[] = {
        {"larger", 100, 50, 820, 530},
        {"past the largest", 400, 500, 1000, 900},
        {"past the smallest", -700, -800, 600, 400},
    };
    const auto corner = [](const OuterFrame& f) {
        return std::pair{f.x + f.width - 2, f.y + f.height - 2};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        drag(corner, c.dx, c.dy, [&](const OuterFrame& f) {
            return near(f.width, c.width) && near(f.height, c.height);
        });
        const OuterFrame resized = frameOf(board);
        EXPECT_TRUE(near(resized.width, c.width)) << resized.width;
        EXPECT_TRUE(near(resized.height, c.height)) << resized.height;
        EXPECT_LE(resized.width, 1000);
        EXPECT_LE(resized.height, 900);
        EXPECT_GE(resized.width, 600);
        EXPECT_GE(resized.height, 400);
        EXPECT_EQ(resized.x, moved.x) << "resized from its bottom right corner";
        EXPECT_EQ(resized.y, moved.y);
    }
    EXPECT_TRUE(driver().viewable(board));
}

// A row of a hidden project switches to it and activates that row's window, even though the
// window manager activates every window it restores with it.
TEST_F(ShellTest, ARowOfAHiddenProjectLeavesItsOwnWindowActive) {
    const auto state = personalActive();
    ASSERT_FALSE(StateStore(settingsPath).save(state));
    const std::map<std::string, xcb_window_t> windows = {
        {"first", openWindow("first", "Editor")},
        {"second", openWindow("second", "Editor")},
    };
    const auto board = startAndWaitForBoard();
    ASSERT_NE(board, 0u);
    ASSERT_TRUE(waitUntilTracking(2));
    for (const auto& [title, window] : windows)
        ASSERT_TRUE(waitForState(window, iconicState)) << title;

    // The rows follow the program's order of the windows, which it saves.
    const auto saved = StateStore(settingsPath).load();
    ASSERT_TRUE(saved);
    std::optional<std::string> firstRow;
    for (const auto& window : saved.value().windows) {
        if (!firstRow && window.projectID == state.projects[1].id)
            firstRow = window.title;
    }
    ASSERT_TRUE(firstRow && windows.contains(*firstRow));
    const xcb_window_t clicked = windows.at(*firstRow);

    const auto [x, y] = firstRowPoint(frameOf(board), 1, 3);
    driver().click(x, y);
    for (const auto& [title, window] : windows)
        EXPECT_TRUE(waitForState(window, normalState)) << title;
    EXPECT_TRUE(waitUntil([&] { return desktop().activeWindow() == clicked; }))
        << "the row's window " << *firstRow << " is not the active one";
    // And it stays so once the window manager has handled everything asked of it.
    desktop().windowManagerRoundTrip();
    EXPECT_TRUE(waitUntil([&] { return desktop().activeWindow() == clicked; }));
}

TEST_F(ShellTest, CtrlQOnTheBoardQuitsAndRestoresEveryHiddenWindow) {
    const auto state = personalActive();
    ASSERT_FALSE(StateStore(settingsPath).save(state));
    const auto editor = openWindow("a", "Editor");
    const auto viewer = openWindow("picture", "Viewer");
    const auto board = startAndWaitForBoard();
    ASSERT_NE(board, 0u);
    ASSERT_TRUE(waitForState(editor, iconicState));
    ASSERT_TRUE(waitForState(viewer, iconicState));

    const auto [x, y] = boardHeaderPoint(frameOf(board));
    driver().click(x, y);
    driver().key("ctrl+q");
    EXPECT_EQ(vormelo->waitForExit(std::chrono::seconds(10)), 0);
    EXPECT_EQ(wmState(editor), normalState);
    EXPECT_EQ(wmState(viewer), normalState);
    const auto saved = StateStore(settingsPath).load();
    ASSERT_TRUE(saved) << saved.error().description;
    for (const auto& window : saved.value().windows)
        EXPECT_FALSE(window.minimizedByManager) << window.title;
}

}  // namespace
}  // namespace vormelo::desktop
