#pragma once

#include <QToolButton>

namespace vormelo::ui {

// A borderless button that opens its menu, with the menu's arrow beside its text and centred on
// it (a tool button puts the arrow in its lower corner, under the text).
class DropDownButton : public QToolButton {
    Q_OBJECT

public:
    explicit DropDownButton(QWidget* parent = nullptr);

    // Where the arrow is drawn.
    QRect arrowRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vormelo::ui
