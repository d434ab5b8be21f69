#include "app/BoardPlacement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vormelo {
namespace {

// Framework coordinates: y up, the primary display's bottom-left corner at the origin.
NotchScreen screen(Rect frame, Rect visible, std::optional<Rect> left = std::nullopt,
                   std::optional<Rect> right = std::nullopt) {
    return {frame, visible, left, right, 0};
}

// 1920 × 1080 with a 30-point bar at the top.
const NotchScreen plain = screen({0, 0, 1920, 1080}, {0, 0, 1920, 1050});
// The same display with a camera housing between x = 800 and x = 1000 (centre 900).
const NotchScreen notched = screen({0, 0, 1920, 1080}, {0, 0, 1920, 1050}, Rect{0, 1050, 800, 30},
                                   Rect{1000, 1050, 920, 30});

struct PlacementCase {
    std::string name;
    NotchScreen screen;
    Rect frame;
    Size minimumSize;
};

class BoardPlacementTable : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(BoardPlacementTable, HangsFromTheTopOfTheInsetVisibleFrame) {
    const auto& c = GetParam();
    const BoardPlacement placement = boardPlacement(c.screen);
    EXPECT_EQ(placement.frame, c.frame);
    EXPECT_EQ(placement.minimumSize, c.minimumSize);
    EXPECT_EQ(placement.screen, c.screen);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, BoardPlacementTable,
    ::testing::Values(
        // Inset frame (18, 18, 1884, 1014): centred on 960, the top 18 below the bar.
        PlacementCase{"NoNotchCentresOnTheDisplay", plain, {600, 552, 720, 480}, {600, 400}},
        PlacementCase{"NotchCentresOnTheNotch", notched, {540, 552, 720, 480}, {600, 400}},
        // A notch far to the left would push the board out: it stops 18 from the edge.
        PlacementCase{"NotchNearTheEdgeKeepsTheBoardInside",
                      screen({0, 0, 1920, 1080}, {0, 0, 1920, 1050}, Rect{0, 1050, 100, 30},
                             Rect{200, 1050, 1720, 30}),
                      {18, 552, 720, 480},
                      {600, 400}},
        // 500 wide: the board takes the whole inset width, 18 from both edges.
        PlacementCase{"NarrowDisplayKeeps18FromTheEdges",
                      screen({0, 0, 500, 700}, {0, 0, 500, 700}),
                      {18, 202, 464, 480},
                      {464, 400}},
        // A low display shrinks the height and the minimum with it.
        PlacementCase{"LowDisplayShrinksTheHeight",
                      screen({0, 0, 1280, 400}, {0, 0, 1280, 380}),
                      {280, 18, 720, 344},
                      {600, 344}},
        // A second display to the right and above: everything moves with its frame.
        PlacementCase{"SecondDisplayKeepsItsOwnOrigin",
                      screen({1920, 200, 1280, 1024}, {1920, 200, 1280, 1024}),
                      {2200, 726, 720, 480},
                      {600, 400}},
        // Bad numbers from the display (smaller than the insets): no size, never a negative one.
        PlacementCase{"DisplaySmallerThanTheInsetsGivesNoSize",
                      screen({0, 0, 20, 20}, {0, 0, 20, 20}),
                      {2, 2, 0, 0},
                      {0, 0}}),
    [](const auto& testCase) { return testCase.param.name; });

const NotchScreen left = screen({0, 0, 1920, 1080}, {0, 0, 1920, 1050});
const NotchScreen right = screen({1920, 0, 1920, 1080}, {1920, 0, 1920, 1080});
const NotchScreen mainOnly = screen({0, 0, 800, 600}, {0, 0, 800, 600});

struct ScreenChoiceCase {
    std::string name;
    std::vector<NotchScreen> screens;
    std::optional<NotchScreen> mainScreen;
    Point mouse;
    std::optional<NotchScreen> expected;
};

class BoardScreenTable : public ::testing::TestWithParam<ScreenChoiceCase> {};

TEST_P(BoardScreenTable, TakesTheScreenUnderTheMouseElseTheMainOne) {
    const auto& c = GetParam();
    EXPECT_EQ(boardScreen(c.screens, c.mainScreen, c.mouse), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Mouse, BoardScreenTable,
    ::testing::Values(
        ScreenChoiceCase{"MouseOnTheFirstScreen", {left, right}, right, {100, 500}, left},
        ScreenChoiceCase{"MouseOnTheSecondScreen", {left, right}, left, {2500, 500}, right},
        // The left edge belongs to the screen; the right edge to the next one.
        ScreenChoiceCase{"LeftEdgeIsInside", {left, right}, left, {1920, 500}, right},
        // y up: the top edge is inside, the bottom edge is not.
        ScreenChoiceCase{"TopEdgeIsInside", {left}, mainOnly, {100, 1080}, left},
        ScreenChoiceCase{"BottomEdgeIsOutside", {left}, mainOnly, {100, 0}, mainOnly},
        ScreenChoiceCase{
            "MouseOffEveryScreenTakesTheMainOne", {left, right}, right, {-5, -5}, right},
        ScreenChoiceCase{"NoScreenAtAll", {}, std::nullopt, {0, 0}, std::nullopt}),
    [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace vormelo
