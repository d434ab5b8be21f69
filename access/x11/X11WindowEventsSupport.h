#pragma once

// Small xcb helpers shared by the event source, the global shortcuts and the anchor window, each
// of which runs on its own connection.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vormelo::x11 {

// Owns one reply (or error) of xcb; frees it when it goes.
struct FreeWithStd {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeWithStd>;

// One connection to an X display, closed when the object goes.
class XcbConnection {
public:
    // Nothing when the display cannot be reached (xcb_connect never returns null: its error
    // state has to be checked).
    static std::optional<XcbConnection> open(const char* displayName);

    XcbConnection(XcbConnection&& other) noexcept;
    XcbConnection& operator=(XcbConnection&& other) noexcept;
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;
    ~XcbConnection();

    xcb_connection_t* get() const { return connection_; }
    xcb_window_t root() const { return root_; }
    bool broken() const { return xcb_connection_has_error(connection_) != 0; }

private:
    XcbConnection(xcb_connection_t* connection, xcb_window_t root)
        : connection_(connection), root_(root) {}

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

// Interns every name (all requests are sent before the first reply is read); nothing when any
// of them fails.
std::optional<std::vector<xcb_atom_t>> internAtoms(xcb_connection_t* connection,
                                                   const std::vector<std::string>& names);

// A 32-bit property of type `type` (up to `maximumCount` values): nothing when it is absent,
// of another type or format, or the request failed (for instance because the window is gone).
std::optional<std::vector<std::uint32_t>> collectCardinals(xcb_connection_t* connection,
                                                           xcb_get_property_cookie_t cookie,
                                                           xcb_atom_t type);
// The answer to a property request if it has come, without waiting for it.
struct PolledCardinals {
    bool arrived = false;
    // As collectCardinals, once arrived.
    std::optional<std::vector<std::uint32_t>> values;
};
PolledCardinals pollCardinals(xcb_connection_t* connection, xcb_get_property_cookie_t cookie,
                              xcb_atom_t type);
xcb_get_property_cookie_t requestProperty(xcb_connection_t* connection, xcb_window_t window,
                                          xcb_atom_t property, std::uint32_t maximumCount = 4096);

// Sends a checked request's cookie to the server and waits; the X error code, or 0 on success.
std::uint8_t errorCodeOf(xcb_connection_t* connection, xcb_void_cookie_t cookie);

}  // namespace vormelo::x11
