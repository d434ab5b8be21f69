// vormelo-testclient: opens the windows described on the command line (see WindowOptions.h), prints
// "window 0x<id>" for each once it is mapped, and obeys commands on standard input:
//   destroy <id>          destroys one of its windows
//   title <id> <text>     sets _NET_WM_NAME and WM_NAME
//   quit                  (or end of input) exits
// Plain xcb on purpose: no toolkit adds properties or changes hints behind the test's back.
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "testing/testclient/WindowOptions.h"

namespace vormelo::testclient {
namespace {

// Creates X11 windows from parsed options, writes their properties, then serves text commands
// until standard input ends, "quit" arrives or the X connection fails. run() parses the arguments,
// connects, calls open() for each requested window, waits in sync() and prints the ids. After that
// one poll loop feeds X events to handle() and complete input lines to runCommand(). Both act on
// the same connection, and runCommand() accepts only ids that open() recorded. Property writes go
// through setProperty(), which resolves names through the atom cache.
class Client {
public:
    explicit Client(xcb_connection_t* connection)
        : connection_(connection),
          screen_(xcb_setup_roots_iterator(xcb_get_setup(connection)).data) {}

    // Interning costs a round trip to the server, so results are cached by name; setProperty() can
    // then ask for the same atom for every piece it sends. The 0 argument (only_if_exists) makes
    // the server create a name it does not know yet. A missing reply is cached as XCB_ATOM_NONE.
    xcb_atom_t atom(const std::string& name) {
        const auto known = atoms_.find(name);
        if (known != atoms_.end()) {
            return known->second;
        }
        auto* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
            nullptr);
        const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(reply);
        atoms_[name] = value;
        return value;
    }

    // Writes in pieces so that megabyte values fit in ordinary requests.
    void setProperty(xcb_window_t window, const std::string& name, xcb_atom_t type, int format,
                     const void* data, std::size_t bytes) {
        // 65536 is a multiple of 1, 2 and 4, so a piece boundary never splits a 16-bit or 32-bit
        // unit.
        constexpr std::size_t piece = 1 << 16;
        const auto* cursor = static_cast<const std::uint8_t*>(data);
        const auto unit = static_cast<std::size_t>(format / 8);
        std::size_t offset = 0;
        // The body runs at least once, so an empty value still creates the property with zero
        // units. A title of 1048576 bytes takes 16 rounds: the first replaces the old value, the
        // other 15 append to it.
        do {
            const std::size_t length = std::min(piece, bytes - offset);
            // The protocol counts units of the given format, not bytes: 72 bytes at format 32 are
            // sent as length 18.
            xcb_change_property(connection_,
                                offset == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND, window,
                                atom(name), type, static_cast<std::uint8_t>(format),
                                static_cast<std::uint32_t>(length / unit), cursor + offset);
            offset += length;
        } while (offset < bytes);
    }

    void setTitle(xcb_window_t window, const std::string& title, bool legacy) {
        if (!legacy) {
            setProperty(window, "_NET_WM_NAME", atom("UTF8_STRING"), 8, title.data(), title.size());
        }
        setProperty(window, "WM_NAME", XCB_ATOM_STRING, 8, title.data(), title.size());
    }

    // The order of steps matters: own properties first, then raw ones, then deletions, and mapping
    // last. `previous` is the window opened just before this one, or 0 for the first.
    xcb_window_t open(const WindowOptions& options, xcb_window_t previous) {
        const xcb_window_t window = xcb_generate_id(connection_);
        // Values in the order of their mask bits.
        const std::uint32_t values[] = {
            screen_->white_pixel, options.overrideRedirect ? 1u : 0u,
            XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE};
        // A SizeValue doubles as a point here: width carries x and height carries y.
        const auto x = options.position ? options.position->width : 0;
        const auto y = options.position ? options.position->height : 0;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root,
                          static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          static_cast<std::uint16_t>(options.size.width),
                          static_cast<std::uint16_t>(options.size.height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);

        setTitle(window, options.title, options.legacyTitle);
        // WM_CLASS is two strings, each ended by a NUL. The defaults give 18 + 1 + 17 + 1 = 37
        // bytes, and both terminators count in the property length.
        std::string wmClass = options.instanceName + '\0' + options.className + '\0';
        setProperty(window, "WM_CLASS", XCB_ATOM_STRING, 8, wmClass.data(), wmClass.size());
        char host[256] = {};
        // One byte less than the buffer is offered, so the zero-filled last byte still ends the
        // string if the host name is cut short.
        gethostname(host, sizeof host - 1);
        setProperty(window, "WM_CLIENT_MACHINE", XCB_ATOM_STRING, 8, host, strlen(host));
        if (options.pid) {
            const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
            setProperty(window, "_NET_WM_PID", XCB_ATOM_CARDINAL, 32, &pid, 4);
        }
        // Announcing WM_DELETE_WINDOW makes a window manager ask for closing with a client
        // message, which handle() answers, instead of cutting the connection and taking every
        // window with it.
        const xcb_atom_t protocols[] = {atom("WM_DELETE_WINDOW")};
        setProperty(window, "WM_PROTOCOLS", XCB_ATOM_ATOM, 32, protocols, sizeof protocols);
        // ICCCM 4.1.2.4 WM_HINTS: flags (InputHint | StateHint), input, initial state.
        const std::uint32_t hints[9] = {1 | 2, 1, options.iconic ? 3u : 1u, 0, 0, 0, 0, 0, 0};
        // With --iconic the third word is 3 (IconicState), otherwise 1 (NormalState); the flags 1
        // | 2 mark the input and state words as valid.
        setProperty(window, "WM_HINTS", XCB_ATOM_WM_HINTS, 32, hints, sizeof hints);
        writeSizeHints(window, options);
        if (options.type) {
            std::string upper;
            for (const char c : *options.type) {
                upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE_" + upper);
            setProperty(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, 32, &type, 4);
        }
        // --transient-for-previous wins over an explicit id. For the first window `previous` is 0,
        // so no property is written; with --count 3, each later copy is transient for the one
        // before it.
        const xcb_window_t transientFor =
            options.transientForPrevious ? previous : options.transientFor.value_or(0);
        if (transientFor != 0) {
            setProperty(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW, 32, &transientFor, 4);
        }
        // Writing _NET_WM_STATE directly works as an initial state because the window is not
        // mapped yet; on a managed window a client has to ask through messages to the root window.
        std::vector<xcb_atom_t> states;
        if (options.fullScreen) {
            states.push_back(atom("_NET_WM_STATE_FULLSCREEN"));
        }
        if (options.maximized) {
            states.push_back(atom("_NET_WM_STATE_MAXIMIZED_VERT"));
            states.push_back(atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
        }
        if (!states.empty()) {
            setProperty(window, "_NET_WM_STATE", XCB_ATOM_ATOM, 32, states.data(),
                        states.size() * 4);
        }
        if (!options.icon.empty()) {
            setProperty(window, "_NET_WM_ICON", XCB_ATOM_CARDINAL, 32, options.icon.data(),
                        options.icon.size() * 4);
        }
        // Raw values come after the client's own, and their first piece replaces, so a raw
        // property of the same name wins.
        for (const auto& raw : options.rawProperties) {
            setProperty(window, raw.name, atom(raw.type), raw.format, raw.bytes.data(),
                        raw.bytes.size());
        }
        // Deletions follow all writes: a name given both as a raw property and for deletion ends
        // up absent.
        for (const auto& name : options.deletedProperties) {
            xcb_delete_property(connection_, window, atom(name));
        }
        // Mapping comes last so that a window manager reacting to the map request finds the
        // complete set of properties.
        xcb_map_window(connection_, window);
        windows_.push_back(window);
        return window;
    }

    // ICCCM 4.1.2.3 WM_NORMAL_HINTS: 18 values, flags first.
    void writeSizeHints(xcb_window_t window, const WindowOptions& options) {
        std::int32_t hints[18] = {};
        enum : std::int32_t {
            userPosition = 1,
            programSize = 8,
            minimumSize = 16,
            maximumSize = 32,
            resizeIncrement = 64,
            baseSize = 256,
            windowGravity = 512
        };
        // Size and gravity are always declared; other flags are added only with their fields, as a
        // field without its flag is ignored. For 300 x 200 with --min 100x50 the flags become 8 +
        // 512 + 16 = 536, with 100 and 50 in words 5 and 6.
        hints[0] = programSize | windowGravity;
        hints[3] = options.size.width;
        hints[4] = options.size.height;
        hints[17] = 1;  // NorthWest
        if (options.position) {
            hints[0] |= userPosition;
            hints[1] = options.position->width;
            hints[2] = options.position->height;
        }
        if (options.minimum) {
            hints[0] |= minimumSize;
            hints[5] = options.minimum->width;
            hints[6] = options.minimum->height;
        }
        if (options.maximum) {
            hints[0] |= maximumSize;
            hints[7] = options.maximum->width;
            hints[8] = options.maximum->height;
        }
        if (options.increment) {
            hints[0] |= resizeIncrement;
            hints[9] = options.increment->width;
            hints[10] = options.increment->height;
        }
        if (options.base) {
            // Words 11 to 14 are the aspect ratios; they stay 0 and their flag stays unset, so
            // base size starts at word 15.
            hints[0] |= baseSize;
            hints[15] = options.base->width;
            hints[16] = options.base->height;
        }
        setProperty(window, "WM_NORMAL_HINTS", XCB_ATOM_WM_SIZE_HINTS, 32, hints, sizeof hints);
    }

    // The server handles one client's requests in order, so a reply to this harmless query shows
    // that everything sent before it has been processed. The reply's content is not used.
    void sync() {
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    bool owns(xcb_window_t window) const {
        for (const auto w : windows_) {
            if (w == window) {
                return true;
            }
        }
        return false;
    }

    // Returns false on "quit".
    bool runCommand(const std::string& line) {
        char verb[16] = {};
        unsigned long id = 0;
        int consumed = 0;
        // %n stores how far parsing got after the id and the blanks behind it, which is where a
        // title's text begins. A blank line converts nothing and is ignored; "quit" needs no id,
        // so one conversion is enough.
        if (std::sscanf(line.c_str(), "%15s %lx %n", verb, &id, &consumed) < 1) {
            return true;
        }
        const std::string command = verb;
        if (command == "quit") {
            return false;
        }
        const auto window = static_cast<xcb_window_t>(id);
        // A line without a readable id leaves 0 here, which no opened window has, so it is
        // reported and gets no "done" answer.
        if (!owns(window)) {
            std::cerr << "vormelo-testclient: not my window: " << line << "\n";
            return true;
        }
        if (command == "destroy") {
            xcb_destroy_window(connection_, window);
        } else if (command == "title") {
            setTitle(window, line.substr(static_cast<std::size_t>(consumed)), false);
        } else if (command == "unmap") {
            xcb_unmap_window(connection_, window);
        } else if (command == "map") {
            xcb_map_window(connection_, window);
        }
        // The answer is printed after the round trip, so a test that reads "done" can inspect the
        // result at once; std::endl pushes it through a pipe without delay.
        sync();
        std::cout << "done " << command << std::endl;
        return true;
    }

    void handle(xcb_generic_event_t* event) {
        // The top bit marks events sent by another client, as window manager messages are; masking
        // it off lets the type compare equal.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->data.data32[0] == atom("WM_DELETE_WINDOW")) {
                xcb_destroy_window(connection_, message->window);
                // The loop goes back to sleep in poll() after this, so the request has to leave
                // the output buffer now.
                xcb_flush(connection_);
            }
        }
    }

private:
    xcb_connection_t* connection_;
    // Points into the connection's setup data, so it is valid only until run() disconnects.
    xcb_screen_t* screen_;
    std::map<std::string, xcb_atom_t> atoms_;
    std::vector<xcb_window_t> windows_;
};

// Returns 2 when no windows could be parsed, 1 when the display cannot be reached and 0 after the
// command loop ends.
int run(const std::vector<std::string>& arguments) {
    const auto parsed = parseWindowOptions(arguments);
    if (parsed.windows.empty()) {
        std::cerr << "vormelo-testclient: " << parsed.error << "\n";
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::cerr << "vormelo-testclient: cannot connect to the X display\n";
        // xcb_connect returns an object even on failure, and it still has to be released.
        xcb_disconnect(connection);
        return 1;
    }
    Client client(connection);
    std::vector<xcb_window_t> opened;
    xcb_window_t previous = 0;
    for (const auto& options : parsed.windows) {
        for (int i = 0; i < options.count; ++i) {
            previous = client.open(options, previous);
            opened.push_back(previous);
        }
    }
    // The ids are printed only after the server has processed the creation requests, so a reader
    // can use them immediately.
    client.sync();
    for (const auto window : opened) {
        std::printf("window 0x%08x\n", window);
    }
    // Output to a pipe is buffered in full, and a waiting test would not see the ids without this.
    std::fflush(stdout);

    std::string input;
    bool running = true;
    while (running) {
        pollfd descriptors[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0},
                                 {STDIN_FILENO, POLLIN, 0}};
        // A signal can interrupt the wait; the descriptors are built afresh on the next round.
        if (poll(descriptors, 2, -1) < 0) {
            continue;
        }
        // One wake-up may bring several events, so the queue is drained; each event is heap memory
        // that the caller frees.
        while (auto* event = xcb_poll_for_event(connection)) {
            client.handle(event);
            free(event);
        }
        // A dead connection keeps its descriptor ready, so staying in the loop would spin.
        if (xcb_connection_has_error(connection)) {
            break;
        }
        // Any flag counts, not just POLLIN: a closed pipe may report only a hang-up, and read()
        // then returns 0 and ends the loop.
        if (descriptors[1].revents != 0) {
            char chunk[4096];
            const auto count = read(STDIN_FILENO, chunk, sizeof chunk);
            if (count <= 0) {
                break;
            }
            input.append(chunk, static_cast<std::size_t>(count));
            // A read can hold several lines or part of one. With "map 1a\nqu" the first line runs
            // and "qu" waits in `input` for the rest; lines after "quit" are not run.
            for (auto newline = input.find('\n'); running && newline != std::string::npos;
                 newline = input.find('\n')) {
                running = client.runCommand(input.substr(0, newline));
                input.erase(0, newline + 1);
            }
        }
    }
    xcb_disconnect(connection);
    return 0;
}

}  // namespace
}  // namespace vormelo::testclient

int main(int argc, char** argv) {
    return vormelo::testclient::run(std::vector<std::string>(argv + 1, argv + argc));
}
