/*
 * Rounds a panel's corners by one of two routes: translucency, which leaves the shape to the
 * panel's own painting, or a window mask that an event filter recomputes at each resize.
 */
#include "notch/PanelShape.h"

#include <QEvent>
#include <QPainterPath>
#include <QWidget>

namespace vormelo {

namespace {

// Keeps the mask of the widget it watches rounded at every size.
class RoundedMaskKeeper : public QObject {
public:
    RoundedMaskKeeper(QWidget& panel, int radius) : QObject(&panel), radius_(radius) {
        panel.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            auto* widget = static_cast<QWidget*>(watched);
            widget->setMask(roundedMask(widget->size(), radius_));
        }
        // False lets the widget go on to handle the resize itself.
        return false;
    }

private:
    int radius_;
};

}  // namespace

QRegion roundedMask(QSize size, int radius) {
    if (size.isEmpty())
        return {};
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

void dressPanel(QWidget& panel, bool compositing, int cornerRadius) {
    if (compositing) {
        panel.setAttribute(Qt::WA_TranslucentBackground);
        return;
    }
    panel.setMask(roundedMask(panel.size(), cornerRadius));
    // The panel owns the keeper as its child and deletes it. The mask set just above covers the
    // current size, for which no resize event need follow.
    new RoundedMaskKeeper(panel, cornerRadius);
}

}  // namespace vormelo
