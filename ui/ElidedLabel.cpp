/*
 * Draws the label's text itself, cut with an ellipsis to the current width, while text() keeps the
 * whole string.
 */
#include "ui/ElidedLabel.h"

#include <QPainter>
#include <QTextOption>
#include <algorithm>

namespace vormelo {

namespace {

// A natural width is never asked for beyond this: the layout gives the label its width.
constexpr int widestHint = 480;

}  // namespace

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setText(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

Qt::LayoutDirection ElidedLabel::textDirection() const {
    return text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    // Only the first 480 characters are measured, which bounds the work for a huge title; the
    // width is then capped at 480 pixels too.
    const int width = std::min(metrics.horizontalAdvance(text().left(widestHint)), widestHint);
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(),
            metrics.height() + margins.top() + margins.bottom()};
}

// No width is claimed for the text, so a layout may squeeze the label below its natural width and
// shownText() elides the rest.
QSize ElidedLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    // AlignAbsolute keeps the left edge: without it Qt mirrors AlignLeft when the text direction
    // is right to left.
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    option.setTextDirection(textDirection());
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(QRectF(contentsRect()), shownText(), option);
}

}  // namespace vormelo
