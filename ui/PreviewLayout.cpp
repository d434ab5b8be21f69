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

    std::vector<QRectF> tiles;
    tiles.reserve(frames.size());
    for (const auto& frame : frames) {
        const double width = std::max(scale * frame.width, minimumTileWidth);
        const double height = std::max(scale * frame.height, minimumTileHeight);
        const double centreX = left + scale * (frame.midX() - minX);
        const double centreY = top + scale * (frame.midY() - minY);
        tiles.emplace_back(centreX - width / 2, centreY - height / 2, width, height);
    }
    return tiles;
}

}  // namespace vormelo
