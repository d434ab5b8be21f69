/*
 * Turns raw pointer events into mouse events with a position. Raw events carry only the news that
 * something happened: rawEvent() notes a move and lets motionTimer_ decide when to report it,
 * while a left-button change is reported at once. Either way the position is then asked of the
 * server through input_, and the place found sets the length of the next wait. motionPending_
 * links the two paths, so a move reported early by a button is not reported again by the timer.
 */
#include "notch/x11/X11MouseMonitor.h"

#include <xcb/xinput.h>

#include <algorithm>

#include "notch/NotchScreen.h"

namespace vormelo {

Result<std::unique_ptr<X11MouseMonitor>, std::string> X11MouseMonitor::start(
    const std::string& display) {
    // Buttons and motion are opened separately so that rawEvent() can pause motion_ while input_
    // keeps listening.
    auto buttons =
        x11::RawPointerInput::open(display, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                                                XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE);
    if (!buttons)
        return Failure{buttons.error()};
    auto motion = x11::RawPointerInput::open(display, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION);
    if (!motion)
        return Failure{motion.error()};
    return std::unique_ptr<X11MouseMonitor>(
        new X11MouseMonitor(std::move(buttons).value(), std::move(motion).value()));
}

X11MouseMonitor::X11MouseMonitor(std::unique_ptr<x11::RawPointerInput> buttons,
                                 std::unique_ptr<x11::RawPointerInput> motion)
    : input_(std::move(buttons)), motion_(std::move(motion)) {
    motionTimer_.setSingleShot(true);
    motionTimer_.setInterval(shortestInterval);
    motionTimer_.setTimerType(Qt::PreciseTimer);
    connect(&motionTimer_, &QTimer::timeout, this, &X11MouseMonitor::intervalEnded);
    input_->onEvent = [this](x11::RawPointerEvent kind, int button, std::uint32_t) {
        rawEvent(kind, button);
    };
    motion_->onEvent = [this](x11::RawPointerEvent kind, int button, std::uint32_t) {
        rawEvent(kind, button);
    };
}

X11MouseMonitor::~X11MouseMonitor() = default;

void X11MouseMonitor::rawEvent(x11::RawPointerEvent kind, int button) {
    if (kind == x11::RawPointerEvent::motion) {
        motionPending_ = true;
        // The first move starts the wait; later ones find the timer active and only leave the flag
        // set. While draining, intervalEnded() delivers the move itself, so no new wait may start.
        if (!motionTimer_.isActive() && !draining_) {
            motionTimer_.start();
            motion_->setListening(false);
        }
        return;
    }
    // Button 1 is the left button; the wheel's steps are buttons 4 to 7.
    if (button != 1)
        return;
    const bool press = kind == x11::RawPointerEvent::buttonPress;
    if (motionPending_) {
        // The move came before the button changed: the pointer is read after it, so the
        // button's state is the one before this event.
        motionPending_ = false;
        // A press means the button was up before, so the move goes out as mouseMoved; before a
        // release it goes out as leftMouseDragged.
        deliverMotion(/*leftHeldBefore=*/!press);
    }
    deliverButton(press ? MouseEventType::leftMouseDown : MouseEventType::leftMouseUp);
}

void X11MouseMonitor::intervalEnded() {
    // The moves taken here are delivered just below, not after another interval.
    draining_ = true;
    motion_->readEvents();
    draining_ = false;
    if (motionPending_) {
        motionPending_ = false;
        deliverMotion();
    }
    // Listening must resume before the read below: a move found there pauses it again through
    // rawEvent(), and the reverse order would undo that pause.
    motion_->setListening(true);
    // What came in while the pointer was read; a move among it starts the next interval.
    motion_->readEvents();
    // Waiting for a pointer reply can move button events from the socket into xcb's own queue,
    // where the socket no longer announces them.
    input_->readEvents();
}

bool X11MouseMonitor::readPointer(Point& location, bool& leftHeld) {
    const auto pointer = input_->readPointer();
    if (!pointer) {
        ++unreadPositions_;
        return false;
    }
    // X counts y downwards, the framework upwards: with a screen top of 1080, y = 100 becomes 980.
    location = {double(pointer->x), primaryScreenTop() - double(pointer->y)};
    leftHeld = (pointer->mask & XCB_KEY_BUT_MASK_BUTTON_1) != 0;
    return true;
}

void X11MouseMonitor::chooseInterval(Point location) {
    const int wanted = motionInterval ? motionInterval(location) : shortestInterval;
    // An owner's answer of 5 becomes 16 and one of 500 becomes 100. Without a callback the
    // shortest wait applies.
    motionTimer_.setInterval(std::clamp(wanted, shortestInterval, longestInterval));
}

void X11MouseMonitor::deliverMotion(std::optional<bool> leftHeldBefore) {
    MouseEvent event;
    bool leftHeld = false;
    // Without a position the event is dropped, and the interval stays as it was.
    if (!readPointer(event.location, leftHeld))
        return;
    if (leftHeldBefore)
        leftHeld = *leftHeldBefore;
    event.type = leftHeld ? MouseEventType::leftMouseDragged : MouseEventType::mouseMoved;
    deliver(event);
    chooseInterval(event.location);
}

void X11MouseMonitor::deliverButton(MouseEventType type) {
    MouseEvent event;
    bool leftHeld = false;
    if (!readPointer(event.location, leftHeld))
        return;
    event.type = type;
    deliver(event);
    chooseInterval(event.location);
}

}  // namespace vormelo
