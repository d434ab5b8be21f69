/*
 * Measures and paints wrapped plain text with one routine, layOut, so the height promised to the
 * layout and the lines drawn break at the same places. The size hints and heightForWidth call it
 * without a painter, paintEvent with one. Nothing is cached: each call lays the text out again
 * from the current text, font and direction.
 */
#include "ui/WrappingText.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace vormelo::ui {

namespace {
// What the text asks for when nothing constrains it; it takes less when the layout has less.
constexpr int preferredWidth = 320;
}  // namespace

WrappingText::WrappingText(QString text, QWidget* parent)
    : QWidget(parent), text_(std::move(text)) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text_);
}

void WrappingText::setText(QString text) {
    if (text == text_)
        return;
    text_ = std::move(text);
    setAccessibleName(text_);
    // The height depends on the text, so the parent layout has to ask again; update() is still
    // needed for a new text that leaves the size unchanged.
    updateGeometry();
    update();
}

QTextOption WrappingText::option() const {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    // Leading means left in a left-to-right widget and right in a right-to-left one.
    option.setAlignment(Qt::AlignLeading);
    return option;
}

qreal WrappingText::layOut(qreal width, QPainter* painter) const {
    const QFontMetricsF metrics(font());
    qreal y = 0;
    // Empty parts are kept, so "a\n\nb" is three paragraphs and its blank line takes up height.
    const auto paragraphs = text_.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option());
        layout.beginLayout();
        bool anyLine = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width comes first: it decides which characters the line holds, and so its
            // height.
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
            anyLine = true;
        }
        layout.endLayout();
        if (!anyLine)
            y += metrics.height();
        // The lines already carry their y from the top of the widget, hence the origin as offset.
        if (painter)
            layout.draw(painter, QPointF(0, 0));
    }
    return y;
}

int WrappingText::heightForWidth(int width) const {
    // Rounded up so that the last line is not cut: 40.2 becomes 41.
    return static_cast<int>(std::ceil(layOut(qMax(1, width), nullptr)));
}

QSize WrappingText::sizeHint() const {
    return {preferredWidth, heightForWidth(preferredWidth)};
}

QSize WrappingText::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 4, metrics.height()};
}

void WrappingText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    layOut(width(), &painter);
}

}  // namespace vormelo::ui
