#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/WaitFor.h"

namespace vormelo::desktop {

class DesktopSession;

// Our own X client, `vormelo-testclient`, run by a test. Its arguments describe one or more
// windows (see testing/testclient/Options.h for the full list), e.g.
//   TestClient::start({"--title", "Notes", "--class", "notes,Notes", "--min", "200x100"})
//   TestClient::start({"--count", "50"})
//   TestClient::start({"--title", "main", "--", "--type", "dialog", "--transient-for-previous"})
// It prints "window 0x…" for each window once mapped; commands on standard input act on its
// windows: "destroy <id>", "title <id> <text>", "quit".
class TestClient {
public:
    static std::optional<TestClient> start(const std::vector<std::string>& arguments);

    pid_t pid() const { return process_.pid(); }
    // The id of the next window the client has mapped; nothing if none comes before the deadline.
    std::optional<xcb_window_t> nextWindow(
        std::chrono::milliseconds deadline = std::chrono::seconds(5));
    // The next window, once the window manager manages it (it is in _NET_CLIENT_LIST).
    std::optional<xcb_window_t> nextManagedWindow(const DesktopSession& session);
    bool command(const std::string& line) { return process_.writeLine(line); }
    // Like a crash: SIGKILL, the server then destroys the windows.
    void kill() { process_.kill(); }
    ChildProcess& process() { return process_; }

private:
    explicit TestClient(ChildProcess process) : process_(std::move(process)) {}
    ChildProcess process_;
};

// A window id as the client's commands take it ("destroy 0x1a00007").
inline std::string windowIdText(xcb_window_t window) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", window);
    return text;
}

// Path of the vormelo-testclient program built with the tests.
const char* testClientPath();

}  // namespace vormelo::desktop
