#pragma once

#include <functional>

#include "notch/TimingFunction.h"

namespace vormelo {

// One animation group of a panel: over `duration` seconds, `apply` receives the eased fraction
// (0 to 1) of the change; `completion` runs on the main thread when the group has ended.
struct PanelAnimation {
    double duration = 0;
    TimingFunction timing = TimingFunction::linear();
    std::function<void(double fraction)> apply;
    std::function<void()> completion;
};

// Runs a panel's animation groups. A new group takes over the values from the group before it,
// which stops moving them but still completes at its own end (so its completion must check that
// nothing newer happened).
class PanelAnimator {
public:
    virtual ~PanelAnimator() = default;
    virtual void run(PanelAnimation animation) = 0;
    // The values were set directly: the running group stops moving them; it still completes.
    virtual void halt() = 0;
};

}  // namespace vormelo
