#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <string_view>

class QLabel;
class QPainter;
class QRectF;
class QToolButton;
class QWidget;

namespace vormelo::ui {

// The text styles of the board, as pixel sizes of the application font.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);
inline QFont headlineFont() {
    return systemFont(13, QFont::DemiBold);
}
inline QFont subheadlineFont() {
    return systemFont(11);
}
inline QFont captionFont() {
    return systemFont(10);
}

// The dark material (opaque: nothing behind shows through) in a rectangle rounded by `radius`: the
// material, black at `darkening` over it, and a 1 px white outline at `outlineOpacity` inside the
// shape (the board, the drag-to-project panel, the capsules).
void paintMaterial(QPainter& painter, const QRectF& bounds, double radius, double darkening,
                   double outlineOpacity);

// The dark look for `widget` and its children: light texts, dark controls and scroll bars.
void applyDarkPalette(QWidget* widget);

// Tool tips, which are windows of their own, in the same dark look (for the whole program).
void useDarkToolTips();

// Text (and button text) of `widget` and its children in `colour`.
void setTextColour(QWidget* widget, const QColor& colour);

// A label showing `text` on one line in `font` and `colour`.
QLabel* textLabel(const QString& text, const QFont& font, const QColor& colour,
                  QWidget* parent = nullptr);
// A label showing the symbol `symbol` at `size` × `size` in `colour`.
QLabel* symbolLabel(std::string_view symbol, int size, const QColor& colour,
                    QWidget* parent = nullptr);

// A borderless button; `symbol` (may be empty) is kept in the "symbol" property so that tests
// and diagnostics can tell which icon it shows.
QToolButton* borderlessButton(const QString& text, std::string_view symbol, const QFont& font,
                              QWidget* parent = nullptr);

}  // namespace vormelo::ui
