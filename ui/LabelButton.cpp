/*
 * Builds a clickable row out of ordinary child widgets and paints only a faint tint behind them.
 */
#include "ui/LabelButton.h"

#include <QHBoxLayout>
#include <QPainter>

#include "ui/UiColours.h"

namespace vormelo::ui {

LabelButton::LabelButton(int spacing, QWidget* parent)
    : QAbstractButton(parent), row_(new QHBoxLayout(this)) {
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(spacing);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button but a click does not give it the focus, so no focus tint stays behind
    // after a click.
    setFocusPolicy(Qt::TabFocus);
}

void LabelButton::addToLabel(QWidget* widget) {
    // The mouse event goes to the button beneath the child, so a press on a text or icon counts as
    // a press here.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    row_->addWidget(widget);
}

void LabelButton::addStretchToLabel() {
    row_->addStretch(1);
}

QSize LabelButton::sizeHint() const {
    return row_->sizeHint();
}

QSize LabelButton::minimumSizeHint() const {
    return row_->minimumSize();
}

void LabelButton::paintEvent(QPaintEvent*) {
    // The label draws itself; the button only shows that it is pressed or has the focus.
    if (!isDown() && !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(isDown() ? 0.10 : 0.05));
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
}

}  // namespace vormelo::ui
