/*
 * Turns raw property values into rectangles and works out how much of each screen panels leave
 * free. The decoders yield struts and work areas; usableAreas() then cuts each screen by the
 * struts and narrows the result to a published work area where one applies. All functions are pure
 * and share root coordinates, so screens, struts and work areas compare directly.
 */
#include "access/x11/X11Struts.h"

#include <algorithm>

namespace vormelo::x11 {

namespace {

// Whether [start, end] (inclusive, as EWMH gives the ranges) meets [low, high).
bool meets(double start, double end, double low, double high) {
    // The end is inclusive and the high bound is not: rows 0 to 1079 miss a screen that starts at
    // row 1080, while an end of 1080 would meet it.
    return start < high && end >= low;
}

// The overlap of two rectangles; nothing when they do not overlap.
std::optional<Rect> overlap(const Rect& a, const Rect& b) {
    const double left = std::max(a.minX(), b.minX());
    const double top = std::max(a.minY(), b.minY());
    const double right = std::min(a.maxX(), b.maxX());
    const double bottom = std::min(a.maxY(), b.maxY());
    // Rectangles that only share an edge count as apart, so a result always has a positive width
    // and height.
    if (right <= left || bottom <= top)
        return std::nullopt;
    return Rect{left, top, right - left, bottom - top};
}

double overlapArea(const Rect& a, const Rect& b) {
    const auto both = overlap(a, b);
    return both ? both->width * both->height : 0;
}

}  // namespace

std::optional<Strut> strutFromValues(const std::vector<std::uint32_t>& values, Size root) {
    Strut strut;
    if (values.size() == 12) {
        strut.left = values[0];
        strut.right = values[1];
        strut.top = values[2];
        strut.bottom = values[3];
        strut.leftStartY = values[4];
        strut.leftEndY = values[5];
        strut.rightStartY = values[6];
        strut.rightEndY = values[7];
        strut.topStartX = values[8];
        strut.topEndX = values[9];
        strut.bottomStartX = values[10];
        strut.bottomEndX = values[11];
        return strut;
    }
    if (values.size() == 4) {
        strut.left = values[0];
        strut.right = values[1];
        strut.top = values[2];
        strut.bottom = values[3];
        // Ends are inclusive, hence the 1: a root 1080 high gives rows 0 to 1079. The starts keep
        // their default of 0.
        strut.leftEndY = strut.rightEndY = root.height - 1;
        strut.topEndX = strut.bottomEndX = root.width - 1;
        return strut;
    }
    return std::nullopt;
}

// Struts on the same edge don't add up: the deepest one sets the limit. Each is tested against the
// original screen, not the area already reduced, so their order doesn't matter.
Rect areaLeftByStruts(const Rect& screen, Size root, const std::vector<Strut>& struts) {
    double left = screen.minX();
    double right = screen.maxX();
    double top = screen.minY();
    double bottom = screen.maxY();
    for (const auto& s : struts) {
        // Each strut reserves a band along its edge of the root window; a screen loses the part
        // of it that the band covers, unless the band covers all of it.
        const bool alongRows = meets(s.leftStartY, s.leftEndY, screen.minY(), screen.maxY());
        if (s.left > 0 && alongRows && s.left < screen.maxX())
            left = std::max(left, s.left);
        // The depth counts from the root's right edge, not the screen's. With two 1920 wide
        // screens on a 3840 root, a strut of 1970 puts the limit at 1870: the left screen ends
        // there, and the right one, starting at 1920, skips the strut because it would be covered
        // whole.
        if (s.right > 0 && meets(s.rightStartY, s.rightEndY, screen.minY(), screen.maxY()) &&
            root.width - s.right > screen.minX())
            right = std::min(right, root.width - s.right);
        if (s.top > 0 && meets(s.topStartX, s.topEndX, screen.minX(), screen.maxX()) &&
            s.top < screen.maxY())
            top = std::max(top, s.top);
        if (s.bottom > 0 && meets(s.bottomStartX, s.bottomEndX, screen.minX(), screen.maxX()) &&
            root.height - s.bottom > screen.minY())
            bottom = std::min(bottom, root.height - s.bottom);
    }
    if (right <= left || bottom <= top)
        return screen;  // struts from both sides that meet leave the screen whole, not nothing
    return Rect{left, top, right - left, bottom - top};
}

std::optional<Rect> workAreaOfDesktop(const std::vector<std::uint32_t>& values,
                                      std::uint32_t desktop) {
    if (values.size() < 4)
        return std::nullopt;
    // Widened before multiplying, so that a huge desktop number does not wrap in 32 bits where
    // size_t is wider.
    const std::size_t own = std::size_t{desktop} * 4;
    // With 8 values, desktop 1 starts at 4 and fits; desktop 2 would need 12 values and falls back
    // to 0.
    const std::size_t first = own + 4 <= values.size() ? own : 0;
    return Rect{double(values[first]), double(values[first + 1]), double(values[first + 2]),
                double(values[first + 3])};
}

std::vector<Rect> rectanglesOf(const std::vector<std::uint32_t>& values) {
    std::vector<Rect> rectangles;
    for (std::size_t i = 0; i + 4 <= values.size(); i += 4) {
        rectangles.push_back({double(values[i]), double(values[i + 1]), double(values[i + 2]),
                              double(values[i + 3])});
    }
    return rectangles;
}

std::vector<Rect> usableAreas(const std::vector<Rect>& screens, const PanelRoom& room) {
    std::vector<Rect> areas;
    areas.reserve(screens.size());
    for (const auto& screen : screens) {
        Rect area = areaLeftByStruts(screen, room.root, room.struts);
        std::optional<Rect> published;
        if (!room.monitorWorkAreas.empty()) {
            // The monitor is matched by largest shared area, as nothing ties the order of the two
            // lists together. If none overlaps the screen, the first is picked, and the overlap
            // test below then discards it.
            const auto best =
                std::max_element(room.monitorWorkAreas.begin(), room.monitorWorkAreas.end(),
                                 [&](const Rect& a, const Rect& b) {
                                     return overlapArea(a, screen) < overlapArea(b, screen);
                                 });
            published = *best;
        } else if (screens.size() == 1) {
            published = room.workArea;
        }
        if (published) {
            // Intersecting can only shrink the area, so a work area that ignores some panel does
            // not give back the room its strut took.
            if (const auto within = overlap(area, *published))
                area = *within;
        }
        areas.push_back(area);
    }
    return areas;
}

}  // namespace vormelo::x11
