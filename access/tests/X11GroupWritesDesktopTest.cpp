// Group writes of window access (minimise, restore and move many windows at once) against real
// windows on a private Xvfb + openbox, including windows that vanish while a group waits and a
// window manager or server that stops answering. This binary stops and continues openbox, so it
// has its desktop to itself.
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <future>
#include <set>
#include <thread>

#include "access/tests/X11ClientDesktopTest.h"
#include "access/x11/X11SizeRules.h"
#include "testing/DesktopEnvironment.h"
#include "testing/StoppedWindowManager.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT()

namespace vormelo::x11 {
namespace {

using desktop::OuterFrame;
using desktop::TestClient;
using desktop::waitUntil;
using namespace std::chrono_literals;

constexpr std::uint32_t normalState = 1;
constexpr std::uint32_t iconicState = 3;

std::string idText(xcb_window_t window) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", window);
    return text;
}

std::vector<WindowElement> elementsOf(const std::vector<xcb_window_t>& windows) {
    std::vector<WindowElement> elements;
    for (const auto window : windows) {
        elements.push_back(WindowElement{window});
    }
    return elements;
}

// Sees the client messages sent to the root window (as a pager does, through SubstructureNotify):
// tells when a group's requests have gone out, even while the window manager is stopped.
class RootMessageWatcher {
public:
    explicit RootMessageWatcher(const desktop::DesktopSession& session) {
        connection_ = xcb_connect(session.display().c_str(), nullptr);
        if (xcb_connection_has_error(connection_)) {
            return;
        }
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        auto* error = xcb_request_check(
            connection_, xcb_change_window_attributes_checked(connection_, session.root(),
                                                              XCB_CW_EVENT_MASK, &mask));
        ready_ = error == nullptr;
        free(error);
    }
    ~RootMessageWatcher() { xcb_disconnect(connection_); }
    RootMessageWatcher(const RootMessageWatcher&) = delete;
    RootMessageWatcher& operator=(const RootMessageWatcher&) = delete;
    bool ready() const { return ready_; }

    // Waits until a message of `type` has been seen for every window of `windows`.
    bool waitForMessages(xcb_atom_t type, const std::vector<xcb_window_t>& windows) {
        return waitUntil([&] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                    if (message->type == type) {
                        seen_.insert(message->window);
                    }
                }
                free(event);
            }
            return std::all_of(windows.begin(), windows.end(),
                               [&](xcb_window_t w) { return seen_.contains(w); });
        });
    }

private:
    xcb_connection_t* connection_ = nullptr;
    bool ready_ = false;
    std::set<xcb_window_t> seen_;
};

class X11GroupWritesTest : public X11ClientDesktopTest {
protected:
    void closeOtherWindows() override { xterms_.clear(); }

    std::unique_ptr<desktop::StoppedWindowManager> stopWindowManager() {
        auto stopped = desktop::stopWindowManagerWhenIdle(desktop());
        if (!stopped) {
            ADD_FAILURE() << "cannot stop openbox once it is idle";
        }
        return stopped;
    }

    // `count` windows of one test client, once the window manager manages them.
    std::vector<xcb_window_t> openWindows(int count) {
        auto started = TestClient::start({"--count", std::to_string(count), "--size", "300x200"});
        if (!started) {
            ADD_FAILURE() << "vormelo-testclient did not start";
            return {};
        }
        clients_.push_back(std::move(*started));
        std::vector<xcb_window_t> windows;
        for (int i = 0; i < count; ++i) {
            const auto window = clients_.back().nextManagedWindow(desktop());
            if (!window) {
                ADD_FAILURE() << "window " << i << " was not managed";
                return {};
            }
            windows.push_back(*window);
        }
        return windows;
    }
    TestClient& lastClient() { return clients_.back(); }

    std::optional<xcb_window_t> openXterm(const std::string& geometry) {
        const auto before = desktop().clientList();
        auto xterm = desktop().spawn({"xterm", "-geometry", geometry});
        if (!xterm) {
            return std::nullopt;
        }
        xterms_.push_back(std::move(*xterm));
        return desktop().waitForNewClient(before);
    }

    std::uint32_t wmState(xcb_window_t window) {
        const auto state = desktop().property32(window, "WM_STATE");
        return state && !state->empty() ? state->front() : 0;
    }
    bool allInState(const std::vector<xcb_window_t>& windows, std::uint32_t state) {
        return std::all_of(windows.begin(), windows.end(),
                           [&](xcb_window_t w) { return wmState(w) == state; });
    }
    // The server still knows the window (read through the session's own connection).
    bool exists(xcb_window_t window) {
        xcb_generic_error_t* error = nullptr;
        auto* reply = xcb_get_geometry_reply(
            desktop().connection(), xcb_get_geometry(desktop().connection(), window), &error);
        const bool found = reply != nullptr;
        free(reply);
        free(error);
        return found;
    }

    std::deque<desktop::ChildProcess> xterms_;
};

TEST_F(X11GroupWritesTest, GroupsOfRealWindowsAllTakeEffect) {
    auto windows = openWindows(4);
    ASSERT_EQ(windows.size(), 4u);
    const auto xterm = openXterm("80x24+40+40");
    ASSERT_TRUE(xterm);
    windows.push_back(*xterm);
    const auto elements = elementsOf(windows);

    EXPECT_EQ(client().setMinimizedGroup(elements, true),
              std::vector<AXError>(windows.size(), AXError::success));
    // The group waited for the window manager: every window reads minimised at once.
    for (const auto& state : client().windowStates(elements)) {
        EXPECT_EQ(state, (WindowState{true, false}));
    }
    EXPECT_TRUE(waitUntil([&] { return allInState(windows, iconicState); }));

    EXPECT_EQ(client().setMinimizedGroup(elements, false),
              std::vector<AXError>(windows.size(), AXError::success));
    for (const auto& state : client().windowStates(elements)) {
        EXPECT_EQ(state, (WindowState{false, false}));
    }
    EXPECT_TRUE(waitUntil([&] { return allInState(windows, normalState); }));

    // One group that restores some windows and minimises others, as a switch does.
    ASSERT_EQ(client().setMinimizedGroup({elements[0], elements[1]}, true),
              std::vector<AXError>(2, AXError::success));
    const std::vector<MinimizedChange> swap{{elements[0], false},
                                            {elements[1], false},
                                            {elements[2], true},
                                            {elements[3], true},
                                            {elements[4], false}};
    // Each answer tells the state found before: windows 0 and 1 were minimised, 4 already shown.
    EXPECT_EQ(client().setMinimizedEach(swap),
              (std::vector<MinimizedChangeResult>{{true, AXError::success, true},
                                                  {true, AXError::success, true},
                                                  {false, AXError::success, true},
                                                  {false, AXError::success, true},
                                                  {false, AXError::success, false}}));
    const auto swapped = client().windowStates(elements);
    for (std::size_t i = 0; i < swap.size(); ++i) {
        EXPECT_EQ(swapped[i].minimized, swap[i].minimized) << i;
    }
    EXPECT_EQ(client().setMinimizedGroup({elements[2], elements[3]}, false),
              std::vector<AXError>(2, AXError::success));
    EXPECT_TRUE(waitUntil([&] { return allInState(windows, normalState); }));

    std::vector<FramePlacement> placements;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto offset = static_cast<double>(i) * 150;
        placements.push_back({elements[i], Rect{20 + offset, 60 + offset, 640, 400}});
    }
    EXPECT_EQ(client().moveGroup(placements),
              std::vector<AXError>(windows.size(), AXError::success));
    const auto frames = client().frames(elements);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto outer = desktop().outerFrame(windows[i]);
        ASSERT_TRUE(outer && frames[i]);
        EXPECT_EQ(outer->x, std::lround(placements[i].frame.x)) << i;
        EXPECT_EQ(outer->y, std::lround(placements[i].frame.y)) << i;
        // xterm keeps to its character cell: at most one cell smaller.
        const int slack = windows[i] == *xterm ? 20 : 0;
        EXPECT_LE(outer->width, 640) << i;
        EXPECT_GE(outer->width, 640 - slack) << i;
        EXPECT_LE(outer->height, 400) << i;
        EXPECT_GE(outer->height, 400 - slack) << i;
        EXPECT_EQ(frames[i]->x, outer->x) << "read back as the window manager placed it";
        EXPECT_EQ(frames[i]->width, outer->width);
    }
    // Already where they were asked to be: nothing to wait for, still success.
    EXPECT_EQ(client().setMinimizedGroup(elements, false),
              std::vector<AXError>(windows.size(), AXError::success));
    EXPECT_TRUE(client().setMinimizedGroup({}, true).empty());
    EXPECT_TRUE(client().moveGroup({}).empty());
}

// A move does not wait for windows that already have the frame it gives: that needs the frame
// predicted exactly as openbox applies the size hints.
TEST_F(X11GroupWritesTest, OpenboxGivesTheFrameTheSizeRulesPredict) {
    auto started =
        TestClient::start({"--size", "300x200", "--min", "50x40", "--increment", "7x9", "--base",
                           "5x3", "--", "--size", "300x200", "--max", "400x250"});
    ASSERT_TRUE(started);
    clients_.push_back(std::move(*started));
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < 2; ++i) {
        const auto window = lastClient().nextManagedWindow(desktop());
        ASSERT_TRUE(window);
        windows.push_back(*window);
    }
    const auto xterm = openXterm("80x24+40+40");
    ASSERT_TRUE(xterm);
    windows.push_back(*xterm);

    const Rect targets[] = {
        {30, 60, 453.33, 301.5}, {500, 40, 640.7, 480.2}, {80, 300, 355.5, 230.25}};
    std::vector<FramePlacement> placements;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        placements.push_back({WindowElement{windows[i]}, targets[i]});
    }
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(client().moveGroup(placements),
                  std::vector<AXError>(windows.size(), AXError::success));
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const auto extents = desktop().property32(windows[i], "_NET_FRAME_EXTENTS");
            const auto words = desktop().property32(windows[i], "WM_NORMAL_HINTS");
            ASSERT_TRUE(extents && extents->size() == 4 && words) << i;
            const std::string bytes(reinterpret_cast<const char*>(words->data()),
                                    words->size() * sizeof(std::uint32_t));
            const auto hints =
                decodeSizeHints({XCB_ATOM_WM_SIZE_HINTS, 32, bytes, 0}, XCB_ATOM_WM_SIZE_HINTS);
            ASSERT_TRUE(hints) << i;
            const FrameExtents frameExtents{double((*extents)[0]), double((*extents)[1]),
                                            double((*extents)[2]), double((*extents)[3])};
            const auto expected = expectedOuterFrame(targets[i], frameExtents, *hints);
            EXPECT_EQ(client().frames({WindowElement{windows[i]}}).front(), expected)
                << "window " << i << " round " << round;
            const auto outer = desktop().outerFrame(windows[i]);
            ASSERT_TRUE(outer);
            EXPECT_EQ(outer->width, std::lround(expected.width)) << i;
            EXPECT_EQ(outer->height, std::lround(expected.height)) << i;
        }
    }
}

TEST_F(X11GroupWritesTest, WindowDestroyedWhileTheGroupWaitsGivesItsCodeAndTheOthersSucceed) {
    enum class Kind { minimize, restore, move };
    const Kind kinds[] = {Kind::minimize, Kind::restore, Kind::move};
    const Rect target{100, 100, 500, 350};
    for (const auto kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        const auto windows = openWindows(3);
        ASSERT_EQ(windows.size(), 3u);
        const auto elements = elementsOf(windows);
        if (kind == Kind::restore) {
            ASSERT_EQ(client().setMinimizedGroup(elements, true),
                      std::vector<AXError>(3, AXError::success));
        }
        RootMessageWatcher watcher(desktop());
        ASSERT_TRUE(watcher.ready());
        const auto messageType =
            desktop().atom(kind == Kind::minimize ? "WM_CHANGE_STATE" : "_NET_MOVERESIZE_WINDOW");
        // With the window manager stopped the group cannot finish before the window is gone;
        // the long deadline only keeps a slow machine from ending the wait first.
        client().setSettleDeadline(30s);
        auto stopped = stopWindowManager();
        ASSERT_TRUE(stopped);
        auto group = std::async(std::launch::async, [&] {
            if (kind == Kind::move) {
                std::vector<FramePlacement> placements;
                for (const auto element : elements) {
                    placements.push_back({element, target});
                }
                return client().moveGroup(placements);
            }
            return client().setMinimizedGroup(elements, kind == Kind::minimize);
        });
        // Minimise and move are client messages, seen as they go out; a restore maps the
        // windows, which only the window manager sees, so that case may also lose the window
        // before its requests are sent (the code is the same either way).
        if (kind != Kind::restore) {
            ASSERT_TRUE(watcher.waitForMessages(messageType, windows));
        }
        ASSERT_TRUE(lastClient().command("destroy " + idText(windows[1])));
        ASSERT_TRUE(waitUntil([&] { return !exists(windows[1]); }));
        stopped->resume();

        const auto errors = group.get();
        client().setSettleDeadline(X11AccessibilityClient::settleDeadline);
        EXPECT_EQ(errors, (std::vector<AXError>{AXError::success, AXError::invalidUIElement,
                                                AXError::success}));
        for (const auto window : {windows[0], windows[2]}) {
            if (kind == Kind::move) {
                EXPECT_EQ(desktop().outerFrame(window), (OuterFrame{100, 100, 500, 350}));
            } else {
                EXPECT_EQ(wmState(window), kind == Kind::minimize ? iconicState : normalState);
            }
        }
        lastClient().kill();
        clients_.clear();
        ASSERT_TRUE(waitUntil([&] { return desktop().clientList().empty(); }));
    }
}

TEST_F(X11GroupWritesTest, StalledWindowManagerEndsTheGroupAtItsDeadline) {
    const auto windows = openWindows(3);
    ASSERT_EQ(windows.size(), 3u);
    const auto elements = elementsOf(windows);
    std::vector<AXError> minimized, restored, moved;
    const auto start = std::chrono::steady_clock::now();
    {
        const auto stopped = stopWindowManager();
        ASSERT_TRUE(stopped);
        minimized = client().setMinimizedGroup(elements, true);
    }
    // Once it acts again, so do the groups.
    ASSERT_TRUE(waitUntil([&] { return allInState(windows, iconicState); }));
    {
        const auto stopped = stopWindowManager();
        ASSERT_TRUE(stopped);
        restored = client().setMinimizedGroup(elements, false);
        // The server takes the moves; whether the window manager carries them out is not
        // waited for beyond the deadline (as for one window).
        std::vector<FramePlacement> placements;
        for (const auto element : elements) {
            placements.push_back({element, Rect{10, 40, 400, 300}});
        }
        moved = client().moveGroup(placements);
    }
    const auto spent = std::chrono::steady_clock::now() - start;
    const std::vector<AXError> late(3, AXError::cannotComplete);
    EXPECT_EQ(minimized, late);
    EXPECT_EQ(restored, late);
    EXPECT_EQ(moved, std::vector<AXError>(3, AXError::success));
    // Not a speed check: every wait is bounded by the group's deadline, and this only catches a
    // group that waits per window or for ever.
    EXPECT_LT(spent, 10s);
    ASSERT_TRUE(waitUntil([&] { return allInState(windows, normalState); }));
}

// A window manager that announces where it put a window (ICCCM 4.1.5) has carried out the move,
// even while the frame is still on its way (openbox slides a restored window up from the bottom
// of the screen first): the group's wait ends without the frame. Here openbox is stopped and the
// test announces the targets itself, so the frames never move during the wait.
TEST_F(X11GroupWritesTest, AMoveTheWindowManagerAnnouncedEndsTheWaitBeforeTheFrameArrives) {
    const auto windows = openWindows(2);
    ASSERT_EQ(windows.size(), 2u);
    RootMessageWatcher messages(desktop());
    ASSERT_TRUE(messages.ready());
    const std::vector<Rect> targets{{20, 40, 400, 300}, {440, 40, 400, 300}};
    std::vector<FramePlacement> placements;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        placements.push_back({WindowElement{windows[i]}, targets[i]});
    }
    // The client area the window manager would give each window, in root coordinates.
    const auto announce = [&](xcb_window_t window, const Rect& target) {
        const auto extents = desktop().property32(window, "_NET_FRAME_EXTENTS");
        ASSERT_TRUE(extents && extents->size() == 4);
        const auto [left, right, top, bottom] =
            std::array{double((*extents)[0]), double((*extents)[1]), double((*extents)[2]),
                       double((*extents)[3])};
        xcb_configure_notify_event_t event{};
        event.response_type = XCB_CONFIGURE_NOTIFY;
        event.event = window;
        event.window = window;
        event.x = static_cast<std::int16_t>(target.x + left);
        event.y = static_cast<std::int16_t>(target.y + top);
        event.width = static_cast<std::uint16_t>(target.width - left - right);
        event.height = static_cast<std::uint16_t>(target.height - top - bottom);
        xcb_connection_t* c = desktop().connection();
        free(xcb_request_check(c,
                               xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                                                      reinterpret_cast<const char*>(&event))));
    };
    std::vector<AXError> moved;
    std::chrono::steady_clock::duration spent{};
    {
        const auto stopped = stopWindowManager();
        ASSERT_TRUE(stopped);
        const auto start = std::chrono::steady_clock::now();
        auto move = std::async(std::launch::async, [&] { return client().moveGroup(placements); });
        ASSERT_TRUE(messages.waitForMessages(desktop().atom("_NET_MOVERESIZE_WINDOW"), windows));
        for (std::size_t i = 0; i < windows.size(); ++i) {
            announce(windows[i], targets[i]);
        }
        moved = move.get();
        spent = std::chrono::steady_clock::now() - start;
    }
    EXPECT_EQ(moved, std::vector<AXError>(2, AXError::success));
    // The first move of a session waits for the frames up to the trial deadline (and then asks
    // again): a wait that ignored the announcement would last at least that long.
    EXPECT_LT(spent, X11AccessibilityClient::trialDeadline);
}

// A window manager that works through a large group takes longer than the settle deadline, and
// is not stuck as long as windows keep reaching their state. Here openbox is stopped and the test
// plays a slow window manager: it makes one window Iconic every 100 ms (sleeping on purpose, as
// that slowness is what is tested), so the last one is done well past the deadline.
TEST_F(X11GroupWritesTest, AWindowManagerWorkingThroughTheGroupSlowlyIsWaitedFor) {
    const auto windows = openWindows(5);
    ASSERT_EQ(windows.size(), 5u);
    RootMessageWatcher messages(desktop());
    ASSERT_TRUE(messages.ready());
    std::vector<AXError> minimized;
    {
        const auto stopped = stopWindowManager();
        ASSERT_TRUE(stopped);
        auto minimize = std::async(std::launch::async, [&] {
            return client().setMinimizedGroup(elementsOf(windows), true);
        });
        ASSERT_TRUE(messages.waitForMessages(desktop().atom("WM_CHANGE_STATE"), windows));
        xcb_connection_t* c = desktop().connection();
        const auto wmStateAtom = desktop().atom("WM_STATE");
        for (const auto window : windows) {
            std::this_thread::sleep_for(100ms);
            const std::uint32_t iconic[] = {iconicState, XCB_NONE};
            free(xcb_request_check(
                c, xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, window, wmStateAtom,
                                               wmStateAtom, 32, 2, iconic)));
        }
        minimized = minimize.get();
    }
    ASSERT_GT(5 * 100ms, X11AccessibilityClient::settleDeadline);
    EXPECT_EQ(minimized, std::vector<AXError>(5, AXError::success));
}

// The mark this program leaves on a window it hides, as any other client reads it.
std::optional<std::string> hiddenMark(const desktop::DesktopSession& session, xcb_window_t window) {
    xcb_connection_t* c = session.connection();
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, session.atom("_VORMELO_HIDDEN"), XCB_ATOM_STRING, 0, 16),
        nullptr);
    std::optional<std::string> mark;
    if (reply != nullptr && reply->type == XCB_ATOM_STRING) {
        mark = std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                           static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    }
    free(reply);
    return mark;
}

TEST_F(X11GroupWritesTest, AMinimiseTheStalledWindowManagerCarriesOutLaterWasMarkedAndRequested) {
    const auto windows = openWindows(2);
    ASSERT_EQ(windows.size(), 2u);
    const auto ids = std::vector<Identifier>{Identifier::random(), Identifier::random()};
    std::vector<MinimizedChangeResult> results;
    {
        const auto stopped = stopWindowManager();
        ASSERT_TRUE(stopped);
        results = client().setMinimizedEach(
            {{WindowElement{windows[0]}, true, ids[0]}, {WindowElement{windows[1]}, true, ids[1]}});
        // The window manager has done nothing yet, but each window already carries its mark.
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(wmState(windows[i]), normalState) << i;
            EXPECT_EQ(hiddenMark(desktop(), windows[i]), ids[i].string()) << i;
        }
    }
    for (const auto& result : results) {
        EXPECT_EQ(result.before, false);
        EXPECT_EQ(result.error, AXError::cannotComplete);
        EXPECT_TRUE(result.requested) << "the request went out and may still be carried out";
    }
    ASSERT_TRUE(waitUntil([&] { return allInState(windows, iconicState); }));

    // A scan tells the mark; a restore takes it away, from the windows it brought back only.
    const auto scanned = client().scan({});
    for (std::size_t i = 0; i < 2; ++i) {
        const auto found =
            std::find_if(scanned.windows.begin(), scanned.windows.end(),
                         [&](const auto& s) { return s.element.window == windows[i]; });
        ASSERT_NE(found, scanned.windows.end());
        EXPECT_EQ(found->hiddenMark, ids[i]);
    }
    const auto restored = client().setMinimizedEach({{WindowElement{windows[0]}, false, ids[0]}});
    EXPECT_EQ(restored.front().error, AXError::success);
    EXPECT_FALSE(hiddenMark(desktop(), windows[0]));
    EXPECT_EQ(hiddenMark(desktop(), windows[1]), ids[1].string());
    EXPECT_EQ(client().clearHiddenMarks({WindowElement{windows[1]}}),
              std::vector<AXError>{AXError::success});
    EXPECT_FALSE(hiddenMark(desktop(), windows[1]));
    client().setMinimizedGroup({WindowElement{windows[1]}}, false);
}

// Quitting does not wait for a group: an interrupt from another thread ends its wait at once,
// and every later wait until the waits resume.
TEST_F(X11GroupWritesTest, AnInterruptEndsTheGroupsWaitAtOnceUntilResumed) {
    const auto windows = openWindows(2);
    ASSERT_EQ(windows.size(), 2u);
    const auto elements = elementsOf(windows);
    RootMessageWatcher messages(desktop());
    ASSERT_TRUE(messages.ready());
    // Only the interrupt can end the wait within the test's deadline.
    client().setSettleDeadline(60s);
    std::vector<AXError> minimized;
    std::vector<AXError> whileInterrupted;
    {
        auto stopped = stopWindowManager();
        ASSERT_TRUE(stopped);
        std::atomic<bool> done = false;
        std::thread worker([&] {
            minimized = client().setMinimizedGroup(elements, true);
            done = true;
        });
        EXPECT_TRUE(messages.waitForMessages(desktop().atom("WM_CHANGE_STATE"), windows));
        client().interruptWaits();
        const bool ended = waitUntil([&] { return done.load(); });
        EXPECT_TRUE(ended) << "the group still waits";
        if (!ended) {
            stopped->resume();  // lets the group end, so that the thread can be joined
        }
        worker.join();
        whileInterrupted = client().setMinimizedGroup(elements, true);
    }
    EXPECT_EQ(minimized, std::vector<AXError>(2, AXError::cannotComplete));
    EXPECT_EQ(whileInterrupted, std::vector<AXError>(2, AXError::cannotComplete));
    // The window manager carries the requests out when it continues.
    ASSERT_TRUE(waitUntil([&] { return allInState(windows, iconicState); }));
    client().resumeWaits();
    EXPECT_EQ(client().setMinimizedGroup(elements, false),
              std::vector<AXError>(2, AXError::success));
    client().setSettleDeadline(X11AccessibilityClient::settleDeadline);
}

TEST_F(X11GroupWritesTest, StalledServerEndsTheGroupWithLateCodes) {
    const auto windows = openWindows(3);
    ASSERT_EQ(windows.size(), 3u);
    const auto elements = elementsOf(windows);
    // Another client grabs the server: nothing of ours is answered until it lets go.
    auto* other = xcb_connect(desktop().display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    xcb_grab_server(other);
    free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));

    const auto start = std::chrono::steady_clock::now();
    const auto minimized = client().setMinimizedGroup(elements, true);
    std::vector<FramePlacement> placements;
    for (const auto element : elements) {
        placements.push_back({element, Rect{10, 40, 400, 300}});
    }
    const auto moved = client().moveGroup(placements);
    const auto states = client().windowStates(elements);
    const auto spent = std::chrono::steady_clock::now() - start;
    xcb_ungrab_server(other);
    xcb_flush(other);
    xcb_disconnect(other);

    const std::vector<AXError> late(3, AXError::cannotComplete);
    EXPECT_EQ(minimized, late);
    EXPECT_EQ(moved, late);
    EXPECT_EQ(states, std::vector<WindowState>(3));
    // Not a speed check (see above): a hang or a wait per window would exceed it.
    EXPECT_LT(spent, 10s);
    // Once the server answers again, so do the groups: late replies were discarded.
    EXPECT_EQ(client().setMinimizedGroup(elements, true),
              std::vector<AXError>(3, AXError::success));
}

TEST_F(X11GroupWritesTest, BadTargetsAndGoneWindowsGetTheirCodesBesideGoodOnes) {
    const auto windows = openWindows(2);
    ASSERT_EQ(windows.size(), 2u);
    const WindowElement gone{0x7ffff0};
    const auto nan = std::nan("");
    const std::vector<FramePlacement> placements = {
        {WindowElement{windows[0]}, Rect{nan, 0, 300, 300}},
        {gone, Rect{0, 40, 300, 300}},
        {WindowElement{windows[1]}, Rect{300, 40, 300, 300}},
        {WindowElement{windows[0]}, Rect{0, 40, 0, 300}},
    };
    EXPECT_EQ(client().moveGroup(placements),
              (std::vector<AXError>{AXError::illegalArgument, AXError::invalidUIElement,
                                    AXError::success, AXError::illegalArgument}));
    EXPECT_EQ(desktop().outerFrame(windows[1]), (OuterFrame{300, 40, 300, 300}));
    EXPECT_EQ(client().setMinimizedGroup({gone, WindowElement{windows[0]}}, true),
              (std::vector<AXError>{AXError::invalidUIElement, AXError::success}));
    EXPECT_EQ(client().windowStates({gone, WindowElement{windows[0]}}),
              (std::vector<WindowState>{{}, {true, false}}));
    EXPECT_EQ(client().frames({gone}), std::vector<std::optional<Rect>>{std::nullopt});
}

}  // namespace
}  // namespace vormelo::x11
