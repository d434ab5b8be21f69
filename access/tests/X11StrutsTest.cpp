/*
 * Checks how raw strut values become the room left on one screen. strutFromValues turns a list
 * into a strut or refuses it, and areaLeftByStruts then cuts the struts out of a screen rectangle.
 * Struts are measured from the edges of the root window, so each case is evaluated for both
 * screens.
 */
#include "access/x11/X11Struts.h"

#include <gtest/gtest.h>

namespace vormelo::x11 {
namespace {

constexpr Size root{3840, 1080};
const Rect leftScreen{0, 0, 1920, 1080};
const Rect rightScreen{1920, 0, 1920, 1080};

// Only for lists of a valid length: value() throws on an empty optional, which fails the test.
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
    // The 30 high bar covers only x 2000 to 2100, yet the whole right screen starts at 30, while
    // the left keeps 21. A strut 5000 high exceeds the 1080 of the screen and is ignored, so the
    // area never comes out empty.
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

// The counts sit on both sides of 4 and 12, so a longer list is refused rather than cut short.
TEST(X11StrutsTest, OnlyTwelveOrFourValuesAreAStrut) {
    for (const std::size_t count : {0u, 1u, 3u, 5u, 11u, 13u})
        EXPECT_FALSE(strutFromValues(std::vector<std::uint32_t>(count, 1), root)) << count;
}

}  // namespace
}  // namespace vormelo::x11
