#pragma once

#include <limits>

namespace vormelo {

// Points, sizes and rectangles in global screen coordinates: origin at the top left of the
// primary display, y growing downwards, 64-bit floating point throughout.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }

    // The unbounded rectangle of the usual 2-D geometry libraries: origin at minus half the
    // largest finite double, extent the largest finite double.
    static Rect infinite() {
        constexpr double big = std::numeric_limits<double>::max();
        return {-big / 2, -big / 2, big, big};
    }
    // The "no rectangle" value: an origin at infinity and no extent.
    static Rect null() {
        constexpr double inf = std::numeric_limits<double>::infinity();
        return {inf, inf, 0, 0};
    }

    bool operator==(const Rect&) const = default;
};

}  // namespace vormelo
