// The numbers of the drag-to-project panel, the seams, the capsules and the launcher area.
#include <gtest/gtest.h>

#include "notch/RidividazaGeometry.h"

namespace vormelo {
namespace {

using namespace ridividaza;

const Rect wide{0, 0, 1920, 1080};

// A 1512-wide display with a camera housing 200 wide in the middle of its top 32 points.
NotchScreen notchedScreen() {
    NotchScreen notched;
    notched.frame = {0, 0, 1512, 982};
    notched.visibleFrame = {0, 0, 1512, 950};
    notched.auxiliaryTopLeftArea = Rect{0, 950, 660, 32};
    notched.auxiliaryTopRightArea = Rect{860, 950, 652, 32};
    notched.safeAreaTopInset = 32;
    return notched;
}

TEST(RidividazaGeometry, tilePanelIsSizedByTheProjectsAndTheDisplay) {
    struct Case {
        Rect screen;
        std::size_t projects;
        Rect frame;
    } cases[] = {
        {wide, 4, {960 - 286, 1080 - 184, 572, 154}},
        {wide, 3, {742, 896, 436, 154}},
        {{0, 0, 1280, 800}, 12, {12, 616, 1256, 154}},
        {{0, 0, 640, 480}, 12, {12, 296, 616, 154}},
        {{1920, 0, 1280, 1024}, 1, {1920 + 640 - 82, 840, 164, 154}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tilePanelFrame(c.screen, c.projects), c.frame) << c.projects;
}

TEST(RidividazaGeometry, theTileRowAloneCountsBetweenPaddingAndTitleLine) {
    const Rect panel{742, 896, 436, 154};  // three tiles of 136
    struct Case {
        Point point;
        std::optional<std::size_t> tile;
    } cases[] = {
        {{756, 960}, 0},               // the first point after the left padding
        {{755.9, 960}, std::nullopt},  // in the padding
        {{891.9, 960}, 0},             // the last point of the first share
        {{892, 960}, 1},               // the first of the second
        {{1028, 960}, 2},              // the third tile
        {{1163.9, 960}, 2},
        {{1164, 960}, std::nullopt},  // right padding: beyond the last tile
        {{1000, 910}, std::nullopt},  // on the bottom padding's edge (strictly above it only)
        {{1000, 910.5}, 1},
        {{1000, 1009.9}, 1},
        {{1000, 1010}, std::nullopt},  // the title line begins
        {{1000, 1040}, std::nullopt},  // the heading
        {{700, 960}, std::nullopt},    // outside the panel
        {{1000, 1050}, std::nullopt},  // above it
    };
    for (const auto& c : cases)
        EXPECT_EQ(tileIndexAt(panel, 3, c.point), c.tile) << c.point.x << "," << c.point.y;
    EXPECT_EQ(tileIndexAt(panel, 0, {1000, 960}), std::nullopt) << "no projects, no tiles";
}

TEST(RidividazaGeometry, aDragBeginsAfterThreePointsOfMovement) {
    const Rect initial{100, 100, 800, 600};
    struct Case {
        double dx, dy;
        bool moved;
    } cases[] = {{0, 0, false}, {3, 0, false},  {0, -3, false}, {1.5, -1.5, false},
                 {2, 2, true},  {3.5, 0, true}, {-4, 0, true},  {0, 200, true}};
    for (const auto& c : cases) {
        const Rect current{initial.x + c.dx, initial.y + c.dy, 800, 600};
        EXPECT_EQ(hasMoved(initial, current), c.moved) << c.dx << "," << c.dy;
    }
}

TEST(RidividazaGeometry, theTitleZoneIsTheTop44Points) {
    const Rect frame{100, 200, 800, 600};  // window coordinates, y down
    struct Case {
        double y;
        bool inside;
    } cases[] = {{199, false}, {200, true}, {222, true}, {244, true}, {245, false}, {600, false}};
    for (const auto& c : cases)
        EXPECT_EQ(inTitleZone(frame, c.y), c.inside) << c.y;
}

TEST(RidividazaGeometry, theDropZoneTouchesTheTopCentre) {
    EXPECT_EQ(dropZone(wide), (Rect{810, 1032, 300, 48}));
    EXPECT_EQ(dropZone({1920, 56, 1280, 1024}), (Rect{2410, 1032, 300, 48}));
}

TEST(RidividazaGeometry, seamsSitInTheGapAndAskForTheRatioUnderThePointer) {
    const Rect visible{0, 0, 1440, 875};
    EXPECT_DOUBLE_EQ(seamCentreX(visible, 10, 0.6), 861);
    EXPECT_EQ(seamFrame(visible, 10, 0.6), (Rect{856, 437.5 - 48, 10, 96}));
    EXPECT_NEAR(seamRatio(visible, 10, 100), 90.0 / 1410, 1e-12);  // ≈ 0.064; clamped later
    EXPECT_NEAR(seamRatio(visible, 10, 861 - 5), 0.6, 1e-12);
    // A second display starts further right: the ratio is measured from its own left edge.
    EXPECT_NEAR(seamRatio({1440, 0, 1000, 800}, 0, 1440 + 250), 0.25, 1e-12);
    // Narrower than three gaps: the divisor is 1, never negative.
    EXPECT_DOUBLE_EQ(seamRatio({0, 0, 20, 800}, 10, 15), 5);
}

TEST(RidividazaGeometry, capsulesHangBelowTheTopCentredAndInsideTheVisibleFrame) {
    NotchScreen screen;
    screen.frame = {0, 0, 1440, 900};
    screen.visibleFrame = {0, 0, 1440, 876};  // a 24-point top panel
    EXPECT_EQ(capsuleFrame(screen, 280), (Rect{580, 876 - 52, 280, 44}));
    screen.visibleFrame = {0, 0, 250, 876};
    screen.frame = {0, 0, 250, 900};
    EXPECT_EQ(capsuleFrame(screen, 280), (Rect{12, 824, 226, 44}));
    // With a notch (and a menu bar as thick as it), centred on the notch below it.
    EXPECT_EQ(capsuleFrame(notchedScreen(), 174), (Rect{760 - 87, 950 - 52, 174, 44}));
}

TEST(RidividazaGeometry, theLauncherAreaIsTheNotchOrAStripAtTheTopCentre) {
    NotchScreen bare;
    bare.frame = wide;
    bare.visibleFrame = wide;
    EXPECT_EQ(launcherArea(bare), (Rect{870, 1077, 180, 3})) << "nothing reserved: 3 pixels";
    NotchScreen paneled = bare;
    paneled.visibleFrame = {0, 0, 1920, 1050};
    EXPECT_EQ(launcherArea(paneled), (Rect{870, 1050, 180, 30})) << "as high as the top panel";
    NotchScreen notched = notchedScreen();
    EXPECT_EQ(launcherArea(notched), (Rect{660, 950, 200, 32}));
    // Areas that overlap, or a missing inset, are no notch.
    notched.safeAreaTopInset = 0;
    EXPECT_EQ(notchRect(notched), std::nullopt);
    notched.safeAreaTopInset = 32;
    notched.auxiliaryTopRightArea = Rect{600, 950, 652, 32};
    EXPECT_EQ(notchRect(notched), std::nullopt);
}

TEST(RidividazaGeometry, framePointsTurnIntoWindowPoints) {
    EXPECT_EQ(windowPoint({500, 970}, 1080), (Point{500, 110}));
    EXPECT_EQ(windowPoint({500, 970}, 0), (Point{500, -970}));
    EXPECT_EQ(grown({10, 10, 20, 20}, 50), (Rect{-40, -40, 120, 120}));
}

TEST(RidividazaGeometry, distanceToARectangle) {
    const Rect strip{870, 1077, 180, 3};
    struct Case {
        Point point;
        double distance;
    } cases[] = {{{900, 1078}, 0},  {{870, 1077}, 0},   {{900, 1000}, 77},
                 {{800, 1078}, 70}, {{1100, 1080}, 50}, {{840, 1037}, 50}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(distance(c.point, strip), c.distance) << c.point.x << "," << c.point.y;
}

}  // namespace
}  // namespace vormelo
