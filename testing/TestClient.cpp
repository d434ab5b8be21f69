/*
 * Runs the test client program and reads the windows it reports. start() connects both pipes,
 * since window lines come from its output and commands go to its input; each nextWindow() consumes
 * one line, so windows arrive in the order printed.
 */
#include "testing/TestClient.h"

#include <cstdlib>

#include "testing/DesktopSession.h"

namespace vormelo::desktop {

const char* testClientPath() {
    return VORMELO_TESTCLIENT_PATH;
}

std::optional<TestClient> TestClient::start(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{testClientPath()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    SpawnOptions options;
    options.argv = argv;
    options.pipeStdin = true;
    options.pipeStdout = true;
    auto process = ChildProcess::spawn(options);
    if (!process) {
        return std::nullopt;
    }
    return TestClient(std::move(*process));
}

std::optional<xcb_window_t> TestClient::nextWindow(std::chrono::milliseconds deadline) {
    const auto line = process_.readLine(deadline);
    const std::string prefix = "window ";
    if (!line || line->rfind(prefix, 0) != 0) {
        return std::nullopt;
    }
    char* end = nullptr;
    // Base 16 accepts the 0x prefix: "window 0x1c00007" gives 0x1c00007. Text without hex digits,
    // and id 0, are rejected.
    const auto id = std::strtoul(line->c_str() + prefix.size(), &end, 16);
    if (end == line->c_str() + prefix.size() || id == 0) {
        return std::nullopt;
    }
    return static_cast<xcb_window_t>(id);
}

// The two waits have separate deadlines, and a window that never becomes managed is still
// consumed.
std::optional<xcb_window_t> TestClient::nextManagedWindow(const DesktopSession& session) {
    const auto window = nextWindow();
    if (!window || !session.waitForClient(*window)) {
        return std::nullopt;
    }
    return window;
}

}  // namespace vormelo::desktop
