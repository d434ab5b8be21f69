/*
 * Paints the project tiles of the drag panel and computes where they lie. Both the heading and the
 * tiles are derived afresh from the hover and the window manager's state at each paint, so nothing
 * is cached here and a change signal from either only has to request a repaint. Painting takes its
 * rectangles from tileRects(), which keeps what is drawn in step with what callers are told.
 */
#include "notch/NotchDropView.h"

#include <QPainter>
#include <QPainterPath>

#include "manager/WindowManager.h"
#include "notch/NotchHover.h"
#include "notch/RidividazaGeometry.h"
#include "ui/BoardStyle.h"
#include "ui/SymbolIcon.h"
#include "ui/UiColours.h"

namespace vormelo {

namespace {

constexpr double cornerRadius = 18;
constexpr double tileRadius = 12;
constexpr double tileSpacing = 6;
constexpr double tileHeight = 85;
constexpr int symbolSize = 22;

}  // namespace

NotchDropView::NotchDropView(WindowManager& manager, NotchHover& hover, QWidget* parent)
    : QWidget(parent), manager_(manager), hover_(hover) {
    // Mouse events pass through to whatever lies beneath this widget.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // update() is overloaded, so the connection must name the version without arguments. Several
    // updates before the next paint are merged into one.
    connect(&hover_, &NotchHover::changed, this, qOverload<>(&QWidget::update));
    connect(&manager_, &WindowManager::stateChanged, this, qOverload<>(&QWidget::update));
}

QString NotchDropView::heading() const {
    return QStringLiteral("Move \u201C") + hover_.title() + QStringLiteral("\u201D to a project");
}

// The tiles share one row along the bottom, equally wide with fixed gaps: a row of 300 with three
// projects gives (300 - 2 * 6) / 3 = 96 each. Without projects the list is empty, which also
// avoids dividing by zero.
std::vector<QRectF> NotchDropView::tileRects() const {
    const auto count = manager_.state().projects.size();
    std::vector<QRectF> rects;
    if (count == 0)
        return rects;
    const double pad = ridividaza::panelPadding;
    const double row = width() - 2 * pad;
    const double tileWidth = (row - tileSpacing * double(count - 1)) / double(count);
    const double top = height() - pad - tileHeight;
    for (std::size_t i = 0; i < count; ++i)
        rects.emplace_back(pad + double(i) * (tileWidth + tileSpacing), top, tileWidth, tileHeight);
    return rects;
}

void NotchDropView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    ui::paintMaterial(painter, bounds, cornerRadius, 0.55, 0.15);

    // The heading, in the title line above the tiles.
    const double pad = ridividaza::panelPadding;
    // The line starts at the padding and ends at panelTitleHeight, hence the subtraction.
    const QRectF titleLine(pad, pad, bounds.width() - 2 * pad, ridividaza::panelTitleHeight - pad);
    painter.setFont(ui::systemFont(12, QFont::Medium));
    painter.setPen(ui::secondaryText());
    painter.drawText(
        titleLine, Qt::AlignCenter,
        painter.fontMetrics().elidedText(heading(), Qt::ElideMiddle, int(titleLine.width())));

    const auto& projects = manager_.state().projects;
    const auto tiles = tileRects();
    const QFont nameFont = ui::systemFont(12, QFont::Medium);
    for (std::size_t i = 0; i < tiles.size() && i < projects.size(); ++i) {
        const auto& project = projects[i];
        // With no hovered project the optional is empty and equals no id, so no tile is lit.
        const bool hovered = hover_.projectID() == project.id;
        const QRectF tile = tiles[i];
        QPainterPath tileShape;
        tileShape.addRoundedRect(tile, tileRadius, tileRadius);
        painter.fillPath(tileShape, ui::white(hovered ? 0.18 : 0.035));
        painter.setPen(QPen(ui::white(hovered ? 0.5 : 0.08), 1));
        // A 1 px pen straddles its path; moving the path in by half a pixel keeps the whole
        // outline inside the tile, and the smaller radius keeps its corners parallel to the fill.
        painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), tileRadius - 0.5,
                                tileRadius - 0.5);

        // The symbol above the name, spaced by 8, the pair centred in the tile.
        painter.setFont(nameFont);
        const double nameHeight = painter.fontMetrics().height();
        const double stackHeight = symbolSize + 8 + nameHeight;
        // With a name 15 high the stack is 22 + 8 + 15 = 45, so in a tile of 85 it starts 20 below
        // the tile's top.
        const double top = tile.top() + (tile.height() - stackHeight) / 2;
        const QColor symbolColour = hovered ? ui::white(1) : ui::secondaryText();
        // The pixel ratio is passed along so that the symbol can be rendered for the display's
        // density.
        const QPixmap symbol =
            symbolPixmap(project.symbol, symbolSize, symbolColour, devicePixelRatioF());
        painter.drawPixmap(QPointF(tile.center().x() - symbolSize / 2.0, top), symbol);
        const QRectF nameRect(tile.left() + 6, top + symbolSize + 8, tile.width() - 12, nameHeight);
        painter.setPen(ui::primaryText());
        painter.drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop,
                         painter.fontMetrics().elidedText(QString::fromStdString(project.name),
                                                          Qt::ElideRight, int(nameRect.width())));
    }
}

}  // namespace vormelo
