#pragma once

#include <cstddef>
#include <optional>

#include "core/Geometry.h"
#include "notch/NotchScreen.h"

// The numbers of the drag-to-project panel, the seams and the notch capsules, as pure functions.
// Rectangles and points are in framework coordinates (y up, NotchScreen.h) unless a name says
// otherwise.
namespace vormelo::ridividaza {

// A press and release in a title bar moves a window by a pixel or two at most: anything up to
// this many points (x and y distances added) is not a drag.
inline constexpr double moveThreshold = 3;
// The top of a window that counts as its title bar (or toolbar).
inline constexpr double titleZoneHeight = 44;
// The drop zone at the top centre of a display that shows the tiles.
inline constexpr double dropZoneWidth = 300;
inline constexpr double dropZoneHeight = 48;
// The tile panel: one 136-wide share per project plus 14 on each side, 154 high, its top edge
// 30 below the top of the display; its title line takes the top 40, padding the bottom 14.
inline constexpr double tileShare = 136;
inline constexpr double panelPadding = 14;
inline constexpr double panelHeight = 154;
inline constexpr double panelTopGap = 30;
inline constexpr double panelTitleHeight = 40;
inline constexpr double panelSideMargin = 12;
// How far the pointer may stray around the panel before the panel goes.
inline constexpr double panelKeepMargin = 50;

// The drop zone of a display: 300 × 48, centred, touching its top edge.
Rect dropZone(const Rect& screenFrame);
// The tile panel for `projects` tiles on a display: n × 136 + 28 wide, at most the display's
// width less 24, centred, 154 high, 30 below the top.
Rect tilePanelFrame(const Rect& screenFrame, std::size_t projects);
// The index of the tile under `point` in a panel with `frame` and `projects` tiles: only the
// tile row counts (not the padding nor the title line); none elsewhere.
std::optional<std::size_t> tileIndexAt(const Rect& frame, std::size_t projects, Point point);
// Whether a window moved from `initial` to `current` (window coordinates) is being dragged.
bool hasMoved(const Rect& initial, const Rect& current);
// Whether a press at window-coordinate height `y` lies in the title zone of `frame` (window
// coordinates).
bool inTitleZone(const Rect& frame, double y);
// A framework point in window coordinates (y down), `primaryTop` being the maximum y of the
// primary display's frame.
Point windowPoint(Point framework, double primaryTop);
// `rect` grown by `by` on every side.
Rect grown(const Rect& rect, double by);
// How far `point` is from `rect` (0 inside or on its edge).
double distance(Point point, const Rect& rect);

// --- Seams ------------------------------------------------------------------------------------
inline constexpr double seamWidth = 10;
inline constexpr double seamHeight = 96;
// The middle of the gap between the main area and the stack on a visible frame.
double seamCentreX(const Rect& visibleFrame, double gap, double mainRatio);
// The 10 × 96 seam panel centred on that gap and on the visible frame's height.
Rect seamFrame(const Rect& visibleFrame, double gap, double mainRatio);
// The main ratio a seam dragged to `pointerX` asks for (not clamped: the window manager does).
double seamRatio(const Rect& visibleFrame, double gap, double pointerX);

// --- Capsules ---------------------------------------------------------------------------------
inline constexpr double capsuleHeight = 44;
inline constexpr double capsuleGap = 8;
inline constexpr double capsuleSideMargin = 12;
// A capsule of at most `width` hanging 8 below the menu bar or notch (`statusBarThickness`),
// centred on the notch, at least 12 from the sides of the visible frame.
Rect capsuleFrame(const NotchScreen& screen, double width, double statusBarThickness = 0);

// --- Launcher ---------------------------------------------------------------------------------
inline constexpr double launcherStripWidth = 180;
inline constexpr double launcherStripMinimumHeight = 3;
// The notch rectangle of a display that reports one: both areas beside it non-empty, the left
// ending before the right begins, and a top inset.
std::optional<Rect> notchRect(const NotchScreen& screen);
// Where the pointer opens the launcher: the notch where the display has one; elsewhere a strip
// 180 wide at the top centre, as high as the space reserved at the top (a panel's strut), or 3
// when nothing is reserved.
Rect launcherArea(const NotchScreen& screen);

}  // namespace vormelo::ridividaza
