#pragma once

#include <map>
#include <memory>
#include <vector>

#include "gestures/GestureInput.h"

namespace vormelo {

// A tap whose events a test sends by hand, through the same callback a real tap calls.
class FakeScrollTap : public ScrollTap {
public:
    FakeScrollTap(TapCallback callback, std::uint64_t key, const bool& touchpad,
                  const bool& refuseEnable)
        : callback_(callback), key_(key), touchpad_(touchpad), refuseEnable_(refuseEnable) {}

    bool attach() override {
        attached = true;
        return true;
    }
    void setEnabled(bool on) override { enabled_ = on && !refuseEnable_; }
    bool isEnabled() const override { return enabled_ && !invalidated; }
    bool hasTouchpad() const override { return touchpad_; }
    void invalidate() override { invalidated = true; }

    // What the callback answers: true when the event is swallowed. Invalidated taps deliver
    // nothing.
    bool send(const TapEvent& event) { return !invalidated && callback_(key_, event); }
    bool scroll(const SwipeScroll& event) { return send({TapEvent::Type::scroll, event}); }
    // The system stops the tap and tells the callback, which turns it on again.
    void stopBySystem() {
        enabled_ = false;
        send({TapEvent::Type::disabledByTimeout, {}});
    }
    // The system stops the tap without telling anyone.
    void stopSilently() { enabled_ = false; }

    std::uint64_t key() const { return key_; }
    bool attached = false;
    bool invalidated = false;

private:
    TapCallback callback_;
    std::uint64_t key_;
    bool enabled_ = false;
    const bool& touchpad_;
    const bool& refuseEnable_;
};

// Hands out FakeScrollTaps; switches make trust, creation and attaching fail.
class FakeGestureInput : public GestureInput {
public:
    bool trusted = true;
    bool failTap = false;
    bool failSource = false;
    bool touchpad = true;
    bool refuseEnable = false;  // taps stay disabled ("paused by the system")

    bool isTrusted() override { return trusted; }
    Result<std::shared_ptr<ScrollTap>, TapFailure> createTap(TapCallback callback,
                                                             std::uint64_t key) override;

    // Every tap created, oldest first.
    std::vector<std::shared_ptr<FakeScrollTap>> taps;
    // The newest tap that is not invalidated, or null.
    FakeScrollTap* live() const;
    int liveCount() const;
    // Devices came or went: the live tap says so.
    void devicesChanged();
};

// Sleep and wake by hand.
class FakeSleepWatcher : public SleepWatcher {
public:
    WatchID watch(std::function<void(bool)> handler) override {
        handlers_.emplace(++next_, std::move(handler));
        return next_;
    }
    void unwatch(WatchID id) override { handlers_.erase(id); }
    void sleep() { notify(true); }
    void wake() { notify(false); }
    std::size_t watchers() const { return handlers_.size(); }

private:
    void notify(bool goingToSleep) {
        const auto handlers = handlers_;
        for (const auto& [id, handler] : handlers) {
            handler(goingToSleep);
        }
    }
    std::map<WatchID, std::function<void(bool)>> handlers_;
    WatchID next_ = 0;
};

}  // namespace vormelo
