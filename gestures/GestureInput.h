#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/Result.h"
#include "gestures/SwipeScroll.h"

namespace vormelo {

// What a tap hands to its callback.
struct TapEvent {
    enum class Type {
        scroll,               // `scroll` holds the event
        disabledByTimeout,    // the system stopped the tap: a half-seen gesture is lost
        disabledByUserInput,  // the same, for another reason
        other,
    };
    Type type = Type::other;
    SwipeScroll scroll;
};

// Called for every event a tap sees, with the key the tap was created with; true swallows the
// event (keeps it from other windows). Runs on the main thread and must stay short.
using TapCallback = bool (*)(std::uint64_t key, const TapEvent& event);

// One installed system-wide watch on scroll events. Used on the main thread.
class ScrollTap {
public:
    virtual ~ScrollTap() = default;

    // Hooks the tap's events into the main event loop; false when that failed.
    virtual bool attach() = 0;
    virtual void setEnabled(bool enabled) = 0;
    // False when the system stopped delivering (or never started).
    virtual bool isEnabled() const = 0;
    // False when no device that makes two-finger swipes is present: the tap listens, but for
    // nothing until one appears.
    virtual bool hasTouchpad() const = 0;
    // Unhooks and releases everything; the tap delivers nothing afterwards.
    virtual void invalidate() = 0;

    // Called on the main thread when input devices come or go.
    std::function<void()> onDevicesChanged;
};

enum class TapFailure {
    tap,     // the tap could not be created
    source,  // it could not be hooked into the event loop
};

// Where taps come from: the X server in production, a fake in tests.
class GestureInput {
public:
    virtual ~GestureInput() = default;
    // Whether this program may watch input at all.
    virtual bool isTrusted() = 0;
    // A new tap, not yet attached, calling `callback` with `key`.
    virtual Result<std::shared_ptr<ScrollTap>, TapFailure> createTap(TapCallback callback,
                                                                     std::uint64_t key) = 0;
};

// Tells when the system is about to sleep and when it woke up.
class SleepWatcher {
public:
    using WatchID = std::uint64_t;
    virtual ~SleepWatcher() = default;
    // `handler(true)` before sleep, `handler(false)` after waking; on the main thread.
    virtual WatchID watch(std::function<void(bool goingToSleep)> handler) = 0;
    virtual void unwatch(WatchID id) = 0;
};

}  // namespace vormelo
