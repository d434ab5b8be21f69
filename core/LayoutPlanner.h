#pragma once

#include <vector>

#include "core/Geometry.h"
#include "core/WindowLayout.h"

namespace vormelo {

// Computes the frames of one display's windows for a layout. Pure arithmetic: it knows nothing
// of windows or displays.
namespace LayoutPlanner {

// One rectangle per window, in the caller's window order (`focus` always gives one). Unusable
// input gives none: a count outside 1 … 10000, `freeform`, bounds that are not a finite
// rectangle of positive size, or a result that would not be.
std::vector<Rect> frames(WindowLayout layout, long long count, const Rect& bounds, double gap,
                         double mainRatio);

// The rectangle from (x1, y1) to (x2, y2), never reaching past x2 or y2 by rounding.
Rect rect(double x1, double y1, double x2, double y2);

}  // namespace LayoutPlanner

}  // namespace vormelo
