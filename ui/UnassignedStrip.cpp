/*
 * Shows a header with a chevron and a switch above a list of row widgets that scrolls sideways.
 * The constructor builds the fixed parts once and hands clicks to two callbacks, so a click
 * changes nothing here by itself. What is expanded, selected, counted and listed arrives through
 * setContent, which swaps the rows and then has placeRows position them by hand.
 */
#include "ui/UnassignedStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <unordered_set>

#include "ui/BoardStyle.h"
#include "ui/OverlayScrollBars.h"
#include "ui/PlainButton.h"
#include "ui/RetireWidget.h"
#include "ui/SidewaysScrollArea.h"
#include "ui/SymbolIcon.h"
#include "ui/UiColours.h"

namespace vormelo::ui {

UnassignedStrip::UnassignedStrip(std::function<void()> toggle, std::function<void()> select,
                                 QWidget* parent)
    : QWidget(parent),
      chevron_(new QToolButton(this)),
      switch_(new PlainButton(this)),
      count_(textLabel({}, captionFont(), secondaryText())),
      checkmark_(symbolLabel("checkmark.circle.fill", 12, secondaryText())),
      rowsArea_(new SidewaysScrollArea(this)),
      rowsHolder_(new QWidget) {
    setObjectName(QStringLiteral("unassignedStrip"));
    setFont(captionFont());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    // The chevron's whole 20 x 20 frame takes the click.
    chevron_->setObjectName(QStringLiteral("unassignedChevron"));
    chevron_->setAutoRaise(true);
    chevron_->setFixedSize(20, 20);
    chevron_->setIconSize(QSize(12, 12));
    chevron_->setCursor(Qt::PointingHandCursor);
    connect(chevron_, &QToolButton::clicked, this, [toggle = std::move(toggle)] { toggle(); });
    header->addWidget(chevron_);

    switch_->setObjectName(QStringLiteral("unassignedSwitch"));
    switch_->setToolTip(QStringLiteral("Switch to Unassigned (Alt + two-finger swipe up)"));
    count_->setObjectName(QStringLiteral("unassignedCount"));
    checkmark_->setObjectName(QStringLiteral("unassignedCheckmark"));
    // This layout belongs to the switch, so adding the count and the checkmark makes them the
    // switch's children.
    auto* label = new QHBoxLayout(switch_);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(7);
    label->addWidget(count_);
    label->addWidget(checkmark_);
    connect(switch_, &PlainButton::clicked, this, [select = std::move(select)] { select(); });
    header->addWidget(switch_);
    header->addStretch(1);
    column->addLayout(header);

    rowsArea_->setObjectName(QStringLiteral("unassignedRows"));
    // The scroll bar floats below the rows, never over them.
    rowsArea_->setFixedHeight(rowsHeight + overlayScrollBarExtent());
    // The holder keeps the size placeRows gives it. If the area resized it, the holder, which has
    // no layout to ask for more, would shrink to the viewport and leave nothing to scroll.
    rowsArea_->setWidgetResizable(false);
    rowsArea_->viewport()->setAutoFillBackground(false);
    rowsArea_->setWidget(rowsHolder_);
    // setWidget() turns the background on; the board shows through.
    rowsHolder_->setAutoFillBackground(false);
    column->addWidget(rowsArea_);
}

// Rows are matched by pointer: going from A, B to B, C retires A, keeps B in place and adopts C.
// The previous rows are still read here, so a row must stay alive until the call that drops it.
void UnassignedStrip::setContent(Content content) {
    const QString count = QString::number(static_cast<qulonglong>(content.windowCount));
    chevron_->setIcon(
        symbolIcon(content.expanded ? "chevron.down" : "chevron.right", secondaryText()));
    chevron_->setProperty("symbol", content.expanded ? "chevron.down" : "chevron.right");
    chevron_->setAccessibleName(content.expanded ? QStringLiteral("Collapse unassigned window list")
                                                 : QStringLiteral("Expand unassigned window list"));

    count_->setText(QStringLiteral("Unassigned windows · ") + count);
    checkmark_->setVisible(content.unassignedSelected);
    switch_->setAccessibleName(QStringLiteral("Switch to Unassigned, ") + count +
                               QStringLiteral(" windows"));
    // The selected trait.
    switch_->setSelected(content.unassignedSelected);
    switch_->updateGeometry();

    const std::unordered_set<QWidget*> listed(content.rows.begin(), content.rows.end());
    for (QWidget* old : rows_) {
        // A dropped row that has since moved to another parent is left to that parent.
        if (!listed.contains(old) && old->parentWidget() == rowsHolder_)
            retireWidget(old);
    }
    rows_ = std::move(content.rows);
    for (QWidget* row : rows_) {
        if (row->parentWidget() != rowsHolder_)
            row->setParent(rowsHolder_);
        // setParent() hides a widget, so an adopted row has to be shown again.
        row->show();
    }
    rowsArea_->setVisible(content.expanded);
    placeRows();
}

// Three rows start at 0, rowWidth + rowSpacing and twice that; the holder ends up three widths and
// two gaps wide, without the last gap. No rows give width 0 instead of a negative one. The lower
// bound of 1 covers a row whose size hint is invalid (-1).
void UnassignedStrip::placeRows() {
    const int height = rowsHeight - rowsTopPadding;
    int x = 0;
    for (QWidget* row : rows_) {
        row->setGeometry(x, rowsTopPadding, rowWidth,
                         qMin(height, qMax(row->sizeHint().height(), 1)));
        x += rowWidth + rowSpacing;
    }
    rowsHolder_->resize(rows_.empty() ? 0 : x - rowSpacing, rowsHeight);
}

}  // namespace vormelo::ui
