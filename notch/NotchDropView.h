#pragma once

#include <QRectF>
#include <QWidget>
#include <vector>

namespace vormelo {

class NotchHover;
class WindowManager;

// The content of the drag-to-project panel: "Move “title” to a project" above one tile per
// project (its symbol and name) in the state's order, the hovered tile lit. It paints from the
// window manager's state and the hover on every change; it takes no input (the panel lets the
// pointer through).
class NotchDropView : public QWidget {
    Q_OBJECT

public:
    NotchDropView(WindowManager& manager, NotchHover& hover, QWidget* parent = nullptr);

    // The heading as shown, and the tiles' rectangles in the view, for tests.
    QString heading() const;
    std::vector<QRectF> tileRects() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WindowManager& manager_;
    NotchHover& hover_;
};

}  // namespace vormelo
