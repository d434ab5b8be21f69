/*
 * Opens the xcb connection and collects once what later calls share: the root window, the atoms,
 * the resource mask and whether the server answers QueryClientIds. Setup sends its intern and
 * version requests first and then reads the replies under one deadline. Failing to connect, to
 * find the screen or to get an atom leaves an object that is not alive, while a missing X-Resource
 * version is tolerated. Afterwards property reads come back as pending replies, and root messages
 * are either posted with a cookie or sent and waited for.
 */
#include "access/x11/X11Connection.h"

#include <unistd.h>
#include <xcb/res.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace vormelo::x11 {

namespace {

constexpr auto setupDeadline = std::chrono::seconds(5);

}  // namespace

std::shared_ptr<X11Connection> X11Connection::open(const char* display) {
    std::shared_ptr<X11Connection> result(new X11Connection);
    char host[256] = {};
    // One byte less than the zeroed buffer is offered, so a truncated host name still ends in a
    // null.
    if (gethostname(host, sizeof host - 1) == 0) {
        result->hostName_ = host;
    }
    if (display != nullptr) {
        result->displayName_ = display;
    } else if (const char* fromEnvironment = std::getenv("DISPLAY")) {
        result->displayName_ = fromEnvironment;
    }
    int screenNumber = 0;
    result->connection_ = xcb_connect(display, &screenNumber);
    // xcb_connect returns an object even when it fails, and that object still has to be freed, so
    // the pointer stays set for the destructor.
    if (xcb_connection_has_error(result->connection_)) {
        return result;
    }
    xcb_connection_t* connection = result->connection_;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    result->resourceMask_ = setup->resource_id_mask;
    auto screens = xcb_setup_roots_iterator(setup);
    // A display such as ":0.1" asks for screen 1, which takes one step from the first root.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        // Cleared so that the destructor does not disconnect a second time.
        result->connection_ = nullptr;
        return result;
    }
    result->root_ = screens.data->root;

    auto& atoms = result->atoms_;
    const std::pair<xcb_atom_t*, const char*> names[] = {
        {&atoms.utf8String, "UTF8_STRING"},
        {&atoms.compoundText, "COMPOUND_TEXT"},
        {&atoms.wmState, "WM_STATE"},
        {&atoms.wmChangeState, "WM_CHANGE_STATE"},
        {&atoms.netSupported, "_NET_SUPPORTED"},
        {&atoms.netSupportingWmCheck, "_NET_SUPPORTING_WM_CHECK"},
        {&atoms.netClientList, "_NET_CLIENT_LIST"},
        {&atoms.netClientListStacking, "_NET_CLIENT_LIST_STACKING"},
        {&atoms.netActiveWindow, "_NET_ACTIVE_WINDOW"},
        {&atoms.netCurrentDesktop, "_NET_CURRENT_DESKTOP"},
        {&atoms.netNumberOfDesktops, "_NET_NUMBER_OF_DESKTOPS"},
        {&atoms.netWmDesktop, "_NET_WM_DESKTOP"},
        {&atoms.netMoveResizeWindow, "_NET_MOVERESIZE_WINDOW"},
        {&atoms.netRestackWindow, "_NET_RESTACK_WINDOW"},
        {&atoms.netWmName, "_NET_WM_NAME"},
        {&atoms.netWmPid, "_NET_WM_PID"},
        {&atoms.netWmState, "_NET_WM_STATE"},
        {&atoms.netWmStateHidden, "_NET_WM_STATE_HIDDEN"},
        {&atoms.netWmStateSkipTaskbar, "_NET_WM_STATE_SKIP_TASKBAR"},
        {&atoms.netWmStateFullscreen, "_NET_WM_STATE_FULLSCREEN"},
        {&atoms.netWmStateMaximizedVert, "_NET_WM_STATE_MAXIMIZED_VERT"},
        {&atoms.netWmStateMaximizedHorz, "_NET_WM_STATE_MAXIMIZED_HORZ"},
        {&atoms.netWmWindowType, "_NET_WM_WINDOW_TYPE"},
        {&atoms.netWmWindowTypeNormal, "_NET_WM_WINDOW_TYPE_NORMAL"},
        {&atoms.netWmAllowedActions, "_NET_WM_ALLOWED_ACTIONS"},
        {&atoms.netWmActionMove, "_NET_WM_ACTION_MOVE"},
        {&atoms.netWmActionResize, "_NET_WM_ACTION_RESIZE"},
        {&atoms.netWmActionMinimize, "_NET_WM_ACTION_MINIMIZE"},
        {&atoms.netFrameExtents, "_NET_FRAME_EXTENTS"},
        {&atoms.netWmIcon, "_NET_WM_ICON"},
        {&atoms.gtkApplicationId, "_GTK_APPLICATION_ID"},
        {&atoms.kdeNetWmDesktopFile, "_KDE_NET_WM_DESKTOP_FILE"},
        {&atoms.vormeloHidden, "_VORMELO_HIDDEN"},
    };
    // Every intern request goes out before the first reply is read: one round trip.
    std::vector<PendingReply> pending;
    for (const auto& [atom, name] : names) {
        // The 0 is only_if_exists: the server creates a missing atom, so names that nobody has
        // used yet also get a value.
        pending.emplace_back(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name)
                .sequence);
    }
    // xcb shuts the connection down when a request belongs to an extension the server lacks, so
    // presence is checked before the version is asked.
    const bool resourcePresent = xcb_get_extension_data(connection, &xcb_res_id) != nullptr &&
                                 xcb_get_extension_data(connection, &xcb_res_id)->present;
    PendingReply resourceVersion;
    if (resourcePresent) {
        resourceVersion =
            PendingReply(connection, xcb_res_query_version(connection, 1, 2).sequence);
    }
    // The five seconds are shared by all setup replies, so a slow server cannot stretch the wait
    // to five seconds for each atom.
    const auto deadline = Clock::now() + setupDeadline;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const auto reply = pending[i].take(deadline);
        if (!reply.received()) {
            // Without its atoms the connection is of no use: report it as broken.
            xcb_disconnect(connection);
            result->connection_ = nullptr;
            return result;
        }
        *names[i].first = reply.as<xcb_intern_atom_reply_t>()->atom;
    }
    if (resourcePresent) {
        const auto version = resourceVersion.take(deadline);
        // Without this reply the flag stays false and the connection remains usable.
        if (version.received()) {
            const auto* reply = version.as<xcb_res_query_version_reply_t>();
            result->hasClientIds_ =
                reply->server_major > 1 || (reply->server_major == 1 && reply->server_minor >= 2);
        }
    }
    return result;
}

X11Connection::~X11Connection() {
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
    }
}

// With a mask of 0x1fffff the shift is 21, so window 0x4600007 loses its low bits, becomes
// 0x4600000 and gives client 35. Counting bits works as a shift because the mask is taken to be
// one run starting at bit 0.
std::uint32_t X11Connection::clientIndex(xcb_window_t window) const {
    // The bits above the resource mask name the client; the mask is the same for every client.
    const int shift = std::popcount(resourceMask_);
    return shift >= 32 ? 0 : (window & ~resourceMask_) >> shift;
}

// The length is in 32-bit units, so 4 words ask for at most 16 bytes. Any property type is
// accepted, which leaves checking the type to the caller.
PendingReply X11Connection::getProperty(xcb_window_t window, xcb_atom_t property,
                                        std::uint32_t words) const {
    return PendingReply(connection_, xcb_get_property(connection_, 0, window, property,
                                                      XCB_GET_PROPERTY_TYPE_ANY, 0, words)
                                         .sequence);
}

RawReply X11Connection::sendRootMessage(xcb_window_t window, xcb_atom_t type,
                                        const std::array<std::uint32_t, 5>& data,
                                        Clock::time_point deadline) const {
    if (!alive()) {
        return {};
    }
    return checkRequest(connection_, postRootMessage(window, type, data), deadline);
}

// Unlike sendRootMessage this does not test the connection, so the caller must have found it alive
// first.
xcb_void_cookie_t X11Connection::postRootMessage(xcb_window_t window, xcb_atom_t type,
                                                 const std::array<std::uint32_t, 5>& data) const {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    for (std::size_t i = 0; i < data.size(); ++i) {
        event.data.data32[i] = data[i];
    }
    // xcb_send_event reads 32 bytes from the pointer it is given, whatever the event type.
    char buffer[32] = {};
    std::memcpy(buffer, &event, sizeof event);
    return xcb_send_event_checked(
        connection_, 0, root_,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, buffer);
}

}  // namespace vormelo::x11
