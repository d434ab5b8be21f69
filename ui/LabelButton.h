#pragma once

#include <QAbstractButton>

class QHBoxLayout;

namespace vormelo::ui {

// A button without a frame whose label is a row of ordinary widgets (texts, icons): the whole
// area of the row is clickable, and the children never take the clicks themselves.
class LabelButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit LabelButton(int spacing, QWidget* parent = nullptr);

    // Appends `widget` to the label row.
    void addToLabel(QWidget* widget);
    void addStretchToLabel();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* row_;
};

}  // namespace vormelo::ui
