#pragma once

#include <QRectF>
#include <QSizeF>
#include <vector>

#include "core/ManagedWindow.h"

namespace vormelo {

// Where a project's windows are drawn in its miniature.

// At most this many windows are drawn.
inline constexpr std::size_t previewWindowLimit = 8;

// The windows with a positive frame size, in order, cut to the first eight. Frames that are not
// finite or lie beyond a billion points are left out too.
std::vector<ManagedWindow> previewWindows(const std::vector<ManagedWindow>& windows);

// One tile per window of `drawn` (previewWindows), in order, for a preview of `size`: the union
// of the frames scaled to fit with a 6-pixel margin and centred; a tile is at least 14 × 12.
// Tiles overlap only where their windows overlap on screen: neighbours grown to the smallest
// tile meet halfway instead, and a hidden (minimised) window's tile is cut back off the tiles of
// the windows shown, or is empty (not drawn) when less than the smallest tile is left.
// Empty when no window has a positive size (the preview shows its placeholder then).
std::vector<QRectF> previewTiles(const std::vector<ManagedWindow>& drawn, QSizeF size);

}  // namespace vormelo
