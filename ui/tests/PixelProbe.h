#pragma once

// Reads what a widget really paints: its rendering as an image, and the colours in it.

#include <QColor>
#include <QImage>
#include <QMenu>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "ui/MenuStyle.h"
#include "ui/UiColours.h"

namespace vormelo::testing {

// `widget` as it paints itself (children included), one image pixel per widget pixel.
inline QImage rendered(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// `menu` as it paints itself when opened, without opening it.
inline QImage renderedMenu(QMenu& menu) {
    menu.ensurePolished();
    menu.adjustSize();
    return rendered(menu);
}

// How many pixels of `area` are painted light (text, symbols) on a dark ground.
inline int lightPixels(const QImage& image, const QRect& area) {
    int count = 0;
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            count += image.pixelColor(x, y).lightness() > 140 ? 1 : 0;
    }
    return count;
}

// Relative luminance of an opaque colour (WCAG 2).
inline double luminance(const QColor& colour) {
    auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// WCAG contrast ratio of two colours, 1 (none) to 21 (black on white).
inline double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast any pixel of `area` makes with `background`: for text, how well its
// most solid strokes stand out.
inline double strongestContrast(const QImage& image, const QRect& area, const QColor& background) {
    double best = 1;
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), background));
    }
    return best;
}

// How many pixels of `area` lie within `tolerance` (per channel) of `colour`.
inline int pixelsNear(const QImage& image, const QRect& area, const QColor& colour,
                      int tolerance = 24) {
    int count = 0;
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

// What a menu item paints: a check mark in the check column, a symbol in the icon column, its
// text in red (an item that destroys something).
struct MenuRowPaint {
    bool check = false;
    bool symbol = false;
    bool red = false;
};
inline MenuRowPaint paintedRow(QMenu& menu, QAction* item) {
    const QImage image = renderedMenu(menu);
    const QRect row = menu.actionGeometry(item);
    const QRect text(ui::menuIconColumn(row).right() + 1, row.top(), row.width() / 2, row.height());
    return {lightPixels(image, ui::menuCheckColumn(row)) > 0,
            lightPixels(image, ui::menuIconColumn(row)) > 0,
            pixelsNear(image, text, ui::destructiveRed(), 40) > 3};
}

}  // namespace vormelo::testing
