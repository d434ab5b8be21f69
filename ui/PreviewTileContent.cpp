/*
 * Decides what fits in one preview tile, from the outside in: the padding, then the icon, the name
 * beside it and the title below. Each part is measured against the room left for it and dropped
 * when it does not fit, and readableText has the last word on both texts. A text that ends up
 * empty leaves an empty box too.
 */
#include "ui/PreviewTileContent.h"

#include <QFontMetricsF>
#include <QList>
#include <algorithm>

namespace vormelo {

namespace {

constexpr double padding = 5;
constexpr double tightPadding = 1;  // in tiles too small for the usual padding
constexpr double iconSize = 12;
constexpr double iconGap = 4;
constexpr double lineGap = 3;
constexpr double fuzz = 1e-6;  // for sizes computed to fit exactly

}  // namespace

QString readableText(const QString& text, const QFont& font, double width) {
    if (text.isEmpty() || width <= 0)
        return {};
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString shortened = metrics.elidedText(text, Qt::ElideRight, width);
    const QString ellipsis(QChar(0x2026));
    if (!shortened.endsWith(ellipsis))
        return {};
    // Characters before the "…", counted as the reader sees them (a surrogate pair is one).
    const QString kept = shortened.chopped(1).trimmed();
    // The "…" and spaces before it do not count: "Vor…" keeps three characters and stays, "Vo…"
    // keeps two and becomes empty.
    if (kept.toUcs4().size() < shortestReadableText)
        return {};
    return shortened;
}

PreviewTileContent previewTileContent(const QRectF& tile, const QString& appName,
                                      const QString& title, const QFont& nameFont,
                                      const QFont& titleFont) {
    PreviewTileContent content;
    const QFontMetricsF nameMetrics(nameFont);
    // The usual padding where there is room; in a low tile the first line is centred instead.
    const double across = tile.width() >= iconSize + 2 * padding ? padding : tightPadding;
    double down = padding;
    // A tile 18 high gives down = (18 - 12) / 2 = 3, which leaves exactly the icon's 12. A tile 12
    // high has only 10 between the tight paddings, so the name's height is centred and the icon is
    // dropped.
    if (tile.height() < iconSize + 2 * padding) {
        const double line =
            tile.height() - 2 * tightPadding >= iconSize ? iconSize : nameMetrics.height();
        down = std::max(tightPadding, (tile.height() - line) / 2);
    }
    const QRectF inside = tile.adjusted(across, down, -across, -down);
    if (inside.width() <= 0 || inside.height() <= 0)
        return content;

    const bool iconFits = inside.width() >= iconSize && inside.height() + fuzz >= iconSize;
    if (iconFits)
        content.icon = QRectF(inside.topLeft(), QSizeF(iconSize, iconSize));
    const double nameLeft = iconFits ? inside.left() + iconSize + iconGap : inside.left();
    const double nameHeight = std::max(iconFits ? iconSize : 0.0, nameMetrics.height());
    if (nameMetrics.height() <= inside.height() + fuzz) {
        // The width can be negative: 12 inside less 16 for icon and gap is -4. readableText then
        // returns nothing and the box is cleared.
        content.nameBox = QRectF(nameLeft, inside.top(), inside.right() - nameLeft,
                                 std::min(nameHeight, inside.height()));
        content.name = readableText(appName, nameFont, content.nameBox.width());
    }
    if (content.name.isEmpty())
        content.nameBox = QRectF();

    const QFontMetricsF titleMetrics(titleFont);
    // The first line's height stays reserved even when the name was dropped, so the title keeps
    // below the icon.
    const double titleTop = inside.top() + nameHeight + lineGap;
    if (titleTop + titleMetrics.height() <= inside.bottom()) {
        content.titleBox = QRectF(inside.left(), titleTop, inside.width(), titleMetrics.height());
        content.title = readableText(title, titleFont, content.titleBox.width());
    }
    if (content.title.isEmpty())
        content.titleBox = QRectF();
    return content;
}

}  // namespace vormelo
