/*
 * Keeps a one-pixel, borderless, almost transparent window of this program on an X11 desktop,
 * which can be placed, shown and given the focus, and which tells whether it is active on the
 * current desktop. The factory opens a connection, creates the window and describes it to the
 * window manager while it is still unmapped; the object then owns both. Showing, withdrawing and
 * activating go through the window manager, so a request the server accepted may still be carried
 * out later or not at all. Show the window before activating it, since window managers manage
 * windows from their mapping on.
 */
#include "access/x11/X11AnchorWindow.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace vormelo {

namespace {

// Indices into the interned atoms. The order must match atomNames entry for entry: the size check
// in create() notices a missing name, but not two swapped ones, which would set the wrong
// property. atomCount stays last, so that it equals the number of entries before it.
enum AtomIndex {
    netActiveWindow,
    netCurrentDesktop,
    netWmDesktop,
    netWmName,
    utf8String,
    netWmPID,
    netWmWindowType,
    netWmWindowTypeNormal,
    netWmState,
    netWmStateSkipTaskbar,
    netWmStateSkipPager,
    netWmWindowOpacity,
    motifWmHints,
    atomCount
};

const std::vector<std::string> atomNames = {"_NET_ACTIVE_WINDOW",
                                            "_NET_CURRENT_DESKTOP",
                                            "_NET_WM_DESKTOP",
                                            "_NET_WM_NAME",
                                            "UTF8_STRING",
                                            "_NET_WM_PID",
                                            "_NET_WM_WINDOW_TYPE",
                                            "_NET_WM_WINDOW_TYPE_NORMAL",
                                            "_NET_WM_STATE",
                                            "_NET_WM_STATE_SKIP_TASKBAR",
                                            "_NET_WM_STATE_SKIP_PAGER",
                                            "_NET_WM_WINDOW_OPACITY",
                                            "_MOTIF_WM_HINTS"};

// EWMH "_NET_WM_DESKTOP": a window on every desktop.
constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

// Replaces the whole property. `count` is in items of `format` bits, not bytes: five 32-bit values
// are a count of 5. The request is a checked one, so an error is reported through the returned
// cookie rather than the event queue, and the caller has to collect it.
xcb_void_cookie_t setProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                              xcb_atom_t type, std::uint8_t format, std::size_t count,
                              const void* data) {
    return xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, window, property, type, format,
                                       static_cast<std::uint32_t>(count), data);
}

}  // namespace

// Returns nullptr when the display cannot be opened, an atom is missing or the server rejects any
// of the requests, so a window that exists has all its properties. The window is left unmapped;
// orderFront() shows it.
std::unique_ptr<X11AnchorWindow> X11AnchorWindow::create(const char* displayName) {
    auto connection = x11::XcbConnection::open(displayName);
    if (!connection) {
        return nullptr;
    }
    xcb_connection_t* c = connection->get();
    const auto atoms = x11::internAtoms(c, atomNames);
    if (!atoms || atoms->size() != atomCount) {
        return nullptr;
    }
    const auto atom = [&](AtomIndex index) { return (*atoms)[index]; };

    const xcb_window_t window = xcb_generate_id(c);
    // No events selected: nothing ever reads this connection's event queue.
    const std::uint32_t values[] = {0};
    // The cookies are gathered here and checked together at the end, so the requests go out
    // without waiting for the server after each one.
    std::vector<xcb_void_cookie_t> cookies;
    // Override-redirect is not set, so the window manager handles this window like an ordinary
    // one; the properties below, and the activation later, depend on that.
    cookies.push_back(xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, window, connection->root(),
                                                0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                                XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values));

    const std::string name = "Vormelo";
    // WM_CLASS holds two strings, instance and class, each with its own terminator. sizeof counts
    // 7 + 1 + 7 + 1 = 16 bytes; a string length would stop at the first terminator and lose the
    // class.
    const char wmClass[] = "vormelo\0Vormelo";
    const auto pid = static_cast<std::uint32_t>(::getpid());
    // The buffer starts zeroed and its last byte is withheld from gethostname, so the length taken
    // below finds a terminator even if the name was cut short.
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof host - 1);
    const xcb_atom_t type = atom(netWmWindowTypeNormal);
    // Written directly as a property because the window is not mapped yet. Once a window is
    // mapped, EWMH has clients ask the window manager for state changes with a message instead.
    const xcb_atom_t states[] = {atom(netWmStateSkipTaskbar), atom(netWmStateSkipPager)};
    // Full opacity is 0xFFFFFFFF; one percent of it is 42949672.95, rounded to 42949673. It takes
    // a compositing manager to show the effect.
    const std::uint32_t opacity =
        static_cast<std::uint32_t>(std::lround(0.01 * static_cast<double>(0xFFFFFFFFu)));
    // Motif hints: flags = decorations (2), decorations = none: a borderless window.
    const std::uint32_t motif[] = {2, 0, 0, 0, 0};
    // ICCCM 4.1.2.4 WM_HINTS: input = true, so that the window manager gives it the focus.
    const std::uint32_t hints[] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    // ICCCM 4.1.2.3 WM_NORMAL_HINTS: user-specified position (1), minimum (16) and maximum (32)
    // size of 1 x 1, so that the window stays where it is put and as small as it is.
    std::array<std::uint32_t, 18> sizeHints{};
    // The flags add up to 49 and declare which of the fields count; fields 5 to 8 are the minimum
    // width and height, then the maximum width and height.
    sizeHints[0] = 1 | 16 | 32;
    sizeHints[5] = sizeHints[6] = sizeHints[7] = sizeHints[8] = 1;

    cookies.push_back(
        setProperty(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, name.size(), name.data()));
    cookies.push_back(
        setProperty(c, window, atom(netWmName), atom(utf8String), 8, name.size(), name.data()));
    cookies.push_back(
        setProperty(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass));
    // EWMH: _NET_WM_PID is meaningful together with WM_CLIENT_MACHINE.
    cookies.push_back(setProperty(c, window, atom(netWmPID), XCB_ATOM_CARDINAL, 32, 1, &pid));
    cookies.push_back(setProperty(c, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                                  std::char_traits<char>::length(host), host));
    cookies.push_back(setProperty(c, window, atom(netWmWindowType), XCB_ATOM_ATOM, 32, 1, &type));
    cookies.push_back(setProperty(c, window, atom(netWmState), XCB_ATOM_ATOM, 32, 2, states));
    cookies.push_back(
        setProperty(c, window, atom(netWmWindowOpacity), XCB_ATOM_CARDINAL, 32, 1, &opacity));
    cookies.push_back(setProperty(c, window, atom(motifWmHints), atom(motifWmHints), 32, 5, motif));
    cookies.push_back(setProperty(c, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints));
    cookies.push_back(setProperty(c, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                                  sizeHints.size(), sizeHints.data()));
    bool failed = false;
    for (xcb_void_cookie_t cookie : cookies) {
        // The call stands left of the `||` so that it runs for each cookie, even after a failure;
        // the other way round, the first error would leave the remaining outcomes uncollected.
        failed = x11::errorCodeOf(c, cookie) != 0 || failed;
    }
    if (failed) {
        return nullptr;
    }
    // The window belongs to the connection that created it, so the two are handed over together.
    // Of the atoms, just the three that later methods use are kept.
    return std::unique_ptr<X11AnchorWindow>(new X11AnchorWindow(
        std::move(*connection), window,
        {atom(netActiveWindow), atom(netCurrentDesktop), atom(netWmDesktop)}, displayName));
}

X11AnchorWindow::X11AnchorWindow(x11::XcbConnection connection, xcb_window_t window, Atoms atoms,
                                 const char* displayName)
    : connection_(std::move(connection)),
      window_(window),
      atoms_(atoms),
      serverTime_(displayName != nullptr ? displayName : "") {}

// The body runs before the members are destroyed, so the connection is still there to carry the
// request. Its outcome is collected and ignored.
X11AnchorWindow::~X11AnchorWindow() {
    x11::errorCodeOf(connection_.get(), xcb_destroy_window_checked(connection_.get(), window_));
}

void X11AnchorWindow::moveTo(Point origin) {
    // X11 window positions are signed 16-bit numbers: 40000 becomes 32767 and 12.9 becomes 12.
    // Infinities and NaN become 0, as converting them to an integer is undefined.
    const auto clamp = [](double v) {
        return static_cast<std::int32_t>(std::isfinite(v) ? std::clamp(v, -32768.0, 32767.0) : 0);
    };
    const std::int32_t position[] = {clamp(origin.x), clamp(origin.y)};
    x11::errorCodeOf(connection_.get(), xcb_configure_window_checked(
                                            connection_.get(), window_,
                                            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position));
}

void X11AnchorWindow::orderFront() {
    xcb_connection_t* c = connection_.get();
    const std::uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    const xcb_void_cookie_t map = xcb_map_window_checked(c, window_);
    const xcb_void_cookie_t raise =
        xcb_configure_window_checked(c, window_, XCB_CONFIG_WINDOW_STACK_MODE, above);
    // A failed map request does not clear the flag of a window shown before, so orderOut() still
    // withdraws it. The outcome of raising the window has no influence on the flag.
    mapped_ = x11::errorCodeOf(c, map) == 0 || mapped_;
    x11::errorCodeOf(c, raise);
}

void X11AnchorWindow::orderOut() {
    // Nothing is sent for a window that was not shown or is already withdrawn, so repeated calls
    // are harmless.
    if (!mapped_) {
        return;
    }
    xcb_connection_t* c = connection_.get();
    // ICCCM 4.1.4: withdraw with an unmap plus a synthetic UnmapNotify to the root.
    const xcb_void_cookie_t unmap = xcb_unmap_window_checked(c, window_);
    xcb_unmap_notify_event_t notify{};
    notify.response_type = XCB_UNMAP_NOTIFY;
    notify.event = connection_.root();
    notify.window = window_;
    notify.from_configure = 0;
    const xcb_void_cookie_t sent = xcb_send_event_checked(
        c, 0, connection_.root(),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&notify));
    x11::errorCodeOf(c, unmap);
    x11::errorCodeOf(c, sent);
    mapped_ = false;
}

// Success means that the server accepted the message, not that the window has the focus;
// isOnActiveSpace() reads what became of it. A lost connection gives apiDisabled, whether it was
// lost before or during the call, and any other error gives failure.
AXError X11AnchorWindow::activateApplication() {
    xcb_connection_t* c = connection_.get();
    if (connection_.broken()) {
        return AXError::apiDisabled;
    }
    // EWMH _NET_ACTIVE_WINDOW with source indication 2: the request answers a direct user action
    // (the gesture), as a pager's would, so focus-stealing prevention does not hold it back; the
    // server's time now stands for the time of that action.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window_;
    message.type = atoms_.activeWindow;
    message.data.data32[0] = 2;
    // Waits up to 500 ms for the server's time; without an answer the message carries
    // XCB_CURRENT_TIME, which is 0, and goes out all the same.
    message.data.data32[1] = serverTime_.now(x11::Clock::now() + std::chrono::milliseconds(500))
                                 .value_or(XCB_CURRENT_TIME);
    const xcb_void_cookie_t sent = xcb_send_event_checked(
        c, 0, connection_.root(),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    const std::uint8_t error = x11::errorCodeOf(c, sent);
    if (connection_.broken()) {
        return AXError::apiDisabled;
    }
    return error == 0 ? AXError::success : AXError::failure;
}

// True only when the window manager names this window as the active one and its desktop, where
// known, is the current one. An active window that cannot be read counts as false.
bool X11AnchorWindow::isOnActiveSpace() {
    xcb_connection_t* c = connection_.get();
    const xcb_get_property_cookie_t active =
        x11::requestProperty(c, connection_.root(), atoms_.activeWindow, 1);
    const xcb_get_property_cookie_t current =
        x11::requestProperty(c, connection_.root(), atoms_.currentDesktop, 1);
    const xcb_get_property_cookie_t own = x11::requestProperty(c, window_, atoms_.wmDesktop, 1);
    // All three requests are sent before the first reply is awaited, and all three replies are
    // taken before any return, so none is left pending on the connection.
    const auto activeValue = x11::collectCardinals(c, active, XCB_ATOM_WINDOW);
    const auto currentValue = x11::collectCardinals(c, current, XCB_ATOM_CARDINAL);
    const auto ownValue = x11::collectCardinals(c, own, XCB_ATOM_CARDINAL);

    if (!activeValue || activeValue->empty() || (*activeValue)[0] != window_) {
        return false;
    }
    // Without desktops (or without a desktop of its own) the active window is on the active space.
    if (!currentValue || currentValue->empty() || !ownValue || ownValue->empty()) {
        return true;
    }
    // With desktop 2 current, a window on desktop 2 or on every desktop gives true, and one on
    // desktop 0 gives false.
    return (*ownValue)[0] == allDesktops || (*ownValue)[0] == (*currentValue)[0];
}

}  // namespace vormelo
