#pragma once

#include <vector>

#include "ui/SidewaysScrollArea.h"

namespace vormelo::ui {

// The board's row of project columns in a sideways scroll area. The columns are laid out by the
// width rule of ColumnWidth.h, recomputed whenever the region changes size, and are as tall as
// the region's visible area. The wheel scrolls the row sideways, Shift with the wheel too over a
// column's list of windows.
class ColumnRegion : public SidewaysScrollArea {
    Q_OBJECT

public:
    static constexpr int minimumRegionHeight = 220;

    explicit ColumnRegion(QWidget* parent = nullptr);

    // Shows `columns` in order: columns shown already stay (in their new places), new ones are
    // taken over, and those no longer listed are retired.
    void setColumns(std::vector<QWidget*> columns);
    const std::vector<QWidget*>& columns() const { return columns_; }
    // Scrolls the row so that `column` is in view.
    void scrollToColumn(QWidget* column);
    // The width each column gets at the region's current width.
    double currentColumnWidth() const;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeColumns();

    QWidget* row_;
    std::vector<QWidget*> columns_;
};

}  // namespace vormelo::ui
