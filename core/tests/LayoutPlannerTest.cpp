/*
 * Checks the rectangles that the planner computes for a layout, window count, bounds, gap and main
 * ratio. Fixed cases pin exact numbers, guarded inputs and grid shapes; a final random run checks
 * general rules against an inner area that the test computes by its own formula. An empty result
 * is how the planner refuses input, so the tests look for that instead of an error. Most
 * comparisons are exact, which makes even a change in rounding visible.
 */
#include "core/LayoutPlanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace vormelo {
namespace {

using LayoutPlanner::frames;

// Shared by most tests. With a gap of 10 the inner area runs from 10 to 990 across and from 10 to
// 790 down.
const Rect standardBounds{0, 0, 1000, 800};

TEST(LayoutPlannerTest, WorkedValuesAreExact) {
    // Main and stack with 3 windows: 980 inner width less one gap leaves 970, of which 0.6 is 582
    // for the main window and 388 for the stack; the stack's heights are (780 - 10) / 2 = 385. The
    // grid of 5 has 3 columns, and its last row shares the width between two: (980 - 10) / 2 =
    // 485. The ratio of 0.95 is cut to 0.8, so 1410 gives 1128.
    const struct {
        WindowLayout layout;
        long long count;
        Rect bounds;
        double ratio;
        std::vector<Rect> expected;
    } cases[] = {
        {WindowLayout::mainAndStack,
         3,
         standardBounds,
         0.6,
         {{10, 10, 582, 780}, {602, 10, 388, 385}, {602, 405, 388, 385}}},
        {WindowLayout::sideBySide,
         3,
         standardBounds,
         0.6,
         {{10, 10, 320, 780}, {340, 10, 320, 780}, {670, 10, 320, 780}}},
        {WindowLayout::grid,
         5,
         standardBounds,
         0.6,
         {{10, 10, 320, 385},
          {340, 10, 320, 385},
          {670, 10, 320, 385},
          {10, 405, 485, 385},
          {505, 405, 485, 385}}},
        {WindowLayout::focus, 1, standardBounds, 0.6, {{10, 10, 980, 780}}},
        {WindowLayout::focus, 7, standardBounds, 0.6, {{10, 10, 980, 780}}},
        {WindowLayout::mainAndStack,
         2,
         {0, 25, 1440, 875},
         0.95,
         {{10, 35, 1128, 855}, {1148, 35, 282, 855}}},
        {WindowLayout::mainAndStack, 1, standardBounds, 0.6, {{10, 10, 980, 780}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frames(c.layout, c.count, c.bounds, 10, c.ratio), c.expected)
            << rawValue(c.layout) << " with " << c.count;
    }
}

TEST(LayoutPlannerTest, HundredWindowsSideBySideShrinkTheGap) {
    auto result = frames(WindowLayout::sideBySide, 100, standardBounds, 10, 0.6);
    ASSERT_EQ(result.size(), 100u);
    // 100 windows need 101 gaps, and at 10 each these would take 1010 of the 1000 available. The
    // gap is therefore cut until all gaps together take half the width, about 4.95 each, which
    // leaves 500 for the windows, or 5 each.
    const double g = 1000.0 / 101 * 0.5;
    EXPECT_EQ(result.front().x, g);
    EXPECT_EQ(result.back().maxX(), g + (1000 - 2 * g)) << "the last window ends on the inner edge";
    EXPECT_NEAR(result[0].width, 5.0, 0.1);
}

TEST(LayoutPlannerTest, RejectsUnusableInput) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // As both origin and width, the largest double makes the right edge overflow to infinity
    // although each value is finite.
    const double big = std::numeric_limits<double>::max();
    const struct {
        const char* name;
        WindowLayout layout;
        long long count;
        Rect bounds;
    } cases[] = {
        {"count 0", WindowLayout::grid, 0, standardBounds},
        {"negative count", WindowLayout::grid, -3, standardBounds},
        {"count 10001", WindowLayout::focus, 10001, standardBounds},
        {"freeform", WindowLayout::freeform, 3, standardBounds},
        {"zero width", WindowLayout::grid, 3, {0, 0, 0, 800}},
        {"negative height", WindowLayout::grid, 3, {0, 0, 1000, -5}},
        {"NaN origin", WindowLayout::grid, 3, {nan, 0, 1000, 800}},
        {"infinite width", WindowLayout::grid, 3, {0, 0, inf, 800}},
        {"infinite rectangle", WindowLayout::grid, 3, Rect::infinite()},
        {"null rectangle", WindowLayout::grid, 3, Rect::null()},
        {"max x overflows", WindowLayout::grid, 3, {big, 0, big, 800}},
        // The area is usable but too narrow for a thousand windows of positive width.
        {"windows narrower than rounding", WindowLayout::sideBySide, 10000, {1e17, 0, 1, 800}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(frames(c.layout, c.count, c.bounds, 10, 0.6).empty()) << c.name;
    }
    // The same count on ordinary bounds is accepted, so 10000 is within the limit and the last
    // case above fails for its coordinates alone: near 1e17 neighbouring doubles are 16 apart, far
    // more than the width of 1.
    EXPECT_EQ(frames(WindowLayout::sideBySide, 10000, standardBounds, 10, 0.6).size(), 10000u);
}

TEST(LayoutPlannerTest, GapAndRatioAreGuarded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A negative or NaN gap counts as 0: windows touch each other and the edges.
    for (double gap : {-4.0, nan}) {
        auto r = frames(WindowLayout::sideBySide, 2, standardBounds, gap, 0.6);
        EXPECT_EQ(r, (std::vector<Rect>{{0, 0, 500, 800}, {500, 0, 500, 800}})) << gap;
    }
    // A huge gap is cut to a quarter of the width, halved.
    auto huge = frames(WindowLayout::sideBySide, 3, standardBounds, 500, 0.6);
    ASSERT_EQ(huge.size(), 3u);
    // Three columns have four gaps, so the cap is 1000 / 4 * 0.5 = 125, and the last window ends
    // at 1000 - 125 = 875.
    EXPECT_EQ(huge[0].x, 125);
    EXPECT_EQ(huge[2].maxX(), 875);

    // 970 is the width left after three gaps of 10. NaN falls back to 0.6, and ratios outside 0.2
    // to 0.8 are moved to the nearer end.
    const struct {
        double ratio;
        double mainWidth;
    } ratios[] = {{nan, 0.6 * 970}, {0.1, 0.2 * 970}, {0.9, 0.8 * 970}, {0.5, 0.5 * 970}};
    for (const auto& c : ratios) {
        auto r = frames(WindowLayout::mainAndStack, 2, standardBounds, 10, c.ratio);
        ASSERT_EQ(r.size(), 2u);
        // Allows a few rounding steps, since the expected product may be rounded differently from
        // the planner's own.
        EXPECT_DOUBLE_EQ(r[0].width, c.mainWidth) << c.ratio;
        EXPECT_EQ(r[1].height, r[0].height) << "a single stack window is as tall as the main one";
    }
}

TEST(LayoutPlannerTest, GridShapes) {
    // Columns are the square root of the count rounded up, and rows are as many as then needed: 10
    // windows give 4 columns and 3 rows, 5 give 3 and 2.
    const struct {
        long long count;
        int columns;
        int rows;
    } cases[] = {{1, 1, 1}, {2, 2, 1}, {3, 2, 2}, {4, 2, 2}, {5, 3, 2}, {10, 4, 3}};
    for (const auto& c : cases) {
        auto r = frames(WindowLayout::grid, c.count, standardBounds, 10, 0.6);
        ASSERT_EQ(r.size(), static_cast<std::size_t>(c.count));
        // The shape is read back from the result: windows at the start that share the first one's
        // y make up the first row.
        int columns = 0;
        while (columns < static_cast<int>(r.size()) && r[columns].y == r[0].y)
            ++columns;
        // A change of y between neighbours starts a new row, which relies on the windows being
        // listed row by row.
        int rows = 1;
        for (std::size_t i = 1; i < r.size(); ++i)
            rows += r[i].y != r[i - 1].y ? 1 : 0;
        EXPECT_EQ(columns, c.columns) << c.count;
        EXPECT_EQ(rows, c.rows) << c.count;
        // A shorter last row spreads its windows over the whole width.
        EXPECT_EQ(r.back().maxX(), 990) << c.count;
    }
    auto three = frames(WindowLayout::grid, 3, standardBounds, 10, 0.6);
    // Alone in the second row, the third window gets the full 980 and starts at 10 + 385 + 10 =
    // 405.
    EXPECT_EQ(three[2], (Rect{10, 405, 980, 385}));
}

TEST(LayoutPlannerTest, RectNeverReachesPastItsEnd) {
    // -0.1 + (0.2 - -0.1) rounds above 0.2 in binary floating point.
    ASSERT_GT(-0.1 + (0.2 - -0.1), 0.2);
    // The arguments are edges (left, top, right, bottom), not a size; the width is derived from
    // them and must not carry x + width past the right edge.
    Rect r = LayoutPlanner::rect(-0.1, -0.1, 0.2, 0.2);
    EXPECT_LE(r.maxX(), 0.2);
    EXPECT_LE(r.maxY(), 0.2);
    // The width is positive, so stepping towards 0 makes it smaller by the least possible amount.
    EXPECT_EQ(r.width, std::nextafter(0.2 - -0.1, 0.0)) << "one step towards minus infinity";
    EXPECT_EQ(LayoutPlanner::rect(10, 10, 592, 790), (Rect{10, 10, 582, 780}))
        << "exact: unchanged";
}

// The inner area the planner must stay inside, computed independently from the layout's shape.
Rect innerArea(WindowLayout layout, long long count, const Rect& b, double gap) {
    // The shape matters here only for the number of gaps along each axis. In main and stack the
    // stack has one window fewer than the count, so 3 windows make 2 rows.
    double columns = 1, rows = 1;
    if (layout == WindowLayout::mainAndStack) {
        columns = count > 1 ? 2 : 1;
        rows = count > 2 ? double(count - 1) : 1;
    } else if (layout == WindowLayout::sideBySide) {
        columns = double(count);
    } else if (layout == WindowLayout::grid) {
        columns = std::ceil(std::sqrt(double(count)));
        rows = std::ceil(double(count) / columns);
    }
    // Negative, NaN and infinite gaps all count as 0.
    const double g0 = gap >= 0 && std::isfinite(gap) ? gap : 0;
    // One gap serves both axes, so the tighter axis decides. Each cap lets the gaps along its axis
    // take at most half of that side.
    const double g = std::min({g0, b.width / (columns + 1) * 0.5, b.height / (rows + 1) * 0.5});
    return {b.x + g, b.y + g, b.width - 2 * g, b.height - 2 * g};
}

// Thousands of random bounds, gaps, ratios and counts, some of them unusable: a usable input
// gives one rectangle per window (one for focus), each of positive size and none reaching past
// the inner area's right or bottom edge; an unusable one gives none.
TEST(LayoutPlannerTest, RandomInputsStayInsideTheInnerArea) {
    // A fixed seed repeats the same inputs on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> magnitude(-3, 7);
    auto scaled = [&](double sign) {
        // The powers run from 0.001 to 10 million, mixing tiny and huge values within one
        // rectangle.
        return sign * unit(random) * std::pow(10.0, magnitude(random));
    };
    std::uniform_int_distribution<long long> counts(-2, 120);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const WindowLayout layouts[] = {WindowLayout::mainAndStack, WindowLayout::sideBySide,
                                    WindowLayout::grid, WindowLayout::focus,
                                    WindowLayout::freeform};
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        Rect bounds{scaled(unit(random) < 0.5 ? -1 : 1), scaled(unit(random) < 0.5 ? -1 : 1),
                    scaled(1), scaled(1)};
        // Five of every 50 rounds get one spoiled value: 0 to 2 damage the bounds, 3 the gap and 4
        // the ratio.
        const int spoil = i % 50;
        if (spoil == 0)
            bounds.width = 0;
        if (spoil == 1)
            bounds.y = nan;
        if (spoil == 2)
            bounds.height = -bounds.height;
        // Runs from -10 to 70, so negative gaps occur too; the ratio below likewise leaves its
        // permitted range on both sides.
        const double gap = spoil == 3 ? nan : unit(random) * 80 - 10;
        const double ratio = spoil == 4 ? nan : unit(random) * 2 - 0.5;
        const long long count = counts(random);
        const WindowLayout layout = layouts[i % 5];
        const auto result = frames(layout, count, bounds, gap, ratio);
        SCOPED_TRACE(testing::Message()
                     << rawValue(layout) << " count " << count << " bounds " << bounds.x << ","
                     << bounds.y << " " << bounds.width << "x" << bounds.height << " gap " << gap);
        // Only spoiled bounds make the input unusable. A NaN gap or ratio is replaced by the
        // planner and is no reason to expect an empty result.
        if (count < 1 || layout == WindowLayout::freeform || spoil <= 2) {
            EXPECT_TRUE(result.empty());
            continue;
        }
        if (result.empty())
            continue;  // too small to divide: rejected as a whole
        // Counts the rounds that reach the checks below; the final expectation keeps the test from
        // passing when the planner refuses nearly everything.
        ++accepted;
        ASSERT_EQ(result.size(), layout == WindowLayout::focus ? 1u : std::size_t(count));
        const Rect inner = innerArea(layout, count, bounds, gap);
        // No tolerance is given: a rectangle that passes an edge by a single rounding step fails.
        for (const auto& r : result) {
            ASSERT_GT(r.width, 0);
            ASSERT_GT(r.height, 0);
            ASSERT_GE(r.x, inner.x);
            ASSERT_GE(r.y, inner.y);
            ASSERT_LE(r.maxX(), inner.maxX());
            ASSERT_LE(r.maxY(), inner.maxY());
        }
    }
    EXPECT_GT(accepted, 10000);
}

}  // namespace
}  // namespace vormelo
