/*
 * Checks how a requested window size becomes one that the size hints permit, first for the client
 * alone and then with its decorations around it. A table drives allowedClientSize through
 * rounding, cell increments, limits and absent hints. The second test hands expectedOuterFrame a
 * whole outer rectangle, so the same rules act on what is left inside the extents.
 */
#include "access/x11/X11SizeRules.h"

#include <gtest/gtest.h>

#include <optional>

namespace vormelo::x11 {
namespace {

constexpr std::nullopt_t none = std::nullopt;

// All four parameters have the same type, so swapped arguments still compile; pass none for a hint
// the window does not set.
SizeHints hints(std::optional<Size> minimum, std::optional<Size> maximum,
                std::optional<Size> increment, std::optional<Size> base) {
    SizeHints result;
    result.minimum = minimum;
    result.maximum = maximum;
    result.increment = increment;
    result.base = base;
    return result;
}

struct SizeCase {
    const char* name;
    Size requested;
    SizeHints hints;
    Size allowed;
};

TEST(X11SizeRulesTest, AllowedClientSizeFollowsTheHints) {
    // xterm 80x24 in a 6x13 font: base 4x4 (its border), increments of one cell.
    const auto xterm = hints(Size{10, 17}, none, Size{6, 13}, Size{4, 4});
    // For 500x300, 82 steps of 6 and 22 steps of 13 fit above the 4x4 base, giving 496x290.
    // Without a base, 107 is ten steps of 10 above the minimum 7; counting from zero would give
    // 100.
    const SizeCase cases[] = {
        {"no hints: rounded", {300.4, 199.6}, {}, {300, 200}},
        {"half pixels round up", {300.5, 200.5}, {}, {301, 201}},
        {"whole cells above the base", {500, 300}, xterm, {496, 290}},
        {"already whole cells", {496, 290}, xterm, {496, 290}},
        {"below the minimum", {5, 5}, xterm, {10, 17}},
        {"above the maximum", {900, 900}, hints(none, Size{640, 480}, none, none), {640, 480}},
        {"minimum stands in for the base",
         {107, 107},
         hints(Size{7, 7}, none, Size{10, 10}, none),
         {107, 107}},
        {"base stands in for the minimum",
         {2, 2},
         hints(none, none, Size{10, 10}, Size{20, 30}),
         {20, 30}},
        {"fixed size", {50, 50}, hints(Size{200, 100}, Size{200, 100}, none, none), {200, 100}},
        {"never below one pixel", {0.2, -4}, {}, {1, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(allowedClientSize(c.requested, c.hints), c.allowed) << c.name;
    }
}

TEST(X11SizeRulesTest, ExpectedOuterFrameAsksForTheClientSizeInsideTheDecorations) {
    const FrameExtents extents{1, 1, 22, 1};
    // The position stays as asked; only the size is rounded.
    EXPECT_EQ(expectedOuterFrame({10, 20, 453.33, 300.5}, extents, {}), (Rect{10, 20, 453, 301}));
    const auto cells = hints(none, none, Size{6, 13}, Size{4, 4});
    // Client 451 x 278 asked; whole cells give 448 x 277.
    EXPECT_EQ(expectedOuterFrame({0, 0, 453, 301}, extents, cells), (Rect{0, 0, 450, 300}));
}

}  // namespace
}  // namespace vormelo::x11
