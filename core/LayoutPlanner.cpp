/*
 * Divides a screen area into window frames for a layout and a window count. The count gives a grid
 * shape, the shape limits the gap, and the area inset by that gap is then split into rows, or into
 * a main column and a stack. Cells are worked out as edge positions, and rect() turns them into
 * sizes while countering rounding that would push a frame past its far edge. The result is all or
 * nothing: unusable input or a single unusable frame gives an empty list, as does the freeform
 * layout.
 */
#include "core/LayoutPlanner.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/NumberGuard.h"

namespace vormelo {

namespace {

constexpr long long maxCount = 10000;

// Shrinks `extent` until origin + extent no longer exceeds `end`. One step of one unit in the
// last place is almost always enough; a few more cover origins far from zero.
double fitExtent(double origin, double extent, double end) {
    for (int step = 0; step < 8 && origin + extent > end; ++step) {
        extent = std::nextafter(extent, -std::numeric_limits<double>::infinity());
    }
    return extent;
}

bool isUsableBounds(const Rect& b) {
    if (b == Rect::infinite())
        return false;
    if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.width) ||
        !std::isfinite(b.height)) {
        return false;  // also the null rectangle, whose origin is infinite
    }
    if (!(b.width > 0) || !(b.height > 0))
        return false;
    // Finite values can still add up to infinity, which would spoil the edge arithmetic later.
    return std::isfinite(b.maxX()) && std::isfinite(b.maxY());
}

// The edge comparisons catch sizes lost in rounding: at x = 1e17 a width of 1 is positive, yet x +
// width equals x.
bool isUsableFrame(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height) && r.width > 0 && r.height > 0 && r.maxX() > r.minX() &&
           r.maxY() > r.minY();
}

// n rectangles side by side in `area`, separated by g; the last one ends exactly at maxX.
void appendRow(std::vector<Rect>& out, const Rect& area, long long n, double g) {
    if (n == 0)
        return;
    // One pitch is a frame plus the gap after it; adding g to the width stands for the gap the
    // last frame lacks. A width of 110 with g = 10 and n = 3 gives a pitch of 40 and frames at 0
    // to 30, 40 to 70 and 80 to 110.
    const double pitch = (area.width + g) / static_cast<double>(n);
    for (long long k = 1; k <= n; ++k) {
        const double x1 = area.minX() + pitch * static_cast<double>(k - 1);
        const double x2 = k < n ? area.minX() + pitch * static_cast<double>(k) - g : area.maxX();
        out.push_back(LayoutPlanner::rect(x1, area.minY(), x2, area.maxY()));
    }
}

struct GridShape {
    long long columns;
    long long rows;
};

GridShape shapeOf(WindowLayout layout, long long count) {
    switch (layout) {
        case WindowLayout::mainAndStack:
            // Four windows give 2 columns and 3 rows: the main window beside a stack of three.
            return {count > 1 ? 2 : 1, count > 2 ? count - 1 : 1};
        case WindowLayout::sideBySide:
            return {count, 1};
        case WindowLayout::grid: {
            // Rounds the square root up, then the row count up: 5 windows give 3 columns and (5 +
            // 2) / 3 = 2 rows.
            const auto columns =
                static_cast<long long>(std::ceil(std::sqrt(static_cast<double>(count))));
            return {columns, (count + columns - 1) / columns};
        }
        case WindowLayout::focus:
        case WindowLayout::freeform:
            break;
    }
    return {1, 1};
}

}  // namespace

Rect LayoutPlanner::rect(double x1, double y1, double x2, double y2) {
    return {x1, y1, fitExtent(x1, x2 - x1, x2), fitExtent(y1, y2 - y1, y2)};
}

std::vector<Rect> LayoutPlanner::frames(WindowLayout layout, long long count, const Rect& bounds,
                                        double gap, double mainRatio) {
    if (count < 1 || count > maxCount || layout == WindowLayout::freeform ||
        !isUsableBounds(bounds)) {
        return {};
    }
    const auto shape = shapeOf(layout, count);
    // A negative, infinite or NaN gap counts as 0; NaN fails the first comparison.
    const double usableGap = gap >= 0 && std::isfinite(gap) ? gap : 0;
    // Caps the gap so that all gaps along an axis, outer ones included, take at most half of it.
    // With 3 columns in a width of 1000 the cap is 1000 / 4 * 0.5 = 125, and the four gaps use
    // 500.
    const double g =
        std::min({usableGap, bounds.width / static_cast<double>(shape.columns + 1) * 0.5,
                  bounds.height / static_cast<double>(shape.rows + 1) * 0.5});
    const Rect inner{bounds.x + g, bounds.y + g, bounds.width - 2 * g, bounds.height - 2 * g};
    const double ratio = guardedMainRatio(mainRatio);

    std::vector<Rect> out;
    switch (layout) {
        case WindowLayout::sideBySide:
            appendRow(out, inner, count, g);
            break;
        case WindowLayout::mainAndStack: {
            if (count == 1) {
                out.push_back(inner);
                break;
            }
            // The ratio applies to the width left after the middle gap. An inner width of 1010
            // from x = 0 with g = 10 and a ratio of 0.6 puts xm at 600, and the stack runs from
            // 610 to 1010.
            const double xm = inner.minX() + ratio * (inner.width - g);
            out.push_back(rect(inner.minX(), inner.minY(), xm, inner.maxY()));
            const long long n = count - 1;
            // The pitch of appendRow turned downwards; the last frame again takes the far edge
            // itself, so rounding leaves no sliver below it.
            const double pitch = (inner.height + g) / static_cast<double>(n);
            for (long long j = 0; j < n; ++j) {
                const double y1 = inner.minY() + pitch * static_cast<double>(j);
                const double y2 = j < n - 1 ? inner.minY() + pitch * static_cast<double>(j + 1) - g
                                            : inner.maxY();
                out.push_back(rect(xm + g, y1, inner.maxX(), y2));
            }
            break;
        }
        case WindowLayout::grid: {
            const double pitch = (inner.height + g) / static_cast<double>(shape.rows);
            for (long long v = 0; v < shape.rows; ++v) {
                const double y1 = inner.minY() + pitch * static_cast<double>(v);
                const double y2 = v < shape.rows - 1
                                      ? inner.minY() + pitch * static_cast<double>(v + 1) - g
                                      : inner.maxY();
                const Rect band = rect(inner.minX(), y1, inner.maxX(), y2);
                // A short last row still fills the full width, with wider frames: 5 windows in 3
                // columns leave min(5 - 3, 3) = 2 for the second row.
                appendRow(out, band, std::min(count - shape.columns * v, shape.columns), g);
            }
            break;
        }
        case WindowLayout::focus:
            // One frame whatever the count, so a caller cannot expect as many frames as windows
            // here.
            out.push_back(inner);
            break;
        case WindowLayout::freeform:
            break;
    }
    if (!std::all_of(out.begin(), out.end(), isUsableFrame))
        return {};
    return out;
}

}  // namespace vormelo
