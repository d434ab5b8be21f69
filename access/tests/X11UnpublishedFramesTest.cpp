/*
 * Checks that extentsBetween derives decoration widths from a frame and client rectangle in the
 * same coordinates, or gives nothing when the pair is implausible.
 */
#include "access/x11/X11UnpublishedFrames.h"

#include <gtest/gtest.h>

namespace vormelo::x11 {
namespace {

TEST(X11UnpublishedFramesTest, TheDecorationsAreHowFarTheFrameReachesBeyondTheClient) {
    struct Case {
        const char* what;
        Rect frame;
        Rect client;
        std::optional<FrameExtents> extents;
    };
    // Left is 104 - 100 = 4, top 125 - 100 = 25, right 408 - 404 = 4. Equal rectangles give zero
    // extents, which differ from nullopt.
    const Case cases[] = {
        {"title bar and borders",
         {100, 100, 308, 229},
         {104, 125, 300, 200},
         FrameExtents{4, 4, 25, 4}},
        {"no decorations", {0, 0, 300, 200}, {0, 0, 300, 200}, FrameExtents{}},
        {"a client beyond its frame", {100, 100, 300, 200}, {90, 100, 300, 200}, std::nullopt},
        {"a frame absurdly larger", {0, 0, 10000, 200}, {0, 0, 300, 200}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extentsBetween(c.frame, c.client), c.extents) << c.what;
}

}  // namespace
}  // namespace vormelo::x11
