#include "ui/PlainButton.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>

#include "ui/UiColours.h"

namespace vormelo {

PlainButton::PlainButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    // Room for the focus ring around the label, so that it never crosses an icon or a text.
    setContentsMargins(focusRingRoom, focusRingRoom / 2, focusRingRoom, focusRingRoom / 2);
}

void PlainButton::setSelected(bool selected) {
    setCheckable(selected);
    setChecked(selected);
}

QSize PlainButton::sizeHint() const {
    // total…: the label's layout plus this button's own margins.
    return layout() != nullptr ? layout()->totalSizeHint() : QSize();
}

QSize PlainButton::minimumSizeHint() const {
    return layout() != nullptr ? layout()->totalMinimumSize() : QSize();
}

bool PlainButton::event(QEvent* event) {
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave ||
        event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update();
    // A child is polished once it is fully built and about to be shown.
    if (event->type() == QEvent::ChildPolished) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return QAbstractButton::event(event);
}

void PlainButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::white(isDown() ? 0.08 : 0.04));
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    // Only Tab gives the focus (see the focus policy): the ring shows where the keyboard is.
    if (hasFocus()) {
        painter.setPen(QPen(ui::accent(), focusRingWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = focusRingWidth / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 5, 5);
    }
}

}  // namespace vormelo
