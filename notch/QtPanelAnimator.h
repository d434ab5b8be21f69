#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include "notch/AnimationTrack.h"
#include "notch/PanelAnimator.h"

namespace vormelo {

// Runs animation groups on the Qt event loop of the main thread, about 60 frames a second.
class QtPanelAnimator : public PanelAnimator {
public:
    QtPanelAnimator();
    void run(PanelAnimation animation) override;
    void halt() override { track_.halt(); }

private:
    double now() const { return double(clock_.nsecsElapsed()) / 1e9; }
    void frame();

    QElapsedTimer clock_;
    QTimer ticker_;
    AnimationTrack track_;
};

}  // namespace vormelo
