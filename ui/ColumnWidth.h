#pragma once

#include <algorithm>
#include <cstddef>

namespace vormelo {

// The board's project columns: up to three share the region's width exactly; with more, the row
// scrolls sideways. A column is never narrower than `minimumColumnWidth`.
inline constexpr double minimumColumnWidth = 210;
inline constexpr double columnSpacing = 10;

// The width of each column when `projectCount` columns sit in a region `regionWidth` wide.
inline double columnWidth(double regionWidth, std::size_t projectCount) {
    const double shown = static_cast<double>(std::clamp<std::size_t>(projectCount, 1, 3));
    return std::max((regionWidth - columnSpacing * (shown - 1)) / shown, minimumColumnWidth);
}

}  // namespace vormelo
