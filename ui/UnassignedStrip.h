#pragma once

#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;

namespace vormelo {
class PlainButton;
}

namespace vormelo::ui {

// The board's strip of windows that belong to no project: a chevron that expands or collapses
// it, the button that selects "Unassigned" with the count, and one row per window in a sideways
// scroll area (the wheel moves it sideways). It keeps no state: the board hands it the values and
// the rows on every rebuild.
class UnassignedStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowWidth = 260;
    static constexpr int rowSpacing = 8;
    static constexpr int rowsTopPadding = 5;
    static constexpr int rowsHeight = 51;

    struct Content {
        std::size_t windowCount = 0;
        bool expanded = true;
        bool unassignedSelected = false;
        // The rows, one per unassigned window, in order (only while expanded).
        std::vector<QWidget*> rows;
    };

    // `toggle` flips the expanded state; `select` switches to "Unassigned".
    UnassignedStrip(std::function<void()> toggle, std::function<void()> select,
                    QWidget* parent = nullptr);

    // Shows `content`; the scroll position is kept. Rows shown already stay (in their new places),
    // new ones are taken over, and those no longer listed are retired unless another widget has
    // taken them meanwhile.
    void setContent(Content content);

    QToolButton* chevron() const { return chevron_; }
    vormelo::PlainButton* switchButton() const { return switch_; }
    QScrollArea* rowsArea() const { return rowsArea_; }
    const std::vector<QWidget*>& rows() const { return rows_; }

private:
    void placeRows();

    QToolButton* chevron_;
    vormelo::PlainButton* switch_;
    QLabel* count_;
    QLabel* checkmark_;
    QScrollArea* rowsArea_;
    QWidget* rowsHolder_;
    std::vector<QWidget*> rows_;
};

}  // namespace vormelo::ui
