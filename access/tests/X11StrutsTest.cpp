/*
 * Checks the arithmetic that turns raw window manager numbers into the part of each display that
 * panels leave free. Value lists become struts through strutFromValues; areaLeftByStruts takes
 * struts off one rectangle, and usableAreas does so for a list of displays, weighing in the work
 * areas the window manager publishes. The cases are plain data in root coordinates, so no X server
 * is needed.
 */
#include "access/x11/X11Struts.h"

#include <gtest/gtest.h>

namespace vormelo::x11 {
namespace {

// The root spans both screens. Strut ranges include their end, so columns 0 to 1919 are the left
// screen and 1920 to 3839 the right.
constexpr Size root{3840, 1080};
const Rect leftScreen{0, 0, 1920, 1080};
const Rect rightScreen{1920, 0, 1920, 1080};

// Twelve values: the widths at left, right, top and bottom, then a start and end along each of
// those edges in the same order.
Strut partial(std::vector<std::uint32_t> values) {
    return strutFromValues(values, root).value();
}

// Two screens side by side; each strut keeps room along part of one edge of the root window.
TEST(X11StrutsTest, EachScreenLosesTheRoomOfTheStrutsThatReachIntoIt) {
    struct Case {
        const char* what;
        std::vector<Strut> struts;
        Rect left;
        Rect right;
    };
    // The dock's 64 columns start at 3840 - 64 = 3776, which leaves 3776 - 1920 = 1856. It covers
    // only rows 200 to 800, yet the full height goes, because the result is a single rectangle.
    // Overlapping bars don't add up: the right screen loses 30, not 51. A strut that would leave
    // nothing is ignored.
    const Case cases[] = {
        {"none", {}, leftScreen, rightScreen},
        {"a top bar over the left screen",
         {partial({0, 0, 21, 0, 0, 0, 0, 0, 0, 1919, 0, 0})},
         {0, 21, 1920, 1059},
         rightScreen},
        {"a bottom bar over both",
         {partial({0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 3839})},
         {0, 0, 1920, 1050},
         {1920, 0, 1920, 1050}},
        {"a dock on the right edge of the right screen",
         {partial({0, 64, 0, 0, 0, 0, 200, 800, 0, 0, 0, 0})},
         leftScreen,
         {1920, 0, 1856, 1080}},
        {"a plain strut spans the whole edge",
         {strutFromValues({40, 0, 0, 0}, root).value()},
         {40, 0, 1880, 1080},
         rightScreen},
        {"the larger of two top bars",
         {partial({0, 0, 21, 0, 0, 0, 0, 0, 0, 3839, 0, 0}),
          partial({0, 0, 30, 0, 0, 0, 0, 0, 2000, 2100, 0, 0})},
         {0, 21, 1920, 1059},
         {1920, 30, 1920, 1050}},
        {"nonsense that would leave nothing",
         {partial({0, 0, 5000, 0, 0, 0, 0, 0, 0, 3839, 0, 0})},
         leftScreen,
         rightScreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(areaLeftByStruts(leftScreen, root, c.struts), c.left);
        EXPECT_EQ(areaLeftByStruts(rightScreen, root, c.struts), c.right);
    }
}

// Each display's usable area is its own: a panel on one display takes nothing of the other, and
// the window manager's single work area counts only where it can describe a display.
TEST(X11StrutsTest, EachDisplayHasTheUsableAreaOfItsOwnPanels) {
    const Strut topBarLeft = partial({0, 0, 27, 0, 0, 0, 0, 0, 0, 1919, 0, 0});
    const Rect union_{0, 27, 3840, 1053};  // what a window manager publishes for both
    struct Case {
        const char* what;
        std::vector<Rect> screens;
        // In the rows: root size, struts, the single work area if there is one, then the areas per
        // monitor.
        PanelRoom room;
        std::vector<Rect> areas;
    };
    // With two displays the shared work area is passed over, as it would cost the right one 27
    // rows for a bar it lacks. The 2500 wide strut would swallow the left display, so only the top
    // bar counts there; the right one keeps 3840 - 2500 = 1340 columns.
    const Case cases[] = {
        {"a top bar on the left display, the work area of both",
         {leftScreen, rightScreen},
         {root, {topBarLeft}, union_, {}},
         {{0, 27, 1920, 1053}, rightScreen}},
        {"a work area that covers neither display",
         {leftScreen, rightScreen},
         {root, {topBarLeft}, Rect{5000, 5000, 10, 10}, {}},
         {{0, 27, 1920, 1053}, rightScreen}},
        {"one display within the work area, with room the struts do not show",
         {{0, 0, 1920, 1080}},
         {{1920, 1080}, {}, Rect{0, 0, 1920, 1040}, {}},
         {{0, 0, 1920, 1040}}},
        {"one display and a work area of nothing",
         {{0, 0, 1920, 1080}},
         {{1920, 1080}, {}, Rect{0, 0, 0, 0}, {}},
         {{0, 0, 1920, 1080}}},
        {"the window manager's area for each monitor",
         {leftScreen, rightScreen},
         {root, {}, union_, {{0, 32, 1920, 1048}, {1920, 0, 1920, 1040}}},
         {{0, 32, 1920, 1048}, {1920, 0, 1920, 1040}}},
        {"a strut larger than its display",
         {leftScreen, rightScreen},
         {root,
          {partial({2500, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0}), topBarLeft},
          std::nullopt,
          {}},
         {{0, 27, 1920, 1053}, {2500, 0, 1340, 1080}}},
        {"no displays", {}, {root, {topBarLeft}, union_, {}}, {}},
        {"the strut of a panel on a display that was removed",
         {leftScreen},
         {root, {partial({0, 0, 30, 0, 0, 0, 0, 0, 1920, 3839, 0, 0})}, std::nullopt, {}},
         {leftScreen}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Results are compared in order: each area stands at the index of its display.
        EXPECT_EQ(usableAreas(c.screens, c.room), c.areas);
    }
}

// A bar at the bottom of the upper of two stacked displays reserves, as EWMH measures from the
// bottom of the root, the whole lower display too: that display keeps all of itself.
TEST(X11StrutsTest, AStrutAtAnInnerEdgeTakesOnlyTheDisplayItSitsOn) {
    const Size tall{1920, 2160};
    const Rect upper{0, 0, 1920, 1080};
    const Rect lower{0, 1080, 1920, 1080};
    // 1107 is the lower display's 1080 plus the bar's own 27, so the bar's top lies at 2160 - 1107
    // = 1053.
    const auto bar = strutFromValues({0, 0, 0, 1107, 0, 0, 0, 0, 0, 0, 0, 1919}, tall).value();
    EXPECT_EQ(areaLeftByStruts(upper, tall, {bar}), (Rect{0, 0, 1920, 1053}));
    EXPECT_EQ(areaLeftByStruts(lower, tall, {bar}), lower);
}

TEST(X11StrutsTest, TheWorkAreaOfTheCurrentDesktop) {
    const std::vector<std::uint32_t> two = {0, 27, 1920, 1053, 0, 0, 1920, 1080};
    EXPECT_EQ(workAreaOfDesktop(two, 0), (Rect{0, 27, 1920, 1053}));
    EXPECT_EQ(workAreaOfDesktop(two, 1), (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(workAreaOfDesktop(two, 7), (Rect{0, 27, 1920, 1053})) << "past the list: the first";
    // In 32 bits, four times this index plus four wraps to 0, so a bounds check on that sum would
    // let it through.
    EXPECT_EQ(workAreaOfDesktop(two, 0xFFFFFFFF), (Rect{0, 27, 1920, 1053}));
    EXPECT_FALSE(workAreaOfDesktop({0, 0, 1920}, 0));
    // The trailing 99 does not fill a rectangle and is dropped.
    EXPECT_EQ(rectanglesOf({0, 0, 10, 10, 20, 20, 30, 30, 99}),
              (std::vector<Rect>{{0, 0, 10, 10}, {20, 20, 30, 30}}));
}

TEST(X11StrutsTest, OnlyTwelveOrFourValuesAreAStrut) {
    for (const std::size_t count : {0u, 1u, 3u, 5u, 11u, 13u})
        EXPECT_FALSE(strutFromValues(std::vector<std::uint32_t>(count, 1), root)) << count;
}

}  // namespace
}  // namespace vormelo::x11
