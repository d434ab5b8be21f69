/*
 * Injects pointer motion and button events into an X server through the XTEST extension. open()
 * connects, checks that the extension is present and hands the connection to the new object, whose
 * destructor closes it. Moves and button events all go through fake(), which waits for the
 * server's verdict, while glide() reads its start from position() and then issues a series of
 * moves.
 */
#include "testing/XTestPointer.h"

#include <xcb/xtest.h>

#include <cstdlib>

namespace vormelo::testing {

std::unique_ptr<XTestPointer> XTestPointer::open(const std::string& display) {
    xcb_connection_t* connection =
        xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    // xcb_connect returns a connection object even on failure, and that object still has to be
    // released with xcb_disconnect.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_test_id);
    if (extension == nullptr || !extension->present) {
        xcb_disconnect(connection);
        return nullptr;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    return std::unique_ptr<XTestPointer>(new XTestPointer(connection, root));
}

XTestPointer::~XTestPointer() {
    xcb_disconnect(connection_);
}

bool XTestPointer::fake(std::uint8_t type, std::uint8_t detail, int x, int y) {
    const auto cookie =
        xcb_test_fake_input_checked(connection_, type, detail, XCB_CURRENT_TIME, root_,
                                    static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
    xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
    std::free(error);
    return error == nullptr;
}

bool XTestPointer::move(int x, int y) {
    // For motion, a detail of 0 means that x and y are absolute root coordinates, not offsets.
    return fake(XCB_MOTION_NOTIFY, 0, x, y);
}

bool XTestPointer::press(int button) {
    return fake(XCB_BUTTON_PRESS, static_cast<std::uint8_t>(button), 0, 0);
}

bool XTestPointer::release(int button) {
    return fake(XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button), 0, 0);
}

bool XTestPointer::glide(int x, int y, int steps) {
    int fromX = 0, fromY = 0;
    if (!position(fromX, fromY))
        return false;
    // Each point is computed from the start, not from the previous point, so rounding does not add
    // up and the last step lands exactly on the target: 0 to 10 in 3 steps visits 3, 6 and 10.
    for (int step = 1; step <= steps; ++step) {
        if (!move(fromX + (x - fromX) * step / steps, fromY + (y - fromY) * step / steps))
            return false;
    }
    return true;
}

bool XTestPointer::position(int& x, int& y) {
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
    if (reply == nullptr)
        return false;
    x = reply->root_x;
    y = reply->root_y;
    std::free(reply);
    return true;
}

}  // namespace vormelo::testing
