#pragma once

#include <QColor>

namespace vormelo::ui {

// The board's dark look: white and black at the opacities the views name, and the accents.
inline QColor white(double opacity) {
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}
inline QColor black(double opacity) {
    return QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity));
}
// The dark material under the board, the drag-to-project panel and the capsules. Opaque: no X11
// desktop blurs what lies behind a window, and unblurred windows behind would show through and
// could be read.
inline QColor material() {
    return QColor(38, 38, 42);
}
inline QColor primaryText() {
    return white(0.92);
}
inline QColor secondaryText() {
    return white(0.55);
}
inline QColor quaternaryText() {
    return white(0.18);
}
inline QColor orange() {
    return QColor(255, 159, 10);
}
inline QColor green() {
    return QColor(48, 209, 88);
}
// Focus rings, selected menu items, default buttons.
inline QColor accent() {
    return QColor(10, 132, 255);
}
// Items that destroy something.
inline QColor destructiveRed() {
    return QColor(255, 90, 80);
}
// Project icons by column position: cyan, purple, yellow, then again.
inline QColor projectColour(int index) {
    static const QColor colours[] = {QColor(100, 210, 255), QColor(191, 90, 242),
                                     QColor(255, 214, 10)};
    return colours[((index % 3) + 3) % 3];
}

}  // namespace vormelo::ui
