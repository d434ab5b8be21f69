#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "access/x11/X11WindowEventsSupport.h"
#include "core/Geometry.h"

namespace vormelo::x11 {

// The room a dock or panel keeps free at the edges of the root window (EWMH
// _NET_WM_STRUT_PARTIAL): how far in from each edge, and along which stretch of that edge (a
// range of rows for the left and right edges, of columns for the top and bottom ones).
struct Strut {
    double left = 0, right = 0, top = 0, bottom = 0;
    double leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
    double topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;
};

// From the twelve values of _NET_WM_STRUT_PARTIAL, or the four of the older _NET_WM_STRUT (which
// span the whole edge of a root window of `root`); nothing for any other count.
std::optional<Strut> strutFromValues(const std::vector<std::uint32_t>& values, Size root);

// What is left of `screen` (root coordinates, y down) once every strut that reaches into it has
// taken its room; the screen itself when the struts would leave nothing.
Rect areaLeftByStruts(const Rect& screen, Size root, const std::vector<Strut>& struts);

// Reads the struts of the root window's mapped children on a connection of its own. Window
// managers publish the result as _NET_WORKAREA; for those that do not (awesome), this is how the
// panels' room is found.
class StrutReader {
public:
    // `display` empty: $DISPLAY. Nothing when the display cannot be reached.
    static std::unique_ptr<StrutReader> open(const std::string& display = {});

    // The struts, when the root has no _NET_WORKAREA; nothing when it has one (the window
    // manager's own answer stands) or when the server does not answer in time.
    std::optional<std::vector<Strut>> strutsWithoutWorkArea();
    Size rootSize() const { return rootSize_; }

private:
    StrutReader(XcbConnection connection, std::vector<xcb_atom_t> atoms, Size rootSize)
        : connection_(std::move(connection)), atoms_(std::move(atoms)), rootSize_(rootSize) {}

    XcbConnection connection_;
    // _NET_WORKAREA, _NET_WM_STRUT_PARTIAL, _NET_WM_STRUT, _NET_CLIENT_LIST
    std::vector<xcb_atom_t> atoms_;
    Size rootSize_;
};

}  // namespace vormelo::x11
