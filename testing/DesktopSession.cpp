/*
 * Sets up a private X desktop for tests: a temporary folder, an Xvfb on a display number of its
 * own, an environment pointing at both, and a window manager that has proved it manages windows.
 * The order matters, because the window manager and later clients inherit the environment set once
 * the server answers. The queries and waits then work on the session's one connection and root
 * window, mostly by polling properties the window manager publishes. A start that fails returns no
 * session and a text, and destroying the half-built session ends what had been started.
 */
#include "testing/DesktopSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "testing/WaitFor.h"

namespace vormelo::desktop {

namespace {

// Applies separately to each server's report of its display number and to the window manager's
// announcement, so a whole start may take longer.
constexpr auto startDeadline = 15s;

// Reads the display number that `Xvfb -displayfd` writes once it accepts connections.
std::optional<std::string> readDisplayNumber(int fd, std::chrono::milliseconds deadline) {
    // The end is fixed once, so a number arriving in several pieces cannot stretch the wait.
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::string text;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd descriptor{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&descriptor, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        char chunk[32];
        const auto count = read(fd, chunk, sizeof chunk);
        // Zero is end of file: the writing side closed before a full line came, as when the server
        // exits early.
        if (count <= 0) {
            return std::nullopt;
        }
        text.append(chunk, static_cast<std::size_t>(count));
    }
    // Drops the line break and whatever follows it, so "421\n" becomes "421"; an empty or
    // non-numeric line gives nothing.
    text.erase(text.find('\n'));
    if (text.empty() || !std::all_of(text.begin(), text.end(), ::isdigit)) {
        return std::nullopt;
    }
    return text;
}

// Some X server already answers on display `number`: a live PID in its lock file, or a socket
// that accepts connections (lock files are sometimes removed behind a running server's back).
bool displayInUse(int number) {
    std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
    int pid = 0;
    // Signal 0 only asks whether the process exists, and EPERM means it does but belongs to
    // another user. The PID must be positive because kill() takes 0 and negative values as process
    // groups. A lock left by a dead process falls through to the sockets.
    if (lock >> pid && pid > 0 && (kill(pid, 0) == 0 || errno == EPERM)) {
        return true;
    }
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    // On Linux an X server may listen on an abstract socket, on a socket file or on both, so
    // either one answering counts.
    for (const bool abstract : {true, false}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;  // abstract names start with a NUL
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        // The exact length matters, since trailing NULs would be part of an abstract name. For
        // display 421 the path has 19 characters, so the length is 2 + 1 + 19 = 22 for the
        // abstract name and 21 for the file.
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool answered =
            fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
        if (fd >= 0) {
            close(fd);
        }
        if (answered) {
            return true;
        }
    }
    return false;
}

// The PID of the process at the other end of an X connection: the server itself.
std::optional<pid_t> serverPid(xcb_connection_t* connection) {
    // The kernel fills in these credentials for a local socket, so they do not depend on anything
    // the server says about itself.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(xcb_get_file_descriptor(connection), SOL_SOCKET, SO_PEERCRED, &credentials,
                   &length) != 0) {
        return std::nullopt;
    }
    return credentials.pid;
}

// First value of a 32-bit property, read as a window. A missing property and an empty one both
// give nothing, but a stored 0 is returned as it is.
std::optional<xcb_window_t> windowProperty(const DesktopSession& session, xcb_window_t window,
                                           const std::string& name) {
    const auto values = session.property32(window, name);
    if (!values || values->empty()) {
        return std::nullopt;
    }
    return values->front();
}

}  // namespace

namespace {

// How to start a window manager on the private desktop, reading none of the developer's own
// configuration.
struct WindowManagerStart {
    // Also names the log file and, unless `package` is set, the package in the failure text.
    std::string name;
    std::string package;  // when it is not the name
    SpawnOptions options;
};

// The system's openbox configuration with the minimise and restore animation turned off; the
// system's own file name when it cannot be read (openbox then animates as usual).
std::string stillOpenboxConfiguration(const std::string& folder) {
    const std::string system = "/etc/xdg/openbox/rc.xml";
    std::ifstream in(system);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::string animated = "<animateIconify>yes</animateIconify>";
    const auto at = text.find(animated);
    // An unreadable file leaves the text empty and ends up here too, as does a configuration
    // without this exact element.
    if (at == std::string::npos) {
        return system;
    }
    text.replace(at, animated.size(), "<animateIconify>no</animateIconify>");
    const auto path = folder + "/openbox-still.xml";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // its path is handed out.
    std::ofstream(path) << text;
    return path;
}

// Writes the configuration the chosen window manager needs into `folder` and returns the command
// for it; nothing is started here. The subfolders of `folder` must exist already, because the
// streams do not create them.
WindowManagerStart windowManagerStart(WindowManagerKind kind, const std::string& folder) {
    WindowManagerStart start;
    if (kind == WindowManagerKind::jwm) {
        // JWM reads ~/.jwmrc (HOME is the session's): one desktop, no tray, no key bindings.
        std::ofstream(folder + "/home/.jwmrc")
            << "<?xml version=\"1.0\"?>\n<JWM>\n<Desktops width=\"1\" height=\"1\"/>\n</JWM>\n";
        start.name = "jwm";
        start.options.argv = {"jwm"};
        // Entries here replace the same names in the inherited environment, for this child only.
        start.options.environment = {{"HOME", folder + "/home"}};
    } else if (kind == WindowManagerKind::i3) {
        // A tiling window manager. The packaged configuration starts a wizard: this one only
        // names a font, so i3 binds no keys and shows no bar.
        std::ofstream(folder + "/i3.config") << "font pango:monospace 8\n";
        start.name = "i3";
        start.package = "i3-wm";
        start.options.argv = {"i3", "-c", folder + "/i3.config"};
    } else if (kind == WindowManagerKind::bspwm) {
        // A tiling window manager that hides windows through _NET_WM_STATE_HIDDEN only. It is
        // configured by a program it runs at start; without one it has no desktop to put
        // windows on.
        const auto rc = folder + "/bspwmrc";
        std::ofstream(rc) << "#!/bin/sh\nbspc monitor -d one\n";
        // bspwm executes this file, so it needs the execute permission, which a newly written file
        // lacks.
        std::filesystem::permissions(rc, std::filesystem::perms::owner_all);
        start.name = "bspwm";
        start.options.argv = {"bspwm", "-c", rc};
    } else {
        // An empty private configuration folder: openbox reads its system defaults, never the
        // developer's own rc.xml. Themes still come from the system data folders.
        start.name = "openbox";
        start.options.argv = {"openbox", "--sm-disable"};
        if (kind == WindowManagerKind::openboxStill) {
            start.options.argv.insert(start.options.argv.end(),
                                      {"--config-file", stillOpenboxConfiguration(folder)});
        }
        // These override the session-wide values that start() sets, where XDG_DATA_DIRS is a
        // private folder without themes.
        start.options.environment = {{"XDG_CONFIG_HOME", folder + "/openbox-config"},
                                     {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"}};
    }
    // Both openbox kinds share the name and therefore openbox.log.
    start.options.logPath = folder + "/" + start.name + ".log";
    return start;
}

}  // namespace

DesktopStart DesktopSession::start(WindowManagerKind kind) {
    // Owned from the first step, so every early return below runs the destructor, which copes with
    // a session that is only partly set up.
    std::unique_ptr<DesktopSession> session(new DesktopSession);
    std::error_code error;
    auto pattern =
        (std::filesystem::temp_directory_path(error) / "vormelo-desktop-XXXXXX").string();
    // mkdtemp replaces the X characters in place, which is why the pattern is a modifiable string.
    if (mkdtemp(pattern.data()) == nullptr) {
        return {nullptr, "cannot create a temporary folder: " + std::string(strerror(errno))};
    }
    session->folder_ = pattern;
    const auto& folder = session->folder_;
    for (const char* sub : {"home", "config", "data", "cache", "share", "openbox-config"}) {
        std::filesystem::create_directories(folder + "/" + sub, error);
    }
    const auto runtime = folder + "/runtime";
    // The XDG specification requires a runtime folder that only its owner can access, hence mode
    // 0700 and a separate call from the folders above.
    if (mkdir(runtime.c_str(), 0700) != 0) {
        return {nullptr, "cannot create the runtime folder"};
    }

    if (!session->startServer()) {
        return {nullptr, "cannot start a private Xvfb (is the package xvfb installed?); see " +
                             folder + "/xvfb.log"};
    }

    // From here on every client this process starts sees only the private desktop.
    setenv("DISPLAY", session->display_.c_str(), 1);
    setenv("HOME", (folder + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    setenv("XDG_DATA_DIRS", (folder + "/share").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // These three would lead clients to the developer's own session manager, message bus and X
    // credentials in spite of the new DISPLAY.
    unsetenv("SESSION_MANAGER");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XAUTHORITY");

    // The server is started with a single screen, so the first root is the one to use. The
    // property checks below need it.
    session->root_ = xcb_setup_roots_iterator(xcb_get_setup(session->connection_)).data->root;

    const auto windowManager = windowManagerStart(kind, folder);
    const auto& name = windowManager.name;
    session->windowManager_ = ChildProcess::spawn(windowManager.options);
    if (!session->windowManager_) {
        const auto& package = windowManager.package.empty() ? name : windowManager.package;
        return {nullptr, "cannot start " + name + " (is the package " + package + " installed?)"};
    }
    // EWMH "_NET_SUPPORTING_WM_CHECK": the root names a child window that names itself.
    const bool ready = waitUntil(
        [&] {
            // Comparing the two values also rejects a root property that names a vanished window:
            // reading from that window fails and gives nothing, which differs from `check`.
            const auto check = windowProperty(*session, session->root_, "_NET_SUPPORTING_WM_CHECK");
            return check && windowProperty(*session, *check, "_NET_SUPPORTING_WM_CHECK") == check;
        },
        startDeadline);
    if (!ready) {
        return {nullptr, name + " did not announce itself; see " + windowManager.options.logPath};
    }
    // openbox announces itself before its event loop listens; a window mapped in between
    // stays unmanaged. Map a probe window (again) until the window manager manages it.
    {
        xcb_connection_t* c = session->connection_;
        const xcb_window_t probe = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, session->root_, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        bool managed = false;
        for (int attempt = 0; attempt < 50 && !managed; ++attempt) {
            // Unmapping first makes the next map a fresh request; mapping a window that is already
            // mapped would do nothing. On the first attempt the unmap has no effect.
            xcb_unmap_window(c, probe);
            xcb_map_window(c, probe);
            xcb_flush(c);
            // Up to 50 attempts of 200 ms give the window manager about 10 seconds.
            managed = waitUntil(
                [&] {
                    const auto list = session->property32(session->root_, "_NET_CLIENT_LIST");
                    return list && std::find(list->begin(), list->end(), probe) != list->end();
                },
                std::chrono::milliseconds(200));
        }
        xcb_destroy_window(c, probe);
        xcb_flush(c);
        // Also waits until the destroyed probe has left the list, so a test's first look at the
        // clients does not find it. A list property that is gone altogether counts as well.
        if (!managed || !waitUntil([&] {
                const auto list = session->property32(session->root_, "_NET_CLIENT_LIST");
                return !list || std::find(list->begin(), list->end(), probe) == list->end();
            })) {
            return {nullptr, name + " does not manage windows"};
        }
    }
    return {std::move(session), {}};
}

// Tries display numbers until one Xvfb is up and its connection proves to be ours. On success
// `server_`, `display_` and `connection_` are set together; a rejected attempt clears the server
// and the connection before the next.
bool DesktopSession::startServer() {
    // A display number of our own, away from the usual ones, then proof that the server we reach
    // there is the one we started.
    const int first = 100 + static_cast<int>(getpid() % 800);
    for (int attempt = 0; attempt < 40; ++attempt) {
        // With PID 4321 the first number is 100 + 321 = 421, then 428, 435 and so on. Test
        // binaries running in parallel thus usually begin at different numbers, and the 40
        // attempts reach at most 899 + 273 = 1172.
        const int number = first + attempt * 7;
        if (displayInUse(number)) {
            continue;
        }
        int displayPipe[2];
        // Close-on-exec keeps both ends from leaking into other children; the server gets its end
        // as descriptor 3.
        if (pipe2(displayPipe, O_CLOEXEC) != 0) {
            return false;
        }
        SpawnOptions server;
        // setpriv: the server ends with this process even if the process crashes.
        std::string displayName = ":";
        displayName += std::to_string(number);
        // setpriv replaces itself with Xvfb and keeps its PID, which the comparison with
        // serverPid() relies on. -noreset keeps the server from resetting itself when its last
        // client disconnects.
        server.argv = {"setpriv",    "--pdeathsig", "TERM",    "Xvfb", displayName,
                       "-displayfd", "3",           "-screen", "0",    "1920x1080x24",
                       "-nolisten",  "tcp",         "-noreset"};
        server.logPath = folder_ + "/xvfb.log";
        server.descriptor3 = displayPipe[1];
        server_ = ChildProcess::spawn(server);
        // This copy must be closed before reading: while it is open, a server that dies early
        // would give no end of file and the read would last until the deadline.
        close(displayPipe[1]);
        const auto reported =
            server_ ? readDisplayNumber(displayPipe[0], startDeadline) : std::nullopt;
        close(displayPipe[0]);
        if (!server_) {
            // A program that cannot be started will not start under another number either, so
            // there is no retry.
            return false;
        }
        // No report at all differs from the expected number too, so a server that died or stayed
        // silent also leads to the next number.
        if (reported != displayName.substr(1)) {
            server_.reset();
            continue;
        }
        display_ = displayName;
        connection_ = xcb_connect(display_.c_str(), nullptr);
        // Another server could have taken the number between displayInUse() and the start; the PID
        // at the other end of the socket settles which one answered.
        if (!xcb_connection_has_error(connection_) && serverPid(connection_) == server_->pid()) {
            return true;
        }
        // XCB returns a connection object even when connecting fails, and it has to be released in
        // that case too.
        xcb_disconnect(connection_);
        connection_ = nullptr;
        server_.reset();
    }
    return false;
}

// Goes in reverse order of the start: our connection, the window manager while its display still
// exists, then the server. The folder comes last because the processes have their logs and
// configuration in it.
DesktopSession::~DesktopSession() {
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
    }
    windowManager_.reset();
    server_.reset();
    if (!folder_.empty()) {
        std::error_code error;
        // The error code overload does not throw for file system errors, which would be fatal in a
        // destructor.
        std::filesystem::remove_all(folder_, error);
    }
}

// Creates the atom if the server does not know it yet, so asking for an unused name still gives a
// valid atom. Each call is a round trip, and a failed one gives XCB_ATOM_NONE.
xcb_atom_t DesktopSession::atom(const std::string& name) const {
    auto* reply = xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr);
    const xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return result;
}

// Separates a property that exists but is empty, which gives an empty list, from one that is
// absent, has another format or belongs to a window that no longer exists, which all give nothing.
std::optional<std::vector<std::uint32_t>> DesktopSession::property32(
    xcb_window_t window, const std::string& name) const {
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16),
        &error);
    free(error);
    if (reply == nullptr) {
        return std::nullopt;
    }
    std::optional<std::vector<std::uint32_t>> result;
    if (reply->format == 32 && reply->type != XCB_ATOM_NONE) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // The value length is in bytes, and XCB packs format 32 values as four bytes each, so 12
        // bytes make three values.
        result.emplace(values, values + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return result;
}

bool DesktopSession::hasProperty(xcb_window_t window, const std::string& name) const {
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
        &error);
    free(error);
    const bool present = reply != nullptr && reply->type != XCB_ATOM_NONE;
    free(reply);
    return present;
}

std::vector<xcb_window_t> DesktopSession::clientList() const {
    // A missing or unreadable list counts as no clients. The waits below inherit this:
    // waitForClientGone() then succeeds and waitForClient() keeps waiting.
    return property32(root_, "_NET_CLIENT_LIST").value_or(std::vector<xcb_window_t>{});
}

std::optional<xcb_window_t> DesktopSession::activeWindow() const {
    // EWMH stores None when no window is active, so the result can hold 0 as well as be empty.
    return windowProperty(*this, root_, "_NET_ACTIVE_WINDOW");
}

// Rectangle of the window with its decorations, in root coordinates. A client at (101, 121) of 200
// x 100 with extents 1, 1, 20, 5 gives (100, 101) and 202 x 125.
std::optional<OuterFrame> DesktopSession::outerFrame(xcb_window_t window) const {
    xcb_generic_error_t* error = nullptr;
    auto* geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), &error);
    free(error);
    if (geometry == nullptr) {
        return std::nullopt;
    }
    // The geometry's own position is relative to the parent, which is the frame once the window
    // manager has reparented the window, so the client's origin is translated to the root.
    auto* position = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), &error);
    free(error);
    if (position == nullptr) {
        free(geometry);
        return std::nullopt;
    }
    // EWMH _NET_FRAME_EXTENTS: left, right, top, bottom.
    const auto extents =
        property32(window, "_NET_FRAME_EXTENTS").value_or(std::vector<std::uint32_t>{0, 0, 0, 0});
    const auto extent = [&](std::size_t i) {
        // A property with fewer than four values counts as zero for the rest.
        return i < extents.size() ? static_cast<int>(extents[i]) : 0;
    };
    OuterFrame frame{position->dst_x - extent(0), position->dst_y - extent(2),
                     geometry->width + extent(0) + extent(1),
                     geometry->height + extent(2) + extent(3)};
    free(geometry);
    free(position);
    return frame;
}

void DesktopSession::sync() const {
    // The server handles one connection's requests in order, so once this cheap request is
    // answered, the earlier ones on this connection have been processed. It says nothing about
    // other clients or the window manager.
    free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

// Asks the window manager for the frame extents of a window that is never mapped and waits for the
// property to appear on it. An answer shows that it is handling events again and has got as far as
// this request. False when it does not answer in time or the request fails.
bool DesktopSession::windowManagerRoundTrip(std::chrono::milliseconds deadline) const {
    xcb_connection_t* c = connection_;
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = probe;
    request.type = atom("_NET_REQUEST_FRAME_EXTENTS");
    const auto answered = [&] { return property32(probe, "_NET_FRAME_EXTENTS").has_value(); };
    // A window manager that is still starting can take the request off the connection without
    // handling it until the next event wakes it up (openbox does): ask again now and then.
    const auto end = std::chrono::steady_clock::now() + deadline;
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < end) {
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_send_event_checked(c, 0, root_,
                                                        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                                                            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                                        reinterpret_cast<const char*>(&request)));
        if (error != nullptr) {
            free(error);
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // Waits at most 200 ms before asking again, and less when the deadline is nearer.
        done = waitUntil(answered, std::min(left, std::chrono::milliseconds(200)));
    }
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    return done;
}

bool DesktopSession::waitForClient(xcb_window_t window, std::chrono::milliseconds deadline) const {
    return waitUntil(
        [&] {
            const auto clients = clientList();
            return std::find(clients.begin(), clients.end(), window) != clients.end();
        },
        deadline);
}

bool DesktopSession::waitForClientGone(xcb_window_t window,
                                       std::chrono::milliseconds deadline) const {
    return waitUntil(
        [&] {
            const auto clients = clientList();
            return std::find(clients.begin(), clients.end(), window) == clients.end();
        },
        deadline);
}

// `before` has to be taken with clientList() before the client is started; otherwise its window
// may already be in it and is never reported. If several windows are new, the first in list order
// is returned.
std::optional<xcb_window_t> DesktopSession::waitForNewClient(
    const std::vector<xcb_window_t>& before, std::chrono::milliseconds deadline) const {
    std::optional<xcb_window_t> found;
    waitUntil(
        [&] {
            for (const auto window : clientList()) {
                if (std::find(before.begin(), before.end(), window) == before.end()) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        deadline);
    return found;
}

std::optional<CommandResult> DesktopSession::run(const std::vector<std::string>& argv) const {
    // The command finds the private desktop through the DISPLAY that start() put into this
    // process's environment.
    return runCommand(argv);
}

std::optional<ChildProcess> DesktopSession::spawn(const std::vector<std::string>& argv) const {
    SpawnOptions options;
    options.argv = argv;
    // Clients started here share one log file, which receives standard output too because it is
    // not piped. The caller owns the returned process, which ends with that object.
    options.logPath = folder_ + "/clients.log";
    return ChildProcess::spawn(options);
}

}  // namespace vormelo::desktop
