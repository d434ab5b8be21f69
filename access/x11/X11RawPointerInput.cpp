/*
 * Sets up an X connection for raw pointer events and turns what arrives on it into onEvent calls.
 * The steps that can fail run in open, before an object exists; the constructor then ties the
 * connection's socket to the Qt event loop. From there readEvents drains xcb's queue and filters
 * it. readPointer uses the same connection, so its wait for a reply can move events from the
 * socket into that queue.
 */
#include "access/x11/X11RawPointerInput.h"

#include <xcb/xinput.h>

namespace vormelo::x11 {

Result<std::unique_ptr<RawPointerInput>, std::string> RawPointerInput::open(
    const std::string& display, std::uint32_t mask) {
    auto connection = XcbConnection::open(display.empty() ? nullptr : display.c_str());
    if (!connection)
        return Failure{std::string("cannot connect to the X display")};
    xcb_connection_t* c = connection->get();
    // The extension data belongs to xcb's cache and must not be freed.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
    if (extension == nullptr || !extension->present)
        return Failure{std::string("the X server has no XInput extension")};

    // Raw events exist since XI 2.0; announcing 2.2 makes the server send them during grabs.
    xcb_generic_error_t* rawError = nullptr;
    XcbReply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), &rawError));
    XcbReply<xcb_generic_error_t> error(rawError);
    if (!version || error || version->major_version < 2)
        return Failure{std::string("the X server does not speak XInput 2")};

    // The request expects the mask words directly behind the header; the 1 is the mask's length in
    // 32-bit words.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
    if (const std::uint8_t code = errorCodeOf(
            c, xcb_input_xi_select_events_checked(c, connection->root(), 1, &selection.head));
        code != 0) {
        return Failure{"selecting raw pointer events failed with X error " + std::to_string(code)};
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<RawPointerInput>(
        new RawPointerInput(std::move(*connection), extension->major_opcode));
}

RawPointerInput::RawPointerInput(XcbConnection connection, std::uint8_t opcode)
    : connection_(std::move(connection)), opcode_(opcode) {
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_.get()),
                                                  QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &RawPointerInput::readEvents);
    // Events that arrived with the replies of the set-up already sit in xcb's queue.
    QMetaObject::invokeMethod(this, &RawPointerInput::readEvents, Qt::QueuedConnection);
}

// The notifier is declared after connection_ and so destroyed before it, while the descriptor it
// watches still belongs to the connection.
RawPointerInput::~RawPointerInput() = default;

void RawPointerInput::readEvents() {
    // onEvent may read the pointer, which queues what arrives meanwhile: the loop takes that too.
    if (reading_)
        return;
    reading_ = true;
    xcb_connection_t* c = connection_.get();
    while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
        XcbReply<xcb_generic_event_t> event(raw);
        // The top bit of the type marks events sent by another client and is masked off before the
        // comparison.
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            continue;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
        // Extensions share the generic event type and are told apart by the major opcode, which
        // the server assigns at run time; hence it is kept from open.
        if (generic->extension != opcode_)
            continue;
        // Button and motion events share the layout of their first fields.
        const auto* input =
            reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event.get());
        // Stays 0 for motion; a press with detail 3 is passed on as button 3.
        int button = 0;
        switch (generic->event_type) {
            case XCB_INPUT_RAW_BUTTON_PRESS:
            case XCB_INPUT_RAW_BUTTON_RELEASE:
                button = static_cast<int>(input->detail);
                break;
            case XCB_INPUT_RAW_MOTION:
                break;
            default:
                continue;
        }
        if (onEvent)
            onEvent(static_cast<RawPointerEvent>(generic->event_type), button, input->time);
    }
    reading_ = false;
    // A broken connection also ends the loop above. Its socket can stay readable, so an enabled
    // notifier would wake the event loop again and again.
    if (connection_.broken())
        notifier_->setEnabled(false);  // the display is gone; nothing more will come
}

void RawPointerInput::setListening(bool listening) {
    // Once the connection is broken, a later call cannot turn the notifier back on.
    if (!connection_.broken())
        notifier_->setEnabled(listening);
}

std::optional<PointerState> RawPointerInput::readPointer() {
    xcb_connection_t* c = connection_.get();
    xcb_generic_error_t* rawError = nullptr;
    XcbReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_.root()), &rawError));
    XcbReply<xcb_generic_error_t> error(rawError);
    // With the pointer on another screen, root_x and root_y count from that screen's root, so they
    // are not returned as a position on ours.
    if (!pointer || error || !pointer->same_screen)
        return std::nullopt;
    return PointerState{pointer->root_x, pointer->root_y, pointer->mask};
}

}  // namespace vormelo::x11
