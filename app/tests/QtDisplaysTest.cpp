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

}  // namespace
}  // namespace vormelo
