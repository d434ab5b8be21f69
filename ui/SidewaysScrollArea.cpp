#include "ui/SidewaysScrollArea.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include "ui/OverlayScrollBars.h"

namespace vormelo::ui {

SidewaysScrollArea::SidewaysScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    useOverlayScrollBars(*this);
}

void SidewaysScrollArea::passShiftWheelFrom(QAbstractScrollArea& inner) {
    inner.viewport()->installEventFilter(this);
}

void SidewaysScrollArea::wheelEvent(QWheelEvent* event) {
    event->setAccepted(scrollSideways(*event));
}

bool SidewaysScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ShiftModifier) {
            // Taken even at the row's end: the list would page up and down with it.
            scrollSideways(*wheel);
            wheel->accept();
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

bool SidewaysScrollArea::scrollSideways(const QWheelEvent& event) {
    QScrollBar* bar = horizontalScrollBar();
    if (bar->maximum() <= bar->minimum())
        return false;
    // The bar scrolls by whichever axis the wheel turned most, in lines; modifiers would make it
    // jump by pages.
    QWheelEvent plain(event.position(), event.globalPosition(), event.pixelDelta(),
                      event.angleDelta(), event.buttons(), Qt::NoModifier, event.phase(),
                      event.inverted(), event.source());
    const int before = bar->value();
    QCoreApplication::sendEvent(bar, &plain);
    return bar->value() != before;
}

}  // namespace vormelo::ui
