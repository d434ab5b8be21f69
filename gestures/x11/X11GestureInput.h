#pragma once

// Alt-swipes on X11: XInput 2 smooth scrolling from touchpads.
//
// The tap selects XI_RawMotion (and hierarchy and device changes) on the root window of a
// connection of its own, watched by a QSocketNotifier on the main thread. Raw events reach every
// client that selects them, whatever window is under the pointer, so the tap sees all scrolling.
// Scroll valuators (XI 2.1 scroll classes) of slave pointers give the deltas; a device counts as
// a touchpad when its driver publishes touchpad-only properties (libinput's tapping switch,
// synaptics' edges) or its name says so, and only touchpads make precise events: anything else
// that scrolls (a wheel) is handed on as not precise, which resets the recogniser. Natural
// scrolling is read from the driver's properties when the devices are listed: at the start and
// whenever a device or one of its properties changes. Gesture phases are
// derived from the stream (ScrollPhaseTracker): began after a quiet time, ended after
// ScrollPhaseTracker::defaultQuietTime without events, cancelled when the device goes. X drivers
// send no momentum phase. Modifiers come from the core pointer state at each touchpad event.
//
// What can be swallowed: raw events cannot be intercepted, so when the recogniser claims a
// gesture the tap grabs the touchpad's slave device (XIGrabDevice, owner events off). An active
// grab on a slave device floats it off its master for the grab's duration, so the rest of the
// gesture reaches no other window (neither as smooth scrolling nor as emulated wheel buttons 4-7),
// and the pointer does not move while it lasts. The grab ends when the gesture ends, the device
// goes, or the tap is disabled; a captured gesture always ends, at the latest one quiet time after
// its last event.
// What cannot: the events before the grab took effect (the gesture's first events, up to and
// including the one that decided its direction) have already reached the window under the
// pointer; and when another client holds a grab on the device (a screen locker, a drag in
// progress) the grab is refused, the gesture's events pass through, and the swipe still fires.

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "access/x11/X11WindowEventsSupport.h"
#include "gestures/GestureInput.h"
#include "gestures/x11/ScrollPhaseTracker.h"
#include "gestures/x11/X11ScrollDecoding.h"

struct xcb_input_raw_button_press_event_t;
struct xcb_ge_generic_event_t;

namespace vormelo {

class X11ScrollTap : public QObject, public ScrollTap {
    Q_OBJECT

public:
    // Nothing (a failure) when the display cannot be reached or lacks XInput 2.2.
    static Result<std::shared_ptr<X11ScrollTap>, TapFailure> create(const std::string& display,
                                                                    TapCallback callback,
                                                                    std::uint64_t key);
    ~X11ScrollTap() override;

    bool attach() override;
    void setEnabled(bool enabled) override;
    bool isEnabled() const override;
    bool hasTouchpad() const override;
    void invalidate() override;

    // The slave pointers with scroll valuators, as last listed.
    const std::vector<x11::ScrollDevice>& devices() const { return devices_; }
    // The device whose gesture is being swallowed, if any.
    std::optional<std::uint16_t> grabbedDevice() const { return grabbed_; }

    // Handles one XInput event as if it had come from the server. The socket notifier calls it
    // for every event; tests hand it events of devices a virtual server cannot have.
    void dispatch(const xcb_ge_generic_event_t* event);
    // Adds or replaces a device's description until the next hierarchy or device change lists
    // the devices again.
    void describeDevice(x11::ScrollDevice device);

private:
    X11ScrollTap(x11::XcbConnection connection, std::uint8_t inputOpcode, TapCallback callback,
                 std::uint64_t key);

    void readEvents();
    void rawMotion(const xcb_input_raw_button_press_event_t* event);
    void refreshDevices();
    // Delivers the end of every gesture whose quiet time is over (or all, when `cancelled`).
    void endGestures(bool all, bool cancelled);
    void send(x11::ScrollDevice& device, const SwipeScroll& scroll);
    void grab(std::uint16_t device);
    void ungrab();
    std::uint16_t modifiers();
    x11::ScrollDevice* device(std::uint16_t id);

    x11::XcbConnection connection_;
    std::uint8_t inputOpcode_;
    TapCallback callback_;
    std::uint64_t key_;
    bool enabled_ = false;
    bool attached_ = false;
    bool invalidated_ = false;
    QSocketNotifier* notifier_ = nullptr;
    QTimer quietTimer_;
    std::vector<x11::ScrollDevice> devices_;
    struct Stream {
        ScrollPhaseTracker phases;
        std::chrono::steady_clock::time_point lastArrival;
    };
    std::map<std::uint16_t, Stream> streams_;
    std::optional<std::uint16_t> grabbed_;
};

// Taps on the X display named at construction (empty: $DISPLAY).
class X11GestureInput : public GestureInput {
public:
    explicit X11GestureInput(std::string display = {}) : display_(std::move(display)) {}
    // Any client of the display may watch input: there is no permission to wait for.
    bool isTrusted() override { return true; }
    Result<std::shared_ptr<ScrollTap>, TapFailure> createTap(TapCallback callback,
                                                             std::uint64_t key) override;

private:
    std::string display_;
};

}  // namespace vormelo
