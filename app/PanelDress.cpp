/*
 * Shapes the board's panel in one of two ways: a translucent background when there is compositing,
 * otherwise a window mask cut to a rounded rectangle, which an event filter cuts anew on each
 * resize.
 */
#include "app/PanelDress.h"

#include <QEvent>
#include <QPainterPath>
#include <QWidget>

namespace vormelo {

namespace {

// Keeps the mask of the widget it watches rounded at every size.
class RoundedMaskKeeper : public QObject {
public:
    explicit RoundedMaskKeeper(QWidget& panel) : QObject(&panel) { panel.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            auto* widget = static_cast<QWidget*>(watched);
            widget->setMask(roundedMask(widget->size(), boardCornerRadius));
        }
        return false;
    }
};

}  // namespace

QRegion roundedMask(QSize size, int radius) {
    if (size.isEmpty())
        return {};
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

void dressBoardPanel(QWidget& panel, bool compositing) {
    if (compositing) {
        panel.setAttribute(Qt::WA_TranslucentBackground);
        return;
    }
    // The first mask is set by hand because the keeper acts only on later resize events.
    panel.setMask(roundedMask(panel.size(), boardCornerRadius));
    // The panel owns the keeper as its parent and deletes it.
    new RoundedMaskKeeper(panel);
}

}  // namespace vormelo
