#pragma once

#include <QScrollArea>

class QWheelEvent;

namespace vormelo::ui {

// A scroll area that only scrolls sideways, as a mouse wheel is expected to move it: the vertical
// wheel, with or without Shift, moves it left and right, and so does Shift with the wheel over
// the scrolling lists inside it. Where it cannot move (nothing to scroll, or at its end) the
// wheel goes on to the area around it.
class SidewaysScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit SidewaysScrollArea(QWidget* parent = nullptr);

    // Shift with the wheel over `inner` (a list of this area's content that scrolls up and down)
    // scrolls this area sideways instead.
    void passShiftWheelFrom(QAbstractScrollArea& inner);

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the wheel moved the row.
    bool scrollSideways(const QWheelEvent& event);
};

}  // namespace vormelo::ui
