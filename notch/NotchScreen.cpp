/*
 * Converts between Qt's y-down and the framework's y-up coordinates and answers layout questions
 * about displays. Each conversion mirrors y about the top of the primary display, so both
 * directions must use the same `primaryTop` for a rectangle to come back unchanged, apart from
 * rounding.
 */
#include "notch/NotchScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace vormelo {

namespace {

// Written as negated comparisons so that a NaN size counts as empty too.
bool isEmpty(const Rect& rect) {
    return !(rect.width > 0) || !(rect.height > 0);
}

int rounded(double value) {
    return static_cast<int>(std::lround(value));
}

}  // namespace

double notchCentre(const NotchScreen& screen) {
    const auto& left = screen.auxiliaryTopLeftArea;
    const auto& right = screen.auxiliaryTopRightArea;
    // A left area ending at 600 and a right one starting at 840 give a centre of 720.
    if (left && right && !isEmpty(*left) && !isEmpty(*right) && left->maxX() < right->minX())
        return (left->maxX() + right->minX()) / 2;
    return screen.frame.midX();
}

bool mouseInRect(Point point, const Rect& rect) {
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y > rect.minY() &&
           point.y <= rect.maxY();
}

bool pointInRect(Point point, const Rect& rect) {
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() &&
           point.y < rect.maxY();
}

// The origin moves from the top-left to the bottom-left corner: with a primary top of 1080, y 100
// and height 44 give 1080 - 144 = 936.
Rect frameworkRect(double x, double y, double width, double height, double primaryTop) {
    return {x, primaryTop - (y + height), width, height};
}

QtRect qtRect(const Rect& framework, double primaryTop) {
    // Round the edges, not the size, so that adjacent rectangles stay adjacent.
    const int left = rounded(framework.minX());
    // Flipping y makes the framework's upper edge, maxY, the smaller Qt coordinate.
    const int top = rounded(primaryTop - framework.maxY());
    const int right = rounded(framework.maxX());
    const int bottom = rounded(primaryTop - framework.minY());
    // From x 10.4 and width 20.2 the edges round to 10 and 31, so the width is 21 and a neighbour
    // starting at 30.6 begins at 31 without a gap.
    return {left, top, right - left, bottom - top};
}

double primaryScreenTop() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr)
        return 0;
    const QRect geometry = primary->geometry();
    // QRect::bottom() would be one less than this sum.
    return double(geometry.y() + geometry.height());
}

NotchScreen notchScreen(const QScreen& screen) {
    const double top = primaryScreenTop();
    const auto convert = [top](const QRect& r) {
        return frameworkRect(r.x(), r.y(), r.width(), r.height(), top);
    };
    // The optional notch areas stay unset, so notchCentre() falls back to the middle of the frame.
    NotchScreen result;
    result.frame = convert(screen.geometry());
    result.visibleFrame = convert(screen.availableGeometry());
    return result;
}

}  // namespace vormelo
