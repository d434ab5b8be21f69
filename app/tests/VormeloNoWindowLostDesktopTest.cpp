// The real vormelo program never loses a window it hid: not when the window manager carries its
// requests out late, not when it is killed the moment a window turns iconic, and not when the
// windows it hid cannot be told apart by their titles and processes after a crash. Windows that
// cannot be told apart keep their project across a restart too.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "app/tests/RunningVormelo.h"
#include "testing/StoppedWindowManager.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT();

namespace vormelo::desktop {
namespace {

using namespace std::chrono_literals;

std::string idText(xcb_window_t window) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", window);
    return text;
}

// Sees a window's WM_STATE change on a connection of its own, so that a test can act the moment
// the window manager makes the window iconic.
class IconicWatch {
public:
    IconicWatch(const DesktopSession& session, xcb_window_t window) : window_(window) {
        connection_ = xcb_connect(session.display().c_str(), nullptr);
        wmState_ = session.atom("WM_STATE");
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        auto* error = xcb_request_check(
            connection_,
            xcb_change_window_attributes_checked(connection_, window_, XCB_CW_EVENT_MASK, &mask));
        ready_ = !xcb_connection_has_error(connection_) && error == nullptr;
        free(error);
    }
    ~IconicWatch() { xcb_disconnect(connection_); }
    IconicWatch(const IconicWatch&) = delete;
    IconicWatch& operator=(const IconicWatch&) = delete;
    bool ready() const { return ready_; }

    // Waits until the window's WM_STATE reads Iconic after a change of it.
    bool waitForIconic(std::chrono::milliseconds deadline = defaultWait) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const bool stateChanged =
                    (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                    reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == wmState_;
                free(event);
                if (stateChanged && iconic())
                    return true;
            }
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&fd, 1, 50);
        }
        return false;
    }

private:
    bool iconic() {
        auto* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window_, wmState_, wmState_, 0, 2),
            nullptr);
        const bool result =
            reply != nullptr && xcb_get_property_value_length(reply) >= 4 &&
            *static_cast<std::uint32_t*>(xcb_get_property_value(reply)) == iconicState;
        free(reply);
        return result;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_;
    xcb_atom_t wmState_ = 0;
    bool ready_ = false;
};

class NoWindowLostTest : public RunningVormeloTest {
protected:
    // Starts vormelo and waits until it has scanned: its first save after a start always writes.
    void startAndWaitForItsFirstSave() {
        const auto before = std::filesystem::exists(settingsPath)
                                ? std::filesystem::last_write_time(settingsPath)
                                : std::filesystem::file_time_type{};
        startVormelo();
        ASSERT_TRUE(waitUntil([&] {
            return std::filesystem::exists(settingsPath) &&
                   std::filesystem::last_write_time(settingsPath) != before;
        })) << readFile(logPath);
    }
    // The saved record of the window titled `title` says Vormelo hid it.
    bool savedAsHidden(const std::string& title) {
        auto loaded = StateStore(settingsPath).load();
        return loaded && std::any_of(loaded.value().windows.begin(), loaded.value().windows.end(),
                                     [&](const SavedWindow& w) {
                                         return w.title == title && w.minimizedByManager;
                                     });
    }
    void quitAndExpectEveryWindowBack(const std::vector<xcb_window_t>& windows) {
        vormelo->terminate(10s);
        EXPECT_EQ(vormelo->waitForExit(1s), 0) << readFile(logPath);
        for (const auto window : windows)
            EXPECT_TRUE(waitForState(window, normalState))
                << idText(window) << "\n"
                << readFile(logPath) << readFile(settingsPath);
    }
};

TEST_F(NoWindowLostTest, AWindowManagerThatStopsDuringASwitchLosesNoWindow) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    const auto a = openWindow("a", "Editor");
    const auto b = openWindow("b", "Editor");
    const auto viewer = openWindow("picture", "Viewer");
    startVormelo();
    ASSERT_TRUE(waitUntilTracking(3));
    press("ctrl+alt+2");
    ASSERT_TRUE(waitForState(a, normalState));
    ASSERT_TRUE(waitForState(b, normalState));
    ASSERT_TRUE(waitUntil([&] { return !savedAsHidden("a") && !savedAsHidden("b"); }));

    {
        // Vormelo's wait for the window manager ends while it is stopped: the minimises it asked
        // for are still its own, and saved as such.
        auto stopped = stopWindowManagerWhenIdle(desktop());
        ASSERT_TRUE(stopped);
        press("ctrl+alt+3");
        EXPECT_TRUE(waitUntil([&] { return savedAsHidden("a") && savedAsHidden("b"); }))
            << readFile(settingsPath);
    }
    EXPECT_TRUE(waitForState(a, iconicState));
    EXPECT_TRUE(waitForState(b, iconicState));
    EXPECT_TRUE(waitForState(viewer, normalState));

    press("ctrl+alt+2");
    EXPECT_TRUE(waitForState(a, normalState));
    EXPECT_TRUE(waitForState(b, normalState));
    press("ctrl+alt+3");
    EXPECT_TRUE(waitForState(a, iconicState));
    quitAndExpectEveryWindowBack({a, b, viewer});
}

TEST_F(NoWindowLostTest, KilledTheMomentAWindowTurnsIconicTheNextRunGivesItBack) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    const auto a = openWindow("a", "Editor");
    const auto viewer = openWindow("picture", "Viewer");
    constexpr int rounds = 6;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        startAndWaitForItsFirstSave();
        press("ctrl+alt+2");
        ASSERT_TRUE(waitForState(a, normalState));
        IconicWatch watch(desktop(), a);
        ASSERT_TRUE(watch.ready());
        press("ctrl+alt+3");
        ASSERT_TRUE(watch.waitForIconic());
        vormelo->kill();  // SIGKILL, right as the window manager has hidden it

        startAndWaitForItsFirstSave();
        quitAndExpectEveryWindowBack({a, viewer});
        if (HasFailure())
            return;
    }
}

TEST_F(NoWindowLostTest, HiddenWindowsThatTitlesAndProcessesCannotTellApartComeBackAfterACrash) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    // Two windows of one process with one title.
    auto twins = TestClient::start({"--title", "shell", "--class", "shell,Editor", "--", "--title",
                                    "shell", "--class", "shell,Editor"});
    ASSERT_TRUE(twins);
    const auto first = twins->nextManagedWindow(desktop());
    const auto second = twins->nextManagedWindow(desktop());
    ASSERT_TRUE(first && second);
    clients.push_back(std::move(*twins));
    // One that is retitled while Vormelo is down.
    const auto draft = openWindow("draft", "Editor");
    const auto draftClient = clients.size() - 1;
    // One whose _NET_WM_PID names a process that has ended, as a remote client's may.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    auto remote =
        TestClient::start({"--title", "remote", "--class", "remote,Editor", "--no-pid",
                           "--property32", "_NET_WM_PID", "CARDINAL", std::to_string(ended)});
    ASSERT_TRUE(remote);
    const auto remoteWindow = remote->nextManagedWindow(desktop());
    ASSERT_TRUE(remoteWindow);
    clients.push_back(std::move(*remote));
    const auto viewer = openWindow("picture", "Viewer");
    startVormelo();
    ASSERT_TRUE(waitUntilTracking(5));

    const std::vector<xcb_window_t> editors{*first, *second, draft, *remoteWindow};
    press("ctrl+alt+3");
    for (const auto window : editors)
        ASSERT_TRUE(waitForState(window, iconicState)) << idText(window);
    ASSERT_TRUE(waitUntil([&] {
        return savedAsHidden("shell") && savedAsHidden("draft") && savedAsHidden("remote");
    }));
    vormelo->kill();
    ASSERT_TRUE(clients[draftClient].command("title " + idText(draft) + " draft (edited)"));
    ASSERT_TRUE(waitUntil([&] {
        const auto name = desktop().run({"xprop", "-id", idText(draft), "WM_NAME"});
        return name && name->output.find("edited") != std::string::npos;
    }));

    startAndWaitForItsFirstSave();
    auto all = editors;
    all.push_back(viewer);
    quitAndExpectEveryWindowBack(all);
}

TEST_F(NoWindowLostTest, LookAlikeWindowsOfOneProjectKeepItAcrossARestart) {
    auto settings = PersistentState();
    const auto research = settings.projects[1].id;
    settings.activeProjectID = research;
    ASSERT_FALSE(StateStore(settingsPath).save(settings));
    const auto viewer = openWindow("picture", "Viewer");
    startAndWaitForItsFirstSave();
    // Two windows of one process with one title, opened while Vormelo runs: they join the active
    // project.
    auto twins =
        TestClient::start({"--title", "Mozilla Firefox", "--class", "firefox,Firefox", "--",
                           "--title", "Mozilla Firefox", "--class", "firefox,Firefox"});
    ASSERT_TRUE(twins);
    const auto first = twins->nextManagedWindow(desktop());
    const auto second = twins->nextManagedWindow(desktop());
    ASSERT_TRUE(first && second);
    clients.push_back(std::move(*twins));

    // The saved records of the twins, when there are two and both name the project.
    auto twinsSavedInResearch = [&]() -> std::optional<std::set<Identifier>> {
        auto loaded = StateStore(settingsPath).load();
        if (!loaded)
            return std::nullopt;
        std::set<Identifier> ids;
        for (const auto& window : loaded.value().windows) {
            if (window.title != "Mozilla Firefox")
                continue;
            if (window.projectID != research || window.minimizedByManager)
                return std::nullopt;
            ids.insert(window.id);
        }
        return ids.size() == 2 ? std::optional(ids) : std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return twinsSavedInResearch().has_value(); }))
        << readFile(settingsPath);
    const auto before = *twinsSavedInResearch();

    vormelo->terminate(10s);
    ASSERT_EQ(vormelo->waitForExit(1s), 0) << readFile(logPath);
    startAndWaitForItsFirstSave();
    EXPECT_TRUE(waitUntil([&] { return twinsSavedInResearch() == before; }))
        << "both keep their identity and project\n"
        << readFile(settingsPath) << readFile(logPath);
    for (const auto window : {*first, *second}) {
        EXPECT_EQ(wmState(window), normalState) << idText(window);
        EXPECT_FALSE(marked(window)) << idText(window);
    }
    quitAndExpectEveryWindowBack({*first, *second, viewer});
}

}  // namespace
}  // namespace vormelo::desktop
