#include "ui/PreviewLayout.h"

#include <algorithm>
#include <cmath>

namespace vormelo {

namespace {

constexpr double margin = 12;  // both sides together
constexpr double minimumTileWidth = 14;
constexpr double minimumTileHeight = 12;

// Frames come from other programs; beyond this they are not on any screen, and their union would
// overflow the arithmetic below.
constexpr double farthest = 1e9;

bool isSane(double value) {
    return std::isfinite(value) && std::abs(value) <= farthest;
}

bool hasArea(const Rect& frame) {
    return isSane(frame.x) && isSane(frame.y) && isSane(frame.width) && isSane(frame.height) &&
           frame.width > 0 && frame.height > 0;
}

bool overlaps(const QRectF& a, const QRectF& b) {
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() &&
           b.top() < a.bottom();
}

// Windows side by side or stacked do not overlap on screen, but growing a small one to the
// smallest tile would push it over its neighbour: the two tiles then meet halfway between the
// scaled windows instead. Tiles only ever shrink here, and never below their scaled window.
void separateNeighbours(const std::vector<QRectF>& scaled, std::vector<QRectF>& tiles) {
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        for (std::size_t j = 0; j < tiles.size(); ++j) {
            if (i == j || overlaps(scaled[i], scaled[j]) || !overlaps(tiles[i], tiles[j]))
                continue;
            const QRectF& a = scaled[i];
            const QRectF& b = scaled[j];
            if (a.right() <= b.left()) {
                const double middle = (a.right() + b.left()) / 2;
                tiles[i].setRight(std::max(std::min(tiles[i].right(), middle), a.right()));
                tiles[j].setLeft(std::min(std::max(tiles[j].left(), middle), b.left()));
            } else if (a.bottom() <= b.top()) {
                const double middle = (a.bottom() + b.top()) / 2;
                tiles[i].setBottom(std::max(std::min(tiles[i].bottom(), middle), a.bottom()));
                tiles[j].setTop(std::min(std::max(tiles[j].top(), middle), b.top()));
            }
            // Otherwise j lies left of or above i: the pair is handled the other way round.
        }
    }
}

// The largest part of `tile` outside `other`: what is left of, right of, above or below it.
QRectF largestPartOutside(const QRectF& tile, const QRectF& other) {
    const QRectF parts[] = {
        QRectF(QPointF(tile.left(), tile.top()), QPointF(other.left(), tile.bottom())),
        QRectF(QPointF(other.right(), tile.top()), QPointF(tile.right(), tile.bottom())),
        QRectF(QPointF(tile.left(), tile.top()), QPointF(tile.right(), other.top())),
        QRectF(QPointF(tile.left(), other.bottom()), QPointF(tile.right(), tile.bottom())),
    };
    QRectF best;
    for (const QRectF& part : parts) {
        if (part.width() > 0 && part.height() > 0 &&
            part.width() * part.height() > best.width() * best.height())
            best = part;
    }
    return best;
}

// A hidden window is not on the screen: its tile (where it was) keeps off the tiles of the
// windows that are shown, and goes when too little of it is left to read as a window.
void keepHiddenOffShown(const std::vector<bool>& hidden, std::vector<QRectF>& tiles) {
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        if (!hidden[i])
            continue;
        for (std::size_t j = 0; j < tiles.size() && !tiles[i].isEmpty(); ++j) {
            if (!hidden[j] && overlaps(tiles[i], tiles[j]))
                tiles[i] = largestPartOutside(tiles[i], tiles[j]);
        }
        if (tiles[i].width() < minimumTileWidth || tiles[i].height() < minimumTileHeight)
            tiles[i] = QRectF();
    }
}

}  // namespace

std::vector<ManagedWindow> previewWindows(const std::vector<ManagedWindow>& windows) {
    std::vector<ManagedWindow> drawn;
    for (const auto& window : windows) {
        if (drawn.size() == previewWindowLimit)
            break;
        if (hasArea(window.frame))
            drawn.push_back(window);
    }
    return drawn;
}

std::vector<QRectF> previewTiles(const std::vector<ManagedWindow>& drawn, QSizeF size) {
    std::vector<Rect> frames;
    for (const auto& window : drawn) {
        if (hasArea(window.frame))
            frames.push_back(window.frame);
    }
    if (frames.empty())
        return {};
    double minX = frames.front().minX(), minY = frames.front().minY();
    double maxX = frames.front().maxX(), maxY = frames.front().maxY();
    for (const auto& frame : frames) {
        minX = std::min(minX, frame.minX());
        minY = std::min(minY, frame.minY());
        maxX = std::max(maxX, frame.maxX());
        maxY = std::max(maxY, frame.maxY());
    }
    const double unionWidth = maxX - minX;
    const double unionHeight = maxY - minY;
    const double scale =
        std::max(0.0, std::min((size.width() - margin) / std::max(unionWidth, 1.0),
                               (size.height() - margin) / std::max(unionHeight, 1.0)));
    const double left = (size.width() - scale * unionWidth) / 2;
    const double top = (size.height() - scale * unionHeight) / 2;

    // The frames scaled, and the tiles: the scaled frames grown to the smallest tile.
    std::vector<QRectF> scaled;
    std::vector<QRectF> tiles;
    scaled.reserve(frames.size());
    tiles.reserve(frames.size());
    for (const auto& frame : frames) {
        const double centreX = left + scale * (frame.midX() - minX);
        const double centreY = top + scale * (frame.midY() - minY);
        scaled.emplace_back(centreX - scale * frame.width / 2, centreY - scale * frame.height / 2,
                            scale * frame.width, scale * frame.height);
        const double width = std::max(scale * frame.width, minimumTileWidth);
        const double height = std::max(scale * frame.height, minimumTileHeight);
        tiles.emplace_back(centreX - width / 2, centreY - height / 2, width, height);
    }
    std::vector<bool> hidden;
    for (const auto& window : drawn) {
        if (hasArea(window.frame))
            hidden.push_back(window.isMinimized);
    }
    separateNeighbours(scaled, tiles);
    keepHiddenOffShown(hidden, tiles);
    return tiles;
}

}  // namespace vormelo
