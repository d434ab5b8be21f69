#pragma once

#include <QAbstractButton>

namespace vormelo {

// A borderless button whose label is a layout of child widgets (icons, texts): the children let
// the mouse through, so a click anywhere on the label presses it. It draws only a faint
// highlight while the pointer is over it or it is pressed. When `selected` it reports itself
// checked (the selected trait) without a click ever changing that: the view that built it
// decides.
class PlainButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PlainButton(QWidget* parent = nullptr);

    void setSelected(bool selected);

    // The ring drawn inside the edge while the button has the keyboard focus.
    static constexpr int focusRingWidth = 2;
    // The space between the button's edge and its label, horizontally (half of it vertically).
    static constexpr int focusRingRoom = 4;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}
    bool event(QEvent* event) override;
};

}  // namespace vormelo
