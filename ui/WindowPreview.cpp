/*
 * Paints the miniature from a filtered copy of the windows. previewWindows() runs when windows are
 * set and its result stays in drawn_; the tile rectangles are worked out from drawn_ and the
 * current size at each paint, so a resize needs no extra handling. Rectangles and windows are
 * paired by index, so drawn_ must keep the order in which previewTiles() received it.
 */
#include "ui/WindowPreview.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/AppIcon.h"
#include "ui/PreviewLayout.h"
#include "ui/PreviewTileContent.h"
#include "ui/SymbolIcon.h"
#include "ui/UiColours.h"
#include "ui/WindowText.h"

namespace vormelo {

namespace {

constexpr int previewHeight = 96;
constexpr int placeholderSize = 25;
constexpr int tileIconSize = 12;

// Works on a copy, so the family and style of the widget's font are kept and only the size
// changes.
QFont pixelFont(const QFont& base, int pixels) {
    QFont font = base;
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

QString windowPositionsLabel(std::size_t count) {
    return QString::number(count) + QStringLiteral(" window positions");
}

// The list is not moved into drawn_, because the body still needs the count of all windows given,
// which can be larger than the count drawn.
WindowPreview::WindowPreview(std::vector<ManagedWindow> windows, QWidget* parent)
    : QWidget(parent), drawn_(previewWindows(windows)) {
    setObjectName(QStringLiteral("windowPreview"));
    setAccessibleName(windowPositionsLabel(windows.size()));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// A repaint is enough: the size hints do not depend on the windows, so the layout need not be
// told.
void WindowPreview::setWindows(const std::vector<ManagedWindow>& windows) {
    drawn_ = previewWindows(windows);
    setAccessibleName(windowPositionsLabel(windows.size()));
    update();
}

std::vector<QRectF> WindowPreview::tiles() const {
    return previewTiles(drawn_, QSizeF(size()));
}

// The width is only a preference, as the horizontal policy is Expanding; the height is held at 96
// by the Fixed policy.
QSize WindowPreview::sizeHint() const {
    return {160, previewHeight};
}

// Zero width lets a narrow column shrink the preview freely instead of being held open by it.
QSize WindowPreview::minimumSizeHint() const {
    return {0, previewHeight};
}

void WindowPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::black(0.16));
    painter.drawRoundedRect(QRectF(rect()), 7, 7);

    // With no tiles the symbol is centred instead. At 160 by 96 its corner is ((160 - 25) / 2, (96
    // - 25) / 2) = (67.5, 35.5).
    const auto rects = tiles();
    if (rects.empty()) {
        const QPixmap placeholder =
            symbolPixmap("macwindow", placeholderSize, ui::quaternaryText(), devicePixelRatioF());
        const QPointF corner((width() - placeholderSize) / 2.0, (height() - placeholderSize) / 2.0);
        painter.drawPixmap(corner, placeholder);
        return;
    }
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // A hidden window's tile with no room left beside the shown ones is not drawn.
        if (!rects[i].isEmpty())
            paintTile(painter, rects[i], drawn_[i]);
    }
}

// Order matters: background and outline come first, then the clip to the rounded shape, so icon
// and text cannot spill over the tile's corners. The save and restore pair keeps that clip from
// cutting off the next tile. The outline of a 40 by 30 tile is 39 by 29, with radius 3 - 0.5 =
// 2.5.
void WindowPreview::paintTile(QPainter& painter, const QRectF& tile,
                              const ManagedWindow& window) const {
    painter.save();
    QPainterPath shape;
    shape.addRoundedRect(tile, 3, 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.1f, 0.1f, 0.1f));
    painter.drawPath(shape);
    // The outline lies inside the tile: half a pixel in from its edge.
    painter.setPen(QPen(ui::white(0.16), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    painter.setClipPath(shape);

    // The fonts passed here are the ones set again below, 9 pixels for the name and 8 for the
    // title; change them together, or the boxes no longer belong to the drawn text. An empty box
    // or string in the result means that part is skipped.
    const PreviewTileContent content =
        previewTileContent(tile, displayableText(window.appName), displayableText(window.title),
                           pixelFont(font(), 9), pixelFont(font(), 8));
    if (!content.icon.isEmpty()) {
        const QPixmap icon = appIconPixmap(window.bundleID, tileIconSize);
        // The source rectangle is the whole pixmap in its own pixels, so the icon is scaled into
        // its box whatever its pixel ratio.
        painter.drawPixmap(content.icon, icon, QRectF(icon.rect()));
    }
    if (!content.name.isEmpty()) {
        painter.setFont(pixelFont(font(), 9));
        painter.setPen(ui::primaryText());
        painter.drawText(content.nameBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         content.name);
    }
    if (!content.title.isEmpty()) {
        painter.setFont(pixelFont(font(), 8));
        painter.setPen(ui::secondaryText());
        painter.drawText(content.titleBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         content.title);
    }
    painter.restore();
}

}  // namespace vormelo
