#pragma once

#include <QWidget>
#include <vector>

#include "core/ManagedWindow.h"

namespace vormelo {

// A miniature of where a project's windows are: the first eight windows with a size, scaled to
// fit, each a dark tile with its application's icon and name and its title; the "macwindow"
// symbol when none has a size. Decoration only: the mouse passes through it, and accessibility
// reads it as one element, "N window positions" (all windows given, drawn or not).
class WindowPreview : public QWidget {
    Q_OBJECT

public:
    explicit WindowPreview(std::vector<ManagedWindow> windows, QWidget* parent = nullptr);

    // Shows `windows` in place of the windows it was given.
    void setWindows(const std::vector<ManagedWindow>& windows);

    // The tiles at the current size, in the order of drawnWindows().
    std::vector<QRectF> tiles() const;
    const std::vector<ManagedWindow>& drawnWindows() const { return drawn_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintTile(QPainter& painter, const QRectF& tile, const ManagedWindow& window) const;

    std::vector<ManagedWindow> drawn_;
};

// "N window positions".
QString windowPositionsLabel(std::size_t count);

}  // namespace vormelo
