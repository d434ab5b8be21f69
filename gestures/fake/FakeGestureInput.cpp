/*
 * Creates the taps that tests drive by hand and keeps a reference to each, so a test can still
 * inspect one that its user has dropped.
 */
#include "gestures/fake/FakeGestureInput.h"

namespace vormelo {

namespace {
// A tap whose hook into the event loop fails.
class UnattachableTap : public FakeScrollTap {
public:
    using FakeScrollTap::FakeScrollTap;
    bool attach() override { return false; }
};
}  // namespace

Result<std::shared_ptr<ScrollTap>, TapFailure> FakeGestureInput::createTap(TapCallback callback,
                                                                           std::uint64_t key) {
    if (failTap) {
        return Failure{TapFailure::tap};
    }
    // Both flags go in by reference: changing touchpad later shows in existing taps, and
    // refuseEnable counts at their next setEnabled. failSource is settled here, at creation.
    std::shared_ptr<FakeScrollTap> tap =
        failSource ? std::make_shared<UnattachableTap>(callback, key, touchpad, refuseEnable)
                   : std::make_shared<FakeScrollTap>(callback, key, touchpad, refuseEnable);
    // Recorded before attach is tried, so a tap that fails to attach counts as live until it is
    // invalidated.
    taps.push_back(tap);
    return std::shared_ptr<ScrollTap>(tap);
}

FakeScrollTap* FakeGestureInput::live() const {
    for (auto it = taps.rbegin(); it != taps.rend(); ++it) {
        if (!(*it)->invalidated) {
            return it->get();
        }
    }
    return nullptr;
}

int FakeGestureInput::liveCount() const {
    int count = 0;
    for (const auto& tap : taps) {
        count += tap->invalidated ? 0 : 1;
    }
    return count;
}

void FakeGestureInput::devicesChanged() {
    if (FakeScrollTap* tap = live(); tap && tap->onDevicesChanged) {
        tap->onDevicesChanged();
    }
}

}  // namespace vormelo
