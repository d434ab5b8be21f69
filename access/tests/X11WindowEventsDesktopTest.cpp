#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QCoreApplication>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "access/x11/X11WindowEvents.h"
#include "testing/DesktopEnvironment.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT()

namespace vormelo {
namespace {

using namespace std::chrono_literals;
using desktop::TestClient;
using ::testing::Contains;
using ::testing::Not;

std::string hex(std::uint32_t window) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", window);
    return text;
}

// The sockets this process has open.
std::set<int> openSockets() {
    std::set<int> sockets;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.string().starts_with("socket:")) {
            sockets.insert(std::stoi(entry.path().filename().string()));
        }
    }
    return sockets;
}

// A source of its own, whose socket the test can look into.
struct WatchedSource {
    static std::optional<WatchedSource> start() {
        const auto socketsBefore = openSockets();
        WatchedSource source;
        source.events = X11WindowEvents::start(nullptr, ::getpid());
        std::vector<int> added;
        std::ranges::set_difference(openSockets(), socketsBefore, std::back_inserter(added));
        if (source.events == nullptr || added.size() != 1) {
            return std::nullopt;
        }
        source.socket = added.front();
        return source;
    }
    // What the server has sent that the source has not read yet.
    int unreadBytes() const {
        int bytes = 0;
        return ::ioctl(socket, FIONREAD, &bytes) == 0 ? bytes : -1;
    }
    // Waits until the server has sent the source something, then runs the event loop until the
    // source has read all of it.
    bool readWhatArrives() const {
        return desktop::waitUntil([&] { return unreadBytes() > 0; }) && desktop::waitUntil([&] {
                   QCoreApplication::processEvents();
                   return unreadBytes() == 0;
               });
    }

    std::unique_ptr<X11WindowEvents> events;
    int socket = -1;
};

// Another client holding the server: only its own requests are carried out until it lets go,
// which it does at the latest after 20 s, so that an event loop stuck waiting for the server
// fails a test instead of hanging it.
class ServerGrab {
public:
    explicit ServerGrab(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_)) {
            return;
        }
        xcb_grab_server(connection_);
        grabbed_ = true;
        watchdog_ = std::thread([this] {
            std::unique_lock guard(lock_);
            if (!released_.wait_for(guard, 20s, [&] { return !grabbed_; })) {
                guard.unlock();
                release();
            }
        });
    }
    ~ServerGrab() {
        release();
        if (watchdog_.joinable()) {
            watchdog_.join();
        }
        xcb_disconnect(connection_);
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

    xcb_connection_t* connection() const { return connection_; }
    bool held() {
        std::lock_guard guard(lock_);
        return grabbed_;
    }
    // A round trip: every request of the grabbing client has been carried out.
    void sync() {
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    void release() {
        {
            std::lock_guard guard(lock_);
            if (!grabbed_)
                return;
            xcb_ungrab_server(connection_);
            xcb_flush(connection_);
            grabbed_ = false;
        }
        released_.notify_all();
    }

private:
    xcb_connection_t* connection_;
    std::mutex lock_;
    std::condition_variable released_;
    bool grabbed_ = false;
    std::thread watchdog_;
};

void runEventLoop(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
    }
}

// Every signal of one event source, as lines of text in arrival order.
class EventLog {
public:
    explicit EventLog(WindowEvents& events) {
        QObject::connect(&events, &WindowEvents::windowCreated, [this](WindowElement e, int pid) {
            lines.push_back("created " + hex(e.window) + " " + std::to_string(pid));
        });
        QObject::connect(&events, &WindowEvents::windowDestroyed, [this](WindowElement e) {
            lines.push_back("destroyed " + hex(e.window));
        });
        QObject::connect(&events, &WindowEvents::windowDeminimized, [this](WindowElement e) {
            lines.push_back("deminimized " + hex(e.window));
        });
        QObject::connect(&events, &WindowEvents::applicationLaunched,
                         [this](int pid) { lines.push_back("launched " + std::to_string(pid)); });
        QObject::connect(&events, &WindowEvents::applicationTerminated,
                         [this](int pid) { lines.push_back("terminated " + std::to_string(pid)); });
        QObject::connect(&events, &WindowEvents::activeSpaceChanged,
                         [this] { lines.push_back("space"); });
        QObject::connect(&events, &WindowEvents::displayConfigurationChanged,
                         [this] { lines.push_back("displays"); });
        QObject::connect(&events, &WindowEvents::connectionLost,
                         [this] { lines.push_back("lost"); });
    }

    bool has(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Index of `line`, or -1.
    long indexOf(const std::string& line) const {
        auto it = std::find(lines.begin(), lines.end(), line);
        return it == lines.end() ? -1 : it - lines.begin();
    }

    std::vector<std::string> lines;
};

class X11WindowEventsTest : public desktop::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        events = X11WindowEvents::start(nullptr, ::getpid());
        ASSERT_NE(events, nullptr);
        log = std::make_unique<EventLog>(*events);
    }

    // The client's next window once it is managed; a failure that says why when it is not.
    std::optional<xcb_window_t> managedWindow(TestClient& client) {
        const auto window = client.nextWindow();
        if (!window) {
            ADD_FAILURE() << "the test client announced no window";
            return std::nullopt;
        }
        if (!desktop().waitForClient(*window)) {
            ADD_FAILURE() << "window " << hex(*window) << " was not managed; client list "
                          << ::testing::PrintToString(desktop().clientList());
            return std::nullopt;
        }
        return window;
    }

    // The client's next `count` windows once each is managed and `target` has announced it.
    std::vector<xcb_window_t> announcedWindows(TestClient& client, int count,
                                               const EventLog& target) {
        std::vector<xcb_window_t> windows;
        for (int i = 0; i < count; ++i) {
            const auto window = managedWindow(client);
            if (!window || !waitForLineIn(target, "created " + hex(*window) + " " +
                                                      std::to_string(client.pid()))) {
                ADD_FAILURE() << "window " << i << " of the client was not announced";
                break;
            }
            windows.push_back(*window);
        }
        return windows;
    }

    // Runs the Qt event loop until `line` has arrived (in `target`, by default the fixture's).
    bool waitForLine(const std::string& line, std::chrono::milliseconds deadline = 5s) {
        return waitForLineIn(*log, line, deadline);
    }
    bool waitForLineIn(const EventLog& target, const std::string& line,
                       std::chrono::milliseconds deadline = 5s) {
        return desktop::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return target.has(line);
            },
            deadline);
    }

    // Switches the desktop and waits until `target` has reported it: X delivers the events of one
    // connection in order, so everything the server sent `target` before has been handled.
    bool marker(EventLog& target) {
        const auto spaces = [&] {
            return std::count(target.lines.begin(), target.lines.end(), "space");
        };
        const auto before = spaces();
        const auto current = desktop().property32(desktop().root(), "_NET_CURRENT_DESKTOP");
        const std::uint32_t other = current && !current->empty() && (*current)[0] == 0 ? 1 : 0;
        if (!desktop().run({"wmctrl", "-s", std::to_string(other)})) {
            return false;
        }
        return desktop::waitUntil([&] {
            QCoreApplication::processEvents();
            return spaces() > before;
        });
    }

    // Whether the window manager has put `window` in the iconic state (ICCCM 4.1.3.1).
    bool isMinimized(xcb_window_t window) {
        const auto state = desktop().property32(window, "WM_STATE");
        constexpr std::uint32_t iconicState = 3;
        return state && !state->empty() && (*state)[0] == iconicState;
    }

    // Minimises `windows` one after another and waits until the window manager has done it.
    bool minimizeAndWait(const std::vector<xcb_window_t>& windows) {
        std::string minimize;
        for (const auto window : windows)
            minimize += "xdotool windowminimize " + std::to_string(window) + "; ";
        return desktop().run({"bash", "-c", minimize}) && desktop::waitUntil([&] {
                   return std::all_of(windows.begin(), windows.end(),
                                      [&](xcb_window_t window) { return isMinimized(window); });
               });
    }

    std::unique_ptr<X11WindowEvents> events;
    std::unique_ptr<EventLog> log;
};

TEST_F(X11WindowEventsTest, ReportsLaunchCreateDestroyAndTerminateOfAProcess) {
    auto client = TestClient::start({"--title", "events", "--count", "2"});
    ASSERT_TRUE(client);
    const auto first = managedWindow(*client);
    const auto second = managedWindow(*client);
    ASSERT_TRUE(first && second);
    const std::string pid = std::to_string(client->pid());

    ASSERT_TRUE(waitForLine("created " + hex(*second) + " " + pid))
        << ::testing::PrintToString(log->lines);
    EXPECT_TRUE(log->has("created " + hex(*first) + " " + pid));
    EXPECT_LT(log->indexOf("launched " + pid), log->indexOf("created " + hex(*first) + " " + pid))
        << ::testing::PrintToString(log->lines);
    EXPECT_EQ(std::count(log->lines.begin(), log->lines.end(), "launched " + pid), 1);

    // One window closes: the process still has another, so it is not terminated.
    ASSERT_TRUE(client->command("destroy " + hex(*first)));
    ASSERT_TRUE(waitForLine("destroyed " + hex(*first)));

    client->kill();
    ASSERT_TRUE(waitForLine("terminated " + pid)) << ::testing::PrintToString(log->lines);
    EXPECT_LT(log->indexOf("destroyed " + hex(*second)), log->indexOf("terminated " + pid));
}

TEST_F(X11WindowEventsTest, ProcessThatOutlivesItsLastWindowIsTerminatedWhenItEnds) {
    auto client = TestClient::start({"--title", "lingering"});
    ASSERT_TRUE(client);
    const auto window = managedWindow(*client);
    ASSERT_TRUE(window);
    const std::string pid = std::to_string(client->pid());
    ASSERT_TRUE(waitForLine("launched " + pid));

    ASSERT_TRUE(client->command("destroy " + hex(*window)));
    // The end of the process is checked as the window goes, so a wrong answer would be here now.
    ASSERT_TRUE(waitForLine("destroyed " + hex(*window)));
    EXPECT_FALSE(log->has("terminated " + pid)) << "the process is still running";

    client->kill();
    EXPECT_TRUE(waitForLine("terminated " + pid));
}

TEST_F(X11WindowEventsTest, WindowWithoutNetWmPidIsAttributedThroughXResource) {
    auto client = TestClient::start({"--title", "anonymous", "--no-pid"});
    ASSERT_TRUE(client);
    const auto window = managedWindow(*client);
    ASSERT_TRUE(window);
    EXPECT_TRUE(waitForLine("created " + hex(*window) + " " + std::to_string(client->pid())))
        << ::testing::PrintToString(log->lines);
}

// _NET_WM_PID is written by the client: a value that is not a usable process identifier is
// ignored and the process is found through X-Resource instead.
TEST_F(X11WindowEventsTest, BrokenNetWmPidFallsBackToTheClientProcess) {
    const std::vector<std::string> brokenValues[] = {
        {"--property32", "_NET_WM_PID", "CARDINAL", "-1"},
        {"--property32", "_NET_WM_PID", "CARDINAL", "0"},
        {"--property32", "_NET_WM_PID", "STRING", "1234"},
        {"--property8", "_NET_WM_PID", "CARDINAL", "0102"},
    };
    for (const auto& broken : brokenValues) {
        std::vector<std::string> arguments = {"--title", "broken pid"};
        arguments.insert(arguments.end(), broken.begin(), broken.end());
        auto client = TestClient::start(arguments);
        ASSERT_TRUE(client);
        const auto window = managedWindow(*client);
        ASSERT_TRUE(window);
        const std::string pid = std::to_string(client->pid());
        EXPECT_TRUE(waitForLine("created " + hex(*window) + " " + pid))
            << ::testing::PrintToString(broken) << ::testing::PrintToString(log->lines);
        EXPECT_TRUE(log->has("launched " + pid)) << ::testing::PrintToString(broken);
        client->kill();
        EXPECT_TRUE(waitForLine("terminated " + pid)) << ::testing::PrintToString(broken);
    }
}

TEST_F(X11WindowEventsTest, ReportsARestoreFromMinimisedButNotTheMinimising) {
    auto client = TestClient::start({"--title", "restore me"});
    ASSERT_TRUE(client);
    const auto window = managedWindow(*client);
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitForLine("created " + hex(*window) + " " + std::to_string(client->pid())));

    ASSERT_TRUE(minimizeAndWait({*window}));
    ASSERT_TRUE(marker(*log));
    EXPECT_THAT(log->lines, Not(Contains("deminimized " + hex(*window))));

    // Back on the window's desktop (0), then activate it.
    ASSERT_TRUE(marker(*log));
    ASSERT_TRUE(desktop().run({"wmctrl", "-i", "-a", hex(*window)}));
    EXPECT_TRUE(waitForLine("deminimized " + hex(*window))) << ::testing::PrintToString(log->lines);
}

TEST_F(X11WindowEventsTest, ReportsEveryRestoreOfABurst) {
    auto client = TestClient::start({"--count", "3"});
    ASSERT_TRUE(client);
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < 3; ++i) {
        const auto window = managedWindow(*client);
        ASSERT_TRUE(window);
        windows.push_back(*window);
    }
    std::string restore;
    for (const auto window : windows) {
        ASSERT_TRUE(waitForLine("created " + hex(window) + " " + std::to_string(client->pid())));
        restore += "wmctrl -i -a " + hex(window) + " & ";
    }
    ASSERT_TRUE(minimizeAndWait(windows));
    ASSERT_TRUE(marker(*log));

    // The window manager restores them one right after the other: one pass reads them all.
    ASSERT_TRUE(desktop().run({"bash", "-c", restore + "wait"}));
    for (const auto window : windows) {
        EXPECT_TRUE(waitForLine("deminimized " + hex(window)))
            << ::testing::PrintToString(log->lines);
    }
}

// The server is slow to answer what a restored window's state is (another client holds it): the
// source asks and goes on, so the event loop keeps turning, and a change of the root that came
// after the restore is still reported after it.
TEST_F(X11WindowEventsTest, ASlowServerHoldsUpNeitherTheEventLoopNorTheOrderOfTheNews) {
    auto watched = WatchedSource::start();
    ASSERT_TRUE(watched);
    EventLog watchedLog(*watched->events);

    auto client = TestClient::start({"--title", "slow answer"});
    ASSERT_TRUE(client);
    const auto announced = announcedWindows(*client, 1, watchedLog);
    ASSERT_EQ(announced.size(), 1u);
    const xcb_window_t window = announced.front();
    ASSERT_TRUE(minimizeAndWait({window}));
    ASSERT_TRUE(marker(watchedLog));
    const auto desktopNumber = desktop().property32(desktop().root(), "_NET_CURRENT_DESKTOP");
    ASSERT_TRUE(desktopNumber && !desktopNumber->empty());
    const xcb_atom_t wmState = desktop().atom("WM_STATE");
    const xcb_atom_t currentDesktop = desktop().atom("_NET_CURRENT_DESKTOP");
    const auto spaces = [&] {
        return std::count(watchedLog.lines.begin(), watchedLog.lines.end(), "space");
    };
    const auto spacesBefore = spaces();

    // Another client grabs the server, writes the window's state back to Normal as a window
    // manager restoring it would, and rewrites the root's desktop number.
    ServerGrab grab(desktop().display());
    ASSERT_TRUE(grab.held());
    const std::uint32_t normal[] = {1, 0};
    xcb_change_property(grab.connection(), XCB_PROP_MODE_REPLACE, window, wmState, wmState, 32, 2,
                        normal);
    xcb_change_property(grab.connection(), XCB_PROP_MODE_REPLACE, desktop().root(), currentDesktop,
                        XCB_ATOM_CARDINAL, 32, 1, desktopNumber->data());
    grab.sync();

    // Both events wait on the source's socket (the event loop has not run), then the source
    // reads them while the grab lasts: a read that waited for the state would hold the loop
    // until the watchdog let go.
    ASSERT_TRUE(watched->readWhatArrives());
    EXPECT_TRUE(grab.held()) << "the event loop waited for the grabbed server";
    grab.release();
    EXPECT_EQ(spaces(), spacesBefore) << "the desktop change waits for the window's state";

    const std::string restored = "deminimized " + hex(window);
    ASSERT_TRUE(desktop::waitUntil([&] {
        QCoreApplication::processEvents();
        return watchedLog.has(restored) && spaces() > spacesBefore;
    })) << ::testing::PrintToString(watchedLog.lines);
    const auto restoredAt = watchedLog.lines.begin() + watchedLog.indexOf(restored);
    EXPECT_EQ(std::count(watchedLog.lines.begin(), restoredAt, "space"), spacesBefore)
        << ::testing::PrintToString(watchedLog.lines);
}

// The window manager rewrites a root property nothing reports (the stacking order) between the
// restores of a switch: the source still asks for all their states at once, so it reports them
// together, instead of one window per round trip.
TEST_F(X11WindowEventsTest, AnUnreportedRootChangeDoesNotSplitABurstOfRestores) {
    auto watched = WatchedSource::start();
    ASSERT_TRUE(watched);
    EventLog watchedLog(*watched->events);

    auto client = TestClient::start({"--count", "2"});
    ASSERT_TRUE(client);
    const auto windows = announcedWindows(*client, 2, watchedLog);
    ASSERT_EQ(windows.size(), 2u);
    ASSERT_TRUE(minimizeAndWait(windows));
    ASSERT_TRUE(marker(watchedLog));
    const xcb_atom_t wmState = desktop().atom("WM_STATE");
    const xcb_atom_t stacking = desktop().atom("_NET_CLIENT_LIST_STACKING");
    const auto listed = desktop().property32(desktop().root(), "_NET_CLIENT_LIST_STACKING");
    ASSERT_TRUE(listed && !listed->empty());

    // While another client holds the server, the source reads the three changes, and none of
    // the states it asks for can be answered yet.
    ServerGrab grab(desktop().display());
    ASSERT_TRUE(grab.held());
    const std::uint32_t normal[] = {1, 0};
    xcb_change_property(grab.connection(), XCB_PROP_MODE_REPLACE, windows[0], wmState, wmState, 32,
                        2, normal);
    xcb_change_property(grab.connection(), XCB_PROP_MODE_REPLACE, desktop().root(), stacking,
                        XCB_ATOM_WINDOW, 32, std::uint32_t(listed->size()), listed->data());
    xcb_change_property(grab.connection(), XCB_PROP_MODE_REPLACE, windows[1], wmState, wmState, 32,
                        2, normal);
    grab.sync();
    ASSERT_TRUE(watched->readWhatArrives());
    ASSERT_TRUE(grab.held()) << "the event loop waited for the grabbed server";
    grab.release();

    // The replies come together, and with them both restores; a source that took the root
    // change as a reason to wait would ask for the second state only after the first reply.
    const std::string first = "deminimized " + hex(windows[0]);
    const std::string second = "deminimized " + hex(windows[1]);
    ASSERT_TRUE(waitForLineIn(watchedLog, first)) << ::testing::PrintToString(watchedLog.lines);
    EXPECT_TRUE(watchedLog.has(second)) << ::testing::PrintToString(watchedLog.lines);
}

TEST_F(X11WindowEventsTest, IgnoresTheWindowsOfItsOwnProcess) {
    auto client = TestClient::start({"--title", "own"});
    ASSERT_TRUE(client);
    // A second source that takes the client for this program.
    auto own = X11WindowEvents::start(nullptr, client->pid());
    ASSERT_NE(own, nullptr);
    EventLog ownLog(*own);
    const auto window = managedWindow(*client);
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitForLine("created " + hex(*window) + " " + std::to_string(client->pid())));
    client->kill();
    ASSERT_TRUE(waitForLine("destroyed " + hex(*window)));
    ASSERT_TRUE(marker(ownLog));
    EXPECT_THAT(ownLog.lines, ::testing::Each("space"));
}

TEST_F(X11WindowEventsTest, ReportsDesktopAndDisplayChanges) {
    EXPECT_TRUE(marker(*log));
    EXPECT_TRUE(marker(*log));

    // Dropping and setting the primary output is a configuration change that leaves the
    // geometry alone; the second command changes something whatever the state was.
    for (const char* primary : {"--noprimary", "--primary"}) {
        std::vector<std::string> command = {"xrandr"};
        if (std::string(primary) == "--primary") {
            command.insert(command.end(), {"--output", "screen"});
        }
        command.push_back(primary);
        const auto xrandr = desktop().run(command);
        ASSERT_TRUE(xrandr && xrandr->exitCode == 0) << (xrandr ? xrandr->output : "");
    }
    EXPECT_TRUE(waitForLine("displays"));
}

TEST_F(X11WindowEventsTest, ABrokenConnectionIsReportedOnce) {
    const auto before = openSockets();
    auto doomed = X11WindowEvents::start(nullptr, ::getpid());
    ASSERT_NE(doomed, nullptr);
    EventLog doomedLog(*doomed);
    std::vector<int> added;
    std::ranges::set_difference(openSockets(), before, std::back_inserter(added));
    ASSERT_EQ(added.size(), 1u);
    runEventLoop(50ms);  // past the source's first read, which it makes at once
    // As when the X server goes away: the socket is closed under the connection.
    ::shutdown(added.front(), SHUT_RDWR);
    ASSERT_TRUE(desktop::waitUntil([&] {
        QCoreApplication::processEvents();
        return doomedLog.has("lost");
    }));
    runEventLoop(100ms);  // later passes read nothing more and say nothing more
    EXPECT_THAT(doomedLog.lines, ::testing::ElementsAre("lost"));
}

TEST(X11WindowEventsStartTest, NoSourceWithoutADisplay) {
    EXPECT_EQ(X11WindowEvents::start(":987654", 1), nullptr);
}

// Any client may write the root's client list: the root, repeats, ids that name no window and
// windows no window manager manages are never announced, and a known window listed twice is
// still one window.
TEST_F(X11WindowEventsTest, AForgedClientListAnnouncesNoWindowItDoesNotManage) {
    auto client = TestClient::start({"--title", "real"});
    ASSERT_TRUE(client);
    const auto window = managedWindow(*client);
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitForLine("created " + hex(*window) + " " + std::to_string(client->pid())));
    auto overlayClient = TestClient::start({"--override-redirect", "--title", "overlay"});
    ASSERT_TRUE(overlayClient);
    const auto overlay = overlayClient->nextWindow();
    ASSERT_TRUE(overlay);
    log->lines.clear();

    const auto root = desktop().root();
    std::vector<std::uint32_t> forged = {root, *window, *overlay, root};
    for (std::uint32_t i = 0; i < 1000; ++i) {
        forged.push_back(0x7f00000 + i);  // names no window
    }
    forged.push_back(*window);
    auto* connection = desktop().connection();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, desktop().atom("_NET_CLIENT_LIST"),
                        XCB_ATOM_WINDOW, 32, static_cast<std::uint32_t>(forged.size()),
                        forged.data());
    desktop().sync();
    ASSERT_TRUE(marker(*log));
    EXPECT_EQ(log->lines, std::vector<std::string>{"space"});
    // The window manager's own list takes over again: the real window never left.
    ASSERT_TRUE(desktop().run({"wmctrl", "-s", "0"}));
    log->lines.clear();
    auto other = TestClient::start({"--title", "other"});
    ASSERT_TRUE(other);
    const auto otherWindow = managedWindow(*other);
    ASSERT_TRUE(otherWindow);
    ASSERT_TRUE(waitForLine("created " + hex(*otherWindow) + " " + std::to_string(other->pid())));
    EXPECT_FALSE(log->has("destroyed " + hex(*window)));
}

TEST(ProcessHasEndedTest, TellsRunningEndedAndZombieProcesses) {
    EXPECT_FALSE(processHasEnded(::getpid()));
    EXPECT_FALSE(processHasEnded(0));
    EXPECT_FALSE(processHasEnded(-5));

    int toChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(toChild[1]);
        char byte = 0;
        // Exits as soon as the parent writes (or closes) the pipe.
        [[maybe_unused]] auto n = ::read(toChild[0], &byte, 1);
        ::_exit(0);
    }
    ::close(toChild[0]);
    EXPECT_FALSE(processHasEnded(child));
    ::close(toChild[1]);
    // Not yet reaped: a zombie counts as ended.
    EXPECT_TRUE(desktop::waitUntil([&] { return processHasEnded(child); }));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(processHasEnded(child));
}

}  // namespace
}  // namespace vormelo
