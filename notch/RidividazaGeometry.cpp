/*
 * Pure arithmetic that turns a display's rectangles into the places of panels, seams and strips,
 * and pointer positions back into a tile index or a ratio. Nothing is stored, so calls may come in
 * any order, but some functions must change together: tileIndexAt reads the layout tilePanelFrame
 * makes, and seamRatio divides by the same width that seamCentreX multiplies. Where y points up,
 * the top edge is maxY; hasMoved and inTitleZone take window coordinates, where the top is minY.
 */
#include "notch/RidividazaGeometry.h"

#include <algorithm>
#include <cmath>

namespace vormelo::ridividaza {

namespace {

bool isEmpty(const Rect& rect) {
    // Negated so that a NaN size counts as empty too.
    return !(rect.width > 0) || !(rect.height > 0);
}

}  // namespace

Rect dropZone(const Rect& screenFrame) {
    return {screenFrame.midX() - dropZoneWidth / 2, screenFrame.maxY() - dropZoneHeight,
            dropZoneWidth, dropZoneHeight};
}

Rect tilePanelFrame(const Rect& screenFrame, std::size_t projects) {
    // Three projects give 3 × 136 + 28 = 436; twenty would give 2748, which a 1920-wide display
    // caps at 1896.
    const double width = std::min(double(projects) * tileShare + 2 * panelPadding,
                                  screenFrame.width - 2 * panelSideMargin);
    return {screenFrame.midX() - width / 2, screenFrame.maxY() - panelTopGap - panelHeight, width,
            panelHeight};
}

std::optional<std::size_t> tileIndexAt(const Rect& frame, std::size_t projects, Point point) {
    if (projects == 0 || !pointInRect(point, frame))
        return std::nullopt;
    if (!(point.y > frame.minY() + panelPadding && point.y < frame.maxY() - panelTitleHeight))
        return std::nullopt;
    // Needed because trunc rounds towards zero: a point in the left padding would otherwise land
    // on tile 0.
    if (point.x < frame.minX() + panelPadding)
        return std::nullopt;
    // Taken from the real frame, not tileShare, because a capped panel has narrower tiles: 20 in
    // 1896 get 93.4 each.
    const double share = (frame.width - 2 * panelPadding) / double(projects);
    if (!(share > 0))
        return std::nullopt;
    const double index = std::trunc((point.x - frame.minX() - panelPadding) / share);
    // The right padding ends here: with 3 tiles in 436, an offset of 425 gives 411 / 136, so index
    // 3. The check also keeps the cast below within range.
    if (!(index >= 0 && index < double(projects)))
        return std::nullopt;
    return static_cast<std::size_t>(index);
}

bool hasMoved(const Rect& initial, const Rect& current) {
    return std::abs(current.minX() - initial.minX()) + std::abs(current.minY() - initial.minY()) >
           moveThreshold;
}

bool inTitleZone(const Rect& frame, double y) {
    return frame.minY() <= y && y <= frame.minY() + titleZoneHeight;
}

Point windowPoint(Point framework, double primaryTop) {
    return {framework.x, primaryTop - framework.y};
}

Rect grown(const Rect& rect, double by) {
    return {rect.x - by, rect.y - by, rect.width + 2 * by, rect.height + 2 * by};
}

double distance(Point point, const Rect& rect) {
    // At most one difference is positive, so this is the gap to the nearer side, or 0 between the
    // sides.
    const double dx = std::max({rect.minX() - point.x, 0.0, point.x - rect.maxX()});
    const double dy = std::max({rect.minY() - point.y, 0.0, point.y - rect.maxY()});
    return std::hypot(dx, dy);
}

double seamCentreX(const Rect& visibleFrame, double gap, double mainRatio) {
    // Three gaps are taken off: left, middle and right. With width 1000 from 0, gap 10 and ratio
    // 0.5, the centre is 10 + 485 + 5 = 500.
    return visibleFrame.minX() + gap + (visibleFrame.width - 3 * gap) * mainRatio + gap / 2;
}

Rect seamFrame(const Rect& visibleFrame, double gap, double mainRatio) {
    return {seamCentreX(visibleFrame, gap, mainRatio) - seamWidth / 2,
            visibleFrame.midY() - seamHeight / 2, seamWidth, seamHeight};
}

double seamRatio(const Rect& visibleFrame, double gap, double pointerX) {
    // The floor of 1 avoids dividing by zero or a negative width on a very narrow frame.
    return (pointerX - visibleFrame.minX() - gap) / std::max(visibleFrame.width - 3 * gap, 1.0);
}

Rect capsuleFrame(const NotchScreen& screen, double width, double statusBarThickness) {
    const Rect& visible = screen.visibleFrame;
    const double w = std::min(visible.width - 2 * capsuleSideMargin, width);
    const double x =
        std::min(visible.maxX() - w - capsuleSideMargin,
                 std::max(visible.minX() + capsuleSideMargin, notchCentre(screen) - w / 2));
    // With y up, min picks the lower edge, so a panel thicker than the bar or notch still pushes
    // the capsule down.
    const double top =
        std::min(screen.frame.maxY() - std::max(screen.safeAreaTopInset, statusBarThickness),
                 visible.maxY());
    return {x, top - capsuleGap - capsuleHeight, w, capsuleHeight};
}

std::optional<Rect> notchRect(const NotchScreen& screen) {
    const auto& left = screen.auxiliaryTopLeftArea;
    const auto& right = screen.auxiliaryTopRightArea;
    if (!left || !right || isEmpty(*left) || isEmpty(*right) || !(left->maxX() < right->minX()) ||
        !(screen.safeAreaTopInset > 0)) {
        return std::nullopt;
    }
    return Rect{left->maxX(), screen.frame.maxY() - screen.safeAreaTopInset,
                right->minX() - left->maxX(), screen.safeAreaTopInset};
}

Rect launcherArea(const NotchScreen& screen) {
    if (auto notch = notchRect(screen))
        return *notch;
    const double reserved = screen.frame.maxY() - screen.visibleFrame.maxY();
    const double height = reserved > 0 ? reserved : launcherStripMinimumHeight;
    return {notchCentre(screen) - launcherStripWidth / 2, screen.frame.maxY() - height,
            launcherStripWidth, height};
}

}  // namespace vormelo::ridividaza
