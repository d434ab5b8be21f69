#pragma once

#include <QWidget>
#include <functional>

#include "core/Geometry.h"

namespace vormelo {

// The handle in the gap between the main window and the stack: a thin pill that resizes the
// two when dragged left or right. It reports the pointer in framework coordinates (y up).
// Assistive technologies see a slider named "Resize main and stack. Drag left or right.".
class SeamHandle : public QWidget {
    Q_OBJECT

public:
    static inline const QString accessibleLabel =
        QStringLiteral("Resize main and stack. Drag left or right.");

    explicit SeamHandle(QWidget* parent = nullptr);
    ~SeamHandle() override;

    std::function<void()> onBegin;
    std::function<void(Point)> onChange;  // on every drag, and once more at the release
    std::function<void()> onEnd;          // at the release, after the last onChange

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Point pointer(const QMouseEvent* event) const;
    bool pressed_ = false;
};

// A top-level seam panel with `frame` (framework coordinates; `primaryTop` is the maximum y of
// the primary display): never focused, not managed by the window manager, on top; its content
// is a SeamHandle, returned through `handle`.
QWidget* makeSeamPanel(const Rect& frame, double primaryTop, bool compositing, SeamHandle*& handle);

}  // namespace vormelo
