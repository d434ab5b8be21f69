#pragma once

#include <optional>

#include "core/Geometry.h"

class QScreen;

namespace vormelo {

// A display as the panels see it, in framework coordinates (origin at the bottom left of the
// primary display, y growing upwards).
struct NotchScreen {
    Rect frame;
    Rect visibleFrame;
    // The areas left and right of a camera housing at the top of the display; no X11 display
    // reports them, but the layout rules keep them.
    std::optional<Rect> auxiliaryTopLeftArea;
    std::optional<Rect> auxiliaryTopRightArea;
    double safeAreaTopInset = 0;
    bool operator==(const NotchScreen&) const = default;
};

// The x that panels hanging from the top centre on: the middle of the notch when the screen
// reports both areas beside it, neither empty and the left one ending before the right one
// starts; otherwise the middle of the screen's frame.
double notchCentre(const NotchScreen& screen);

// The mouse-in-rectangle rule of y-up coordinates: the left and top edges count as inside, the
// right and bottom edges do not.
bool mouseInRect(Point point, const Rect& rect);
// The point-in-rectangle rule: the left and bottom edges count as inside, the right and top
// edges do not.
bool pointInRect(Point point, const Rect& rect);

// Framework coordinates against Qt's (origin at the top left of the primary display, y down).
// `primaryTop` is the maximum y of the primary display's frame in framework coordinates, which
// is its height, as the primary display's bottom-left corner is the framework origin.
Rect frameworkRect(double x, double y, double width, double height, double primaryTop);
struct QtRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const QtRect&) const = default;
};
QtRect qtRect(const Rect& framework, double primaryTop);

// The maximum y of the primary display (its height in Qt's coordinates); 0 without displays.
double primaryScreenTop();
// A Qt screen in framework coordinates, with no notch areas.
NotchScreen notchScreen(const QScreen& screen);

}  // namespace vormelo
