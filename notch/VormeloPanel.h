#pragma once

#include <QPoint>
#include <optional>

#include "notch/NotchSlidingPanel.h"

namespace vormelo {

// The board's panel: a sliding panel that can become the key window, so its text fields and
// buttons take the keyboard. It has no frame of its own, so it carries its handles itself: it
// is moved by its background and resized by its edges, within its minimum and maximum sizes.
class VormeloPanel : public NotchSlidingPanel {
    Q_OBJECT

public:
    // How wide the resizing band along the edges is, inside the content's padding.
    static constexpr int gripWidth = 6;

    explicit VormeloPanel(PanelEnvironment environment = {});
    bool canBecomeKey() const override { return true; }

protected:
    // Presses and moves that no control of the content took.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Where a press on the background was, until it becomes a move or ends.
    std::optional<QPoint> movePress_;
};

}  // namespace vormelo
