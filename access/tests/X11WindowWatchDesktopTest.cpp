// The watch that tells a wait for the window manager which windows changed, against real
// windows on a private Xvfb + openbox.
#include "access/x11/X11WindowWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "testing/DesktopEnvironment.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT()

namespace vormelo::x11 {
namespace {

using desktop::TestClient;
using namespace std::chrono_literals;

class X11WindowWatchTest : public desktop::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        connection_ = X11Connection::open(desktop().display().c_str());
        ASSERT_TRUE(connection_ && connection_->alive());
    }

    xcb_window_t openWindow() {
        auto started = TestClient::start({"--size", "200x150"});
        if (!started) {
            ADD_FAILURE() << "vormelo-testclient did not start";
            return XCB_NONE;
        }
        clients_.push_back(std::move(*started));
        return clients_.back().nextManagedWindow(desktop()).value_or(XCB_NONE);
    }

    // Another program (the session's connection) changes a property of `window`.
    void touch(xcb_window_t window, xcb_atom_t property = XCB_ATOM_WM_NAME) {
        xcb_connection_t* c = desktop().connection();
        const std::string value = "changed";
        free(xcb_request_check(c, xcb_change_property_checked(
                                      c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_STRING,
                                      8, static_cast<std::uint32_t>(value.size()), value.data())));
    }

    // A round trip on the watching connection. After a watch is made, its selections are then in
    // place: the server may otherwise take another connection's change first, and nobody gets
    // to hear of it.
    void sync() {
        xcb_connection_t* c = connection_->raw();
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    std::shared_ptr<X11Connection> connection_;
    std::deque<TestClient> clients_;
};

TEST_F(X11WindowWatchTest, ReportsTheWatchedWindowsThatChangeAndOnlyThose) {
    const auto watched = openWindow();
    const auto other = openWindow();
    ASSERT_NE(watched, XCB_NONE);
    ASSERT_NE(other, XCB_NONE);
    X11WindowWatch watch(*connection_, {watched}, {{XCB_ATOM_WM_NAME}});
    sync();

    touch(other);
    EXPECT_TRUE(watch.waitForChanges(Clock::now() + 200ms).empty())
        << "an unwatched window is not reported; the wait ends at its time limit";

    touch(watched);
    EXPECT_EQ(watch.waitForChanges(Clock::now() + 5s), std::set<xcb_window_t>{watched});

    clients_.clear();  // the test client ends: its window is destroyed
    EXPECT_EQ(watch.waitForChanges(Clock::now() + 5s), std::set<xcb_window_t>{watched});
}

TEST_F(X11WindowWatchTest, OnlyTheListedPropertiesAndTheGeometryWhenAskedAreNews) {
    const auto window = openWindow();
    ASSERT_NE(window, XCB_NONE);
    const auto netWmName = connection_->atoms().netWmName;
    X11WindowWatch watch(*connection_, {window}, {{netWmName}});
    sync();

    touch(window, XCB_ATOM_WM_NAME);
    EXPECT_TRUE(watch.waitForChanges(Clock::now() + 200ms).empty())
        << "a property the watch does not list is no news";
    const std::uint32_t width = 230;
    xcb_connection_t* c = desktop().connection();
    free(xcb_request_check(
        c, xcb_configure_window_checked(c, window, XCB_CONFIG_WINDOW_WIDTH, &width)));
    EXPECT_TRUE(watch.waitForChanges(Clock::now() + 200ms).empty())
        << "nor is a new size, unless the watch asks for the geometry";

    touch(window, netWmName);
    EXPECT_EQ(watch.waitForChanges(Clock::now() + 5s), std::set<xcb_window_t>{window});

    X11WindowWatch geometry(*connection_, {window}, {{}, true});
    sync();
    const std::uint32_t wider = 260;
    free(xcb_request_check(
        c, xcb_configure_window_checked(c, window, XCB_CONFIG_WINDOW_WIDTH, &wider)));
    EXPECT_EQ(geometry.waitForChanges(Clock::now() + 5s), std::set<xcb_window_t>{window});
}

// ICCCM 4.1.5: a window manager tells a client where it put it with a synthetic ConfigureNotify in
// root coordinates; a real one from the server means the window changed after that. The window
// is override-redirect, so that only the test changes it.
TEST_F(X11WindowWatchTest, KeepsTheLastAnnouncedPlaceUntilTheServerReportsAChange) {
    xcb_connection_t* c = desktop().connection();
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t overrideRedirect = 1;
    ASSERT_EQ(xcb_request_check(c, xcb_create_window_checked(
                                       c, XCB_COPY_FROM_PARENT, window, desktop().root(), 0, 0, 100,
                                       100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                                       XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect)),
              nullptr);
    X11WindowWatch watch(*connection_, {window}, {{}, true});
    sync();
    EXPECT_FALSE(watch.announcedClientArea(window));

    xcb_configure_notify_event_t announcement{};
    announcement.response_type = XCB_CONFIGURE_NOTIFY;
    announcement.event = window;
    announcement.window = window;
    announcement.x = 120;
    announcement.y = 90;
    announcement.width = 200;
    announcement.height = 150;
    free(
        xcb_request_check(c, xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                                                    reinterpret_cast<const char*>(&announcement))));
    EXPECT_EQ(watch.waitForChanges(Clock::now() + 5s), std::set<xcb_window_t>{window});
    EXPECT_EQ(watch.announcedClientArea(window), (Rect{120, 90, 200, 150}));

    const std::uint32_t width = 230;
    free(xcb_request_check(
        c, xcb_configure_window_checked(c, window, XCB_CONFIG_WINDOW_WIDTH, &width)));
    EXPECT_EQ(watch.waitForChanges(Clock::now() + 5s), std::set<xcb_window_t>{window});
    EXPECT_FALSE(watch.announcedClientArea(window))
        << "the server's own ConfigureNotify replaces the announcement";
    xcb_destroy_window(c, window);
}

TEST_F(X11WindowWatchTest, AnEndedWatchSelectsNothingMore) {
    const auto window = openWindow();
    ASSERT_NE(window, XCB_NONE);
    xcb_connection_t* c = connection_->raw();
    // After a round trip on the watching connection, every event sent to it before has arrived.
    { X11WindowWatch watch(*connection_, {window}, {{XCB_ATOM_WM_NAME}, true}); }
    sync();
    while (xcb_generic_event_t* early = xcb_poll_for_event(c)) {
        free(early);  // what the window manager did while the watch lasted
    }
    touch(window);
    sync();
    xcb_generic_event_t* event = xcb_poll_for_event(c);
    EXPECT_EQ(event, nullptr) << "the connection no longer selects events on the window";
    free(event);
}

TEST_F(X11WindowWatchTest, AWindowGoneBeforeTheWatchIsHarmless) {
    const auto window = openWindow();
    ASSERT_NE(window, XCB_NONE);
    clients_.clear();
    ASSERT_TRUE(desktop::waitUntil([&] { return desktop().clientList().empty(); }));
    X11WindowWatch watch(*connection_, {window}, {{XCB_ATOM_WM_NAME}, true});
    EXPECT_TRUE(watch.waitForChanges(Clock::now() + 100ms).empty())
        << "the BadWindow answer is dropped, not reported";
    EXPECT_TRUE(connection_->alive());
}

}  // namespace
}  // namespace vormelo::x11
