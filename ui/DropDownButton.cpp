#include "ui/DropDownButton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

#include "ui/SymbolIcon.h"
#include "ui/UiColours.h"

namespace vormelo::ui {

namespace {

constexpr int arrowSize = 10;
constexpr int arrowGap = 4;
constexpr int trailingMargin = 3;

}  // namespace

DropDownButton::DropDownButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
}

QRect DropDownButton::arrowRect() const {
    return {width() - trailingMargin - arrowSize, (height() - arrowSize) / 2, arrowSize, arrowSize};
}

QSize DropDownButton::sizeHint() const {
    const QSize label = QToolButton::sizeHint();
    return {label.width() + arrowGap + arrowSize + trailingMargin, label.height()};
}

void DropDownButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style's own arrow is left out: it would sit in the lower corner.
    option.features &= ~(QStyleOptionToolButton::HasMenu | QStyleOptionToolButton::MenuButtonPopup);

    // The panel (hover, press, focus) over the whole button, arrow included...
    QStyleOptionToolButton panel = option;
    panel.text.clear();
    panel.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, panel);

    // ...the icon and text left of the arrow...
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    QStyleOptionToolButton label = option;
    label.rect =
        rect().adjusted(frame, frame, -(frame + arrowGap + arrowSize + trailingMargin), -frame);
    painter.drawControl(QStyle::CE_ToolButtonLabel, label);

    // ...and the arrow beside them, centred on the text.
    const QColor colour = isEnabled() ? primaryText() : white(0.3);
    painter.drawPixmap(arrowRect(),
                       symbolPixmap("chevron.down", arrowSize, colour, devicePixelRatioF()));
}

}  // namespace vormelo::ui
