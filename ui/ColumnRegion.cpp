#include "ui/ColumnRegion.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <cmath>
#include <unordered_set>

#include "ui/ColumnWidth.h"
#include "ui/RetireWidget.h"

namespace vormelo::ui {

ColumnRegion::ColumnRegion(QWidget* parent) : SidewaysScrollArea(parent), row_(new QWidget) {
    setObjectName(QStringLiteral("columnRegion"));
    setWidgetResizable(false);
    setMinimumHeight(minimumRegionHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    viewport()->setAutoFillBackground(false);
    row_->setObjectName(QStringLiteral("columnRow"));
    setWidget(row_);
    // setWidget() turns the background on; the board shows through.
    row_->setAutoFillBackground(false);
}

void ColumnRegion::setColumns(std::vector<QWidget*> columns) {
    const std::unordered_set<QWidget*> listed(columns.begin(), columns.end());
    for (QWidget* old : columns_) {
        if (!listed.contains(old))
            retireWidget(old);
    }
    columns_ = std::move(columns);
    for (QWidget* column : columns_) {
        if (column->parentWidget() != row_)
            column->setParent(row_);
        column->show();
        // Also for a kept column: its list of windows may be new. Installing again is harmless.
        for (auto* list : column->findChildren<QAbstractScrollArea*>())
            passShiftWheelFrom(*list);
    }
    placeColumns();
}

void ColumnRegion::scrollToColumn(QWidget* column) {
    ensureWidgetVisible(column, 0, 0);
}

double ColumnRegion::currentColumnWidth() const {
    return columnWidth(viewport()->width(), columns_.size());
}

QSize ColumnRegion::minimumSizeHint() const {
    const QSize hint = SidewaysScrollArea::minimumSizeHint();
    return {hint.width(), qMax(hint.height(), minimumRegionHeight)};
}

void ColumnRegion::resizeEvent(QResizeEvent* event) {
    SidewaysScrollArea::resizeEvent(event);
    placeColumns();
}

void ColumnRegion::placeColumns() {
    const double width = currentColumnWidth();
    const int height = viewport()->height();
    // Edges are rounded from exact positions, so that up to three columns fill the width with no
    // pixel left over.
    double x = 0;
    for (QWidget* column : columns_) {
        const int left = static_cast<int>(std::lround(x));
        const int right = static_cast<int>(std::lround(x + width));
        column->setGeometry(left, 0, right - left, height);
        x += width + columnSpacing;
    }
    const double used = columns_.empty() ? 0 : x - columnSpacing;
    row_->resize(static_cast<int>(std::lround(used)), height);
}

}  // namespace vormelo::ui
