/*
 * Feeds elapsed seconds to the animation track from a 16 ms timer, which stops once the track is
 * idle.
 */
#include "notch/QtPanelAnimator.h"

#include <utility>

namespace vormelo {

QtPanelAnimator::QtPanelAnimator() {
    clock_.start();
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(16);
    QObject::connect(&ticker_, &QTimer::timeout, [this] { frame(); });
}

void QtPanelAnimator::run(PanelAnimation animation) {
    track_.start(std::move(animation), now());
    // Restarting a ticker that already runs would postpone its next frame.
    if (!ticker_.isActive())
        ticker_.start();
}

void QtPanelAnimator::frame() {
    track_.advance(now());
    if (track_.idle())
        ticker_.stop();
}

}  // namespace vormelo
