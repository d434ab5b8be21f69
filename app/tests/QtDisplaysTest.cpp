#include "app/QtDisplays.h"

#include <gtest/gtest.h>

namespace vormelo {
namespace {

// Converting a screen to framework coordinates and back gives its root-window rectangle again,
// whichever screen is primary and however the screens are aligned.
TEST(QtDisplaysTest, RoundTripGivesRootCoordinates) {
    const struct {
        const char* name;
        std::vector<ScreenGeometry> screens;
        const char* firstName;
    } cases[] = {
        {"one screen", {{"A", 1, {0, 0, 1920, 1080}, {0, 30, 1920, 1050}, true}}, "A"},
        {"side by side, primary right",
         {{"L", 1, {0, 0, 1280, 1024}, {0, 0, 1280, 1024}, false},
          {"R", 2, {1280, 0, 1920, 1080}, {1280, 0, 1920, 1050}, true}},
         "R"},
        {"bottom-aligned, the primary does not touch the top",
         {{"Tall", 1, {0, 0, 1200, 1920}, {0, 0, 1200, 1920}, false},
          {"Wide", std::nullopt, {1200, 840, 1920, 1080}, {1200, 870, 1920, 1050}, true}},
         "Tall"},
    };
    for (const auto& c : cases) {
        const auto displays = displaysFromScreens(c.screens);
        ASSERT_EQ(displays.size(), c.screens.size()) << c.name;
        EXPECT_EQ(displays.front().localizedName, c.firstName) << c.name;
        for (const auto& screen : c.screens) {
            auto display = std::find_if(displays.begin(), displays.end(), [&](const Display& d) {
                return d.localizedName == screen.name;
            });
            ASSERT_NE(display, displays.end());
            EXPECT_EQ(accessibilityFrame(display->frame, displays), screen.geometry) << c.name;
            EXPECT_EQ(accessibilityFrame(display->visibleFrame, displays), screen.availableGeometry)
                << c.name;
            EXPECT_EQ(display->number, screen.number);
        }
    }
    EXPECT_TRUE(displaysFromScreens({}).empty());
}

// A window manager may publish a work area of nothing, or one beyond the screen: the windows are
// then tiled on the whole screen, or on the part of the work area that lies on it.
TEST(QtDisplaysTest, AWorkAreaThatLeavesNothingGivesTheWholeScreen) {
    const Rect screen{0, 0, 1920, 1080};
    const struct {
        const char* what;
        Rect available;
        Rect visible;  // root coordinates
    } cases[] = {
        {"zero", {0, 0, 0, 0}, screen},
        {"off the screen", {5000, 5000, 100, 100}, screen},
        {"negative", {0, 0, -10, 500}, screen},
        {"larger than the screen", {-100, -100, 4000, 4000}, screen},
        {"part beyond the screen", {0, 30, 2500, 2000}, {0, 30, 1920, 1050}},
    };
    for (const auto& c : cases) {
        const auto displays = displaysFromScreens({{"A", 1, screen, c.available, true}});
        ASSERT_EQ(displays.size(), 1u);
        EXPECT_EQ(accessibilityFrame(displays.front().visibleFrame, displays), c.visible) << c.what;
    }
}

}  // namespace
}  // namespace vormelo
