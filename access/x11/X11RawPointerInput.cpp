#include "access/x11/X11RawPointerInput.h"

#include <xcb/xinput.h>

#include "access/x11/X11WindowEventsSupport.h"

namespace vormelo::x11 {

Result<RawPointerInput, std::string> openRawPointerInput(const std::string& display,
                                                         std::uint32_t mask) {
    auto connection = XcbConnection::open(display.empty() ? nullptr : display.c_str());
    if (!connection)
        return Failure{std::string("cannot connect to the X display")};
    xcb_connection_t* c = connection->get();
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

    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
    if (const std::uint8_t code = errorCodeOf(
            c, xcb_input_xi_select_events_checked(c, connection->root(), 1, &selection.head));
        code != 0) {
        return Failure{"selecting raw pointer events failed with X error " + std::to_string(code)};
    }
    return RawPointerInput{std::move(*connection), extension->major_opcode};
}

}  // namespace vormelo::x11
