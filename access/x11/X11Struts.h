#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/Geometry.h"

namespace vormelo::x11 {

// The room a dock or panel keeps free at the edges of the root window (EWMH
// _NET_WM_STRUT_PARTIAL): how far in from each edge, and along which stretch of that edge (a
// range of rows for the left and right edges, of columns for the top and bottom ones).
struct Strut {
    double left = 0, right = 0, top = 0, bottom = 0;
    double leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
    double topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;
    bool operator==(const Strut&) const = default;
};

// From the twelve values of _NET_WM_STRUT_PARTIAL, or the four of the older _NET_WM_STRUT (which
// span the whole edge of a root window of `root`); nothing for any other count.
std::optional<Strut> strutFromValues(const std::vector<std::uint32_t>& values, Size root);

// What is left of `screen` (root coordinates, y down) once every strut that reaches into it has
// taken its room. A band that would cover the whole screen is left out (a panel at an inner edge
// between two screens reserves, as EWMH measures it, everything beyond it; so does nonsense).
Rect areaLeftByStruts(const Rect& screen, Size root, const std::vector<Strut>& struts);

// What the window manager and the panels say about the room the panels keep.
struct PanelRoom {
    Size root;
    // The struts of the panels that are shown.
    std::vector<Strut> struts;
    // _NET_WORKAREA of the current desktop: one rectangle, however many displays there are.
    std::optional<Rect> workArea;
    // _GTK_WORKAREAS_D<current desktop> (Mutter and the window managers derived from it): one
    // rectangle per monitor, with the room of panels that are no windows of their own.
    std::vector<Rect> monitorWorkAreas;
    bool operator==(const PanelRoom&) const = default;
};

// The rectangle of `desktop` in _NET_WORKAREA's values (four per desktop); the first one when
// the desktop has none of its own; nothing without four values.
std::optional<Rect> workAreaOfDesktop(const std::vector<std::uint32_t>& values,
                                      std::uint32_t desktop);
// The rectangles of _GTK_WORKAREAS_D<n> (four values each; a trailing part is dropped).
std::vector<Rect> rectanglesOf(const std::vector<std::uint32_t>& values);

// Each screen's usable area (root coordinates), in the order of `screens`: the screen less the
// struts that reach into it, within the window manager's own area for that monitor where it
// publishes one per monitor, or within _NET_WORKAREA where there is a single screen (with more,
// that one rectangle describes none of them). A work area that leaves nothing of a screen is
// ignored.
std::vector<Rect> usableAreas(const std::vector<Rect>& screens, const PanelRoom& room);

}  // namespace vormelo::x11
