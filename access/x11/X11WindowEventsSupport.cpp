/*
 * Opens and owns an xcb connection and turns raw replies into atoms, 32-bit values or an error
 * code. Requests and replies are separate steps: requestProperty returns a cookie at once, and
 * collectCardinals waits for its answer while pollCardinals only looks whether it has come. Both
 * pass the reply through the same checks in cardinalsOf. Replies and errors are put in XcbReply
 * owners as soon as xcb hands them over, so early returns free them.
 */
#include "access/x11/X11WindowEventsSupport.h"

#include <xcb/xcbext.h>

#include <utility>

namespace vormelo::x11 {

std::optional<XcbConnection> XcbConnection::open(const char* displayName) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName, &screenNumber);
    // Even a failed connection object has to be released with xcb_disconnect.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return std::nullopt;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The display name selects the screen: for ":0.1" screenNumber is 1 and the iterator moves one
    // step. It stops early when rem reaches 0, which the check below turns into a failure.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return std::nullopt;
    }
    return XcbConnection(connection, screens.data->root);
}

// The source is left with a null connection, so its destructor closes nothing and the connection
// is closed once.
XcbConnection::XcbConnection(XcbConnection&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)), root_(other.root_) {}

XcbConnection& XcbConnection::operator=(XcbConnection&& other) noexcept {
    // Without this test a self-move would close the connection that the object is about to keep.
    if (this != &other) {
        if (connection_) {
            xcb_disconnect(connection_);
        }
        connection_ = std::exchange(other.connection_, nullptr);
        root_ = other.root_;
    }
    return *this;
}

XcbConnection::~XcbConnection() {
    if (connection_) {
        xcb_disconnect(connection_);
    }
}

std::optional<std::vector<xcb_atom_t>> internAtoms(xcb_connection_t* connection,
                                                   const std::vector<std::string>& names) {
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (const std::string& name : names) {
        // The 0 is only_if_exists: a name no client has interned yet gets a new atom instead of
        // None.
        cookies.push_back(
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()));
    }
    std::vector<xcb_atom_t> atoms;
    bool failed = false;
    for (xcb_intern_atom_cookie_t cookie : cookies) {
        xcb_generic_error_t* rawError = nullptr;
        XcbReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, cookie, &rawError));
        XcbReply<xcb_generic_error_t> error(rawError);
        if (!reply || error) {
            failed = true;
            continue;  // every reply is still collected
        }
        // Atoms are in the order of the names, so callers can pick them by index; one failure
        // discards the whole list rather than shifting it.
        atoms.push_back(reply->atom);
    }
    if (failed) {
        return std::nullopt;
    }
    return atoms;
}

xcb_get_property_cookie_t requestProperty(xcb_connection_t* connection, xcb_window_t window,
                                          xcb_atom_t property, std::uint32_t maximumCount) {
    // The first 0 keeps the property on the server, and the length counts 32-bit units, so
    // maximumCount is a number of values. Any type is accepted here because cardinalsOf compares
    // it later.
    return xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                            maximumCount);
}

namespace {

std::optional<std::vector<std::uint32_t>> cardinalsOf(const xcb_get_property_reply_t* reply,
                                                      const xcb_generic_error_t* error,
                                                      xcb_atom_t type) {
    // An absent property is answered with type None and format 0, so it ends here; a present but
    // empty one of the right type gives an empty vector instead.
    if (!reply || error || reply->type != type || reply->format != 32) {
        return std::nullopt;
    }
    const int length = xcb_get_property_value_length(reply);
    if (length < 0 || length % 4 != 0) {
        return std::nullopt;
    }
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    // The length is in bytes: 8 bytes give 2 values. They are copied, since the reply is freed by
    // the caller.
    return std::vector<std::uint32_t>(values, values + length / 4);
}

}  // namespace

std::optional<std::vector<std::uint32_t>> collectCardinals(xcb_connection_t* connection,
                                                           xcb_get_property_cookie_t cookie,
                                                           xcb_atom_t type) {
    xcb_generic_error_t* rawError = nullptr;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, &rawError));
    XcbReply<xcb_generic_error_t> error(rawError);
    return cardinalsOf(reply.get(), error.get(), type);
}

PolledCardinals pollCardinals(xcb_connection_t* connection, xcb_get_property_cookie_t cookie,
                              xcb_atom_t type) {
    void* rawReply = nullptr;
    xcb_generic_error_t* rawError = nullptr;
    // Also true on a broken connection, with neither a reply nor an error.
    if (xcb_poll_for_reply(connection, cookie.sequence, &rawReply, &rawError) == 0) {
        // Nothing has been consumed, so the same cookie can be polled again later.
        return {};
    }
    XcbReply<xcb_get_property_reply_t> reply(static_cast<xcb_get_property_reply_t*>(rawReply));
    XcbReply<xcb_generic_error_t> error(rawError);
    // On a broken connection this reports arrival without values, so a caller does not wait for an
    // answer that cannot come.
    return {true, cardinalsOf(reply.get(), error.get(), type)};
}

std::uint8_t errorCodeOf(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
    // The cookie has to come from a _checked request; the error of an unchecked one goes to the
    // event queue instead.
    XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
    return error ? error->error_code : 0;
}

}  // namespace vormelo::x11
