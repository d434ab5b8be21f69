#include "app/x11/X11ClickMonitor.h"

#include <xcb/xinput.h>

#include "access/x11/X11RawPointerInput.h"

namespace vormelo {

using x11::XcbReply;

namespace {

bool isWheel(int button) {
    // X11 reports wheel steps as presses of buttons 4 (up), 5 (down), 6 (left) and 7 (right).
    return button >= 4 && button <= 7;
}

}  // namespace

Result<std::unique_ptr<X11ClickMonitor>, std::string> X11ClickMonitor::start(
    const std::string& display) {
    auto input = x11::openRawPointerInput(display, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS);
    if (!input)
        return Failure{input.error()};
    return std::unique_ptr<X11ClickMonitor>(
        new X11ClickMonitor(std::move(input.value().connection), input.value().opcode));
}

X11ClickMonitor::X11ClickMonitor(x11::XcbConnection connection, std::uint8_t inputOpcode)
    : connection_(std::move(connection)), inputOpcode_(inputOpcode) {
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_.get()),
                                                  QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &X11ClickMonitor::readEvents);
    // Events that arrived with the replies above already sit in xcb's queue, where the socket
    // notifier cannot see them.
    QMetaObject::invokeMethod(this, &X11ClickMonitor::readEvents, Qt::QueuedConnection);
}

X11ClickMonitor::~X11ClickMonitor() = default;

void X11ClickMonitor::readEvents() {
    xcb_connection_t* c = connection_.get();
    while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
        XcbReply<xcb_generic_event_t> event(raw);
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            continue;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
        if (generic->extension != inputOpcode_ || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
            continue;
        const auto* press =
            reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event.get());
        const int button = static_cast<int>(press->detail);
        if (!isWheel(button))
            pressed(button);
    }
    if (connection_.broken())
        notifier_->setEnabled(false);  // the display is gone; nothing more will come
}

void X11ClickMonitor::pressed(int button) {
    // Raw events carry no position: ask where the pointer is now, which is where it was pressed
    // unless it moved in the meantime.
    xcb_connection_t* c = connection_.get();
    xcb_generic_error_t* rawError = nullptr;
    XcbReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_.root()), &rawError));
    XcbReply<xcb_generic_error_t> error(rawError);
    if (!pointer || error || !pointer->same_screen) {
        ++unreadPositions_;
        return;
    }
    if (onPress)
        onPress(QPoint(pointer->root_x, pointer->root_y), button);
}

}  // namespace vormelo
