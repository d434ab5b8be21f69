#include "notch/x11/X11MouseMonitor.h"

#include <xcb/xinput.h>

#include "access/x11/X11RawPointerInput.h"
#include "notch/NotchScreen.h"

namespace vormelo {

using x11::XcbReply;

Result<std::unique_ptr<X11MouseMonitor>, std::string> X11MouseMonitor::start(
    const std::string& display) {
    auto input = x11::openRawPointerInput(display, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                                                       XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
                                                       XCB_INPUT_XI_EVENT_MASK_RAW_MOTION);
    if (!input)
        return Failure{input.error()};
    return std::unique_ptr<X11MouseMonitor>(
        new X11MouseMonitor(std::move(input.value().connection), input.value().opcode));
}

X11MouseMonitor::X11MouseMonitor(x11::XcbConnection connection, std::uint8_t inputOpcode)
    : connection_(std::move(connection)), inputOpcode_(inputOpcode) {
    motionTimer_.setSingleShot(true);
    motionTimer_.setInterval(motionInterval);
    motionTimer_.setTimerType(Qt::PreciseTimer);
    connect(&motionTimer_, &QTimer::timeout, this, [this] {
        deliverMotion();
        // Events that came in while the position was read wait in xcb's queue, unseen by the
        // socket notifier.
        readEvents();
    });
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_.get()),
                                                  QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &X11MouseMonitor::readEvents);
    // Events that arrived with the replies of the set-up already sit in xcb's queue, where the
    // socket notifier cannot see them.
    QMetaObject::invokeMethod(this, &X11MouseMonitor::readEvents, Qt::QueuedConnection);
}

X11MouseMonitor::~X11MouseMonitor() = default;

void X11MouseMonitor::readEvents() {
    xcb_connection_t* c = connection_.get();
    while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
        XcbReply<xcb_generic_event_t> event(raw);
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            continue;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
        if (generic->extension != inputOpcode_)
            continue;
        switch (generic->event_type) {
            case XCB_INPUT_RAW_MOTION:
                if (!motionTimer_.isActive())
                    motionTimer_.start();
                break;
            case XCB_INPUT_RAW_BUTTON_PRESS:
            case XCB_INPUT_RAW_BUTTON_RELEASE: {
                // Button 1 is the left button; the wheel's steps are buttons 4 to 7.
                const auto* button =
                    reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event.get());
                if (button->detail != 1)
                    break;
                const bool press = generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS;
                if (motionTimer_.isActive()) {
                    // The move came before the button changed: the pointer is read after it,
                    // so the button's state is the one before this event.
                    motionTimer_.stop();
                    deliverMotion(/*leftHeldBefore=*/!press);
                }
                deliverButton(press ? MouseEventType::leftMouseDown : MouseEventType::leftMouseUp);
                break;
            }
            default:
                break;
        }
    }
    if (connection_.broken()) {
        notifier_->setEnabled(false);  // the display is gone; nothing more will come
        motionTimer_.stop();
    }
}

bool X11MouseMonitor::readPointer(Point& location, bool& leftHeld) {
    xcb_connection_t* c = connection_.get();
    xcb_generic_error_t* rawError = nullptr;
    XcbReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_.root()), &rawError));
    XcbReply<xcb_generic_error_t> error(rawError);
    if (!pointer || error || !pointer->same_screen) {
        ++unreadPositions_;
        return false;
    }
    location = {double(pointer->root_x), primaryScreenTop() - double(pointer->root_y)};
    leftHeld = (pointer->mask & XCB_KEY_BUT_MASK_BUTTON_1) != 0;
    return true;
}

void X11MouseMonitor::deliverMotion(std::optional<bool> leftHeldBefore) {
    MouseEvent event;
    bool leftHeld = false;
    if (!readPointer(event.location, leftHeld))
        return;
    if (leftHeldBefore)
        leftHeld = *leftHeldBefore;
    event.type = leftHeld ? MouseEventType::leftMouseDragged : MouseEventType::mouseMoved;
    deliver(event);
}

void X11MouseMonitor::deliverButton(MouseEventType type) {
    MouseEvent event;
    bool leftHeld = false;
    if (!readPointer(event.location, leftHeld))
        return;
    event.type = type;
    deliver(event);
}

}  // namespace vormelo
