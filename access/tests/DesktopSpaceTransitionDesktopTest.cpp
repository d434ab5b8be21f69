/*
 * Runs DesktopSpaceTransition against a real X11 desktop and the Qt event loop. The fixture gives
 * it a real anchor window inside a thin wrapper, plus a full-screen check that reads the desktop
 * directly. A probe, run from the wrapper and on active-window signals, notes when the anchor is
 * active, and the completion copies that note at the moment it is called. Tests first bring a
 * client window to the front, then call begin(), then pump events through waitForAnswer(), since
 * nothing is delivered to the transition otherwise.
 */
#include <unistd.h>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QCoreApplication>

#include <algorithm>
#include <optional>

#include "access/DesktopSpaceTransition.h"
#include "access/QtMainThreadScheduler.h"
#include "access/x11/X11AnchorWindow.h"
#include "access/x11/X11WindowEvents.h"
#include "testing/DesktopEnvironment.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT()

namespace vormelo {
namespace {

using namespace std::chrono_literals;
using desktop::TestClient;

// An anchor that never comes to the front, to see the time-out on the real event loop.
class AnchorThatStaysBehind : public SpaceAnchor {
public:
    explicit AnchorThatStaysBehind(std::unique_ptr<X11AnchorWindow> real)
        : real_(std::move(real)) {}
    void moveTo(Point origin) override { real_->moveTo(origin); }
    void orderFront() override {}
    void orderOut() override { real_->orderOut(); }
    // Success is reported although nothing was shown, because a refusal would end the transition
    // at once and the time-out would never be reached.
    AXError activateApplication() override { return AXError::success; }
    bool isOnActiveSpace() override { return real_->isOnActiveSpace(); }

private:
    std::unique_ptr<X11AnchorWindow> real_;
};

// The real anchor, with a probe run each time it finds itself the active window: the moment the
// transition may answer. A probe on the change signals alone can read the root just before the
// anchor turns active, while the transition's own read just after it does.
class ProbedAnchor : public SpaceAnchor {
public:
    ProbedAnchor(std::unique_ptr<X11AnchorWindow> real, std::function<void()> probe)
        : real_(std::move(real)), probe_(std::move(probe)) {}
    void moveTo(Point origin) override { real_->moveTo(origin); }
    void orderFront() override { real_->orderFront(); }
    void orderOut() override { real_->orderOut(); }
    AXError activateApplication() override { return real_->activateApplication(); }
    bool isOnActiveSpace() override {
        // The state is read first and returned unchanged after the probe, so the probe's notes are
        // in place before the transition learns that the anchor is active and gives its answer.
        const bool active = real_->isOnActiveSpace();
        if (active)
            probe_();
        return active;
    }

private:
    std::unique_ptr<X11AnchorWindow> real_;
    std::function<void()> probe_;
};

class DesktopSpaceTransitionDesktopTest : public desktop::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        // A skip raised in the base set-up only returns from that function, so without this check
        // the rest of the set-up would still run.
        if (IsSkipped()) {
            return;
        }
        events = X11WindowEvents::start(nullptr, ::getpid());
        ASSERT_NE(events, nullptr);
        // Read independently of the anchor's own connection, when the anchor finds itself
        // active (below) and at every change of the active window.
        probe = [this] {
            const auto active = desktop().activeWindow();
            // Until the first anchor is made anchorWindow is zero, and a desktop with no active
            // window may report zero too; the last condition keeps the two from matching.
            if (active && *active == anchorWindow && anchorWindow != 0) {
                anchorSeenActive = true;
                anchorFrameWhenActive = desktop().outerFrame(anchorWindow);
            }
        };
        // The connection has no context object and lasts as long as the sender. The probe uses the
        // fixture, so events must be gone before the fixture is.
        QObject::connect(events.get(), &WindowEvents::activeWindowChanged, probe);
        spaceChanges = std::make_unique<WindowEventsSpaceChanges>(*events);
        transition = std::make_unique<DesktopSpaceTransition>(DesktopSpaceTransition::Environment{
            .frontmostFullScreenState = [this] { return activeWindowIsFullScreen(); },
            .makeAnchor = [this]() -> std::unique_ptr<SpaceAnchor> {
                // Counted before creation, so a failed attempt counts as well.
                ++anchorsMade;
                auto anchor = X11AnchorWindow::create(nullptr);
                if (!anchor) {
                    return nullptr;
                }
                // The id is taken before the pointer is moved into a wrapper, and before the
                // transition shows the window, so the probe can recognise the anchor from its
                // first activation.
                anchorWindow = anchor->window();
                if (anchorStaysBehind) {
                    return std::make_unique<AnchorThatStaysBehind>(std::move(anchor));
                }
                return std::make_unique<ProbedAnchor>(std::move(anchor), probe);
            },
            .mainScreenVisibleFrame =
                [] {
                    return std::optional(Rect{0, 0, 1920, 1080});
                },
            .spaceChanges = spaceChanges.get(),
            .scheduler = &scheduler});
    }

    void TearDown() override {
        // Users go before what they use: the transition points to spaceChanges, which in turn
        // refers to events. Any other order would leave a dangling pointer during destruction.
        transition.reset();
        spaceChanges.reset();
        events.reset();
    }

    // The full-screen probe, read independently of the window access code: the active window
    // carries _NET_WM_STATE_FULLSCREEN.
    std::optional<bool> activeWindowIsFullScreen() {
        const auto active = desktop().activeWindow();
        // No active window is a definite "not full screen" here, not an unknown state. The
        // difference matters: the transition answers true at once for false, but false when the
        // state is absent.
        if (!active || *active == 0) {
            return false;
        }
        const auto state = desktop().property32(*active, "_NET_WM_STATE");
        if (!state) {
            return false;
        }
        return std::find(state->begin(), state->end(),
                         desktop().atom("_NET_WM_STATE_FULLSCREEN")) != state->end();
    }

    // A full-screen client window that is the active window; nothing (and a test failure that
    // says why) when there is none.
    std::optional<TestClient> startFullScreenClient() {
        auto client = TestClient::start({"--title", "full screen", "--fullscreen"});
        if (!client) {
            ADD_FAILURE() << "the test client did not start";
            return std::nullopt;
        }
        const auto window = client->nextManagedWindow(desktop());
        if (!window) {
            ADD_FAILURE() << "the full-screen window was not managed";
            return std::nullopt;
        }
        // Activation is only a request to the window manager, so the result is polled below. Both
        // conditions are needed, because the transition's full-screen check looks at whichever
        // window is active when begin() is called.
        desktop().run({"wmctrl", "-i", "-a", std::to_string(*window)});
        if (!desktop::waitUntil([&] {
                return desktop().activeWindow() == window && activeWindowIsFullScreen() == true;
            })) {
            ADD_FAILURE() << "window " << *window
                          << " is not the active full-screen window; active: "
                          << desktop().activeWindow().value_or(0) << ", full screen: "
                          << ::testing::PrintToString(activeWindowIsFullScreen());
            return std::nullopt;
        }
        return client;
    }

    // Runs the event loop until the answer has come.
    bool waitForAnswer(std::chrono::milliseconds deadline = 5s) {
        return desktop::waitUntil(
            [&] {
                // Each poll delivers the pending Qt events; without this neither the window
                // signals nor the scheduler's time-out would reach the transition, and the wait
                // would run to its deadline.
                QCoreApplication::processEvents();
                return answer.has_value();
            },
            deadline);
    }

    DesktopSpaceTransition::Completion recordAnswer() {
        return [this](bool ok) {
            answer = ok;
            // Copied at the moment of the answer, so an anchor that turns active only later cannot
            // satisfy the test.
            anchorActiveAtAnswer = anchorSeenActive;
        };
    }

    std::unique_ptr<X11WindowEvents> events;
    std::unique_ptr<WindowEventsSpaceChanges> spaceChanges;
    QtMainThreadScheduler scheduler;
    std::unique_ptr<DesktopSpaceTransition> transition;
    std::function<void()> probe;
    int anchorsMade = 0;
    bool anchorStaysBehind = false;
    xcb_window_t anchorWindow = 0;
    std::optional<bool> answer;
    bool anchorSeenActive = false;
    bool anchorActiveAtAnswer = false;
    // Empty until the probe has seen the anchor active, so tests check it before reading the
    // frame.
    std::optional<desktop::OuterFrame> anchorFrameWhenActive;
};

TEST_F(DesktopSpaceTransitionDesktopTest, AnswersTrueAtOnceWithoutAFullScreenWindow) {
    auto client = TestClient::start({"--title", "ordinary"});
    ASSERT_TRUE(client);
    const auto window = client->nextManagedWindow(desktop());
    ASSERT_TRUE(window);
    desktop().run({"wmctrl", "-i", "-a", std::to_string(*window)});
    // Waiting here settles what the full-screen check will read, so the immediate answer below is
    // about this ordinary window and not one left in front earlier.
    ASSERT_TRUE(desktop::waitUntil([&] { return desktop().activeWindow() == window; }));

    transition->begin(recordAnswer());

    EXPECT_EQ(answer, true);  // within begin, before any event
    EXPECT_EQ(anchorsMade, 0);
}

TEST_F(DesktopSpaceTransitionDesktopTest, AnswersTrueOnceTheAnchorIsTheActiveWindow) {
    auto client = startFullScreenClient();
    ASSERT_TRUE(client);

    transition->begin(recordAnswer());
    EXPECT_FALSE(answer.has_value()) << "the anchor cannot be active yet";
    ASSERT_TRUE(waitForAnswer());

    EXPECT_EQ(answer, true);
    EXPECT_TRUE(anchorActiveAtAnswer) << "the answer came before the anchor was active";
    ASSERT_TRUE(anchorFrameWhenActive);
    // The frame given in SetUp is 1920 by 1080 at 0,0, so its centre is 960,540; the anchor itself
    // measures 1 by 1.
    EXPECT_EQ(*anchorFrameWhenActive, (desktop::OuterFrame{960, 540, 1, 1}));
    // Ordered out after the answer: no longer a managed window.
    EXPECT_TRUE(desktop().waitForClientGone(anchorWindow));
    EXPECT_FALSE(transition->inProgress());

    // The next transition reuses the same anchor.
    const xcb_window_t firstAnchor = anchorWindow;
    // The anchor has left the client list by now, so the last entry should be the full-screen
    // client; the wait that follows confirms it.
    desktop().run({"wmctrl", "-i", "-a", std::to_string(desktop().clientList().back())});
    ASSERT_TRUE(desktop::waitUntil([&] { return activeWindowIsFullScreen() == true; }));
    // Both notes are left over from the first run. The old answer would make waitForAnswer()
    // return at once, and the old flag would let the activation check pass without a second
    // activation.
    answer.reset();
    anchorSeenActive = false;
    transition->begin(recordAnswer());
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(answer, true);
    EXPECT_TRUE(anchorActiveAtAnswer);
    EXPECT_EQ(anchorsMade, 1);
    EXPECT_EQ(anchorWindow, firstAnchor);
}

TEST_F(DesktopSpaceTransitionDesktopTest, TwoQuickRequestsGetOneAnswerForTheSecondCaller) {
    auto client = startFullScreenClient();
    ASSERT_TRUE(client);
    int firstCalls = 0;
    // No events are processed between the two calls, so the second arrives while the first is
    // still waiting and takes over its answer.
    transition->begin([&](bool) { ++firstCalls; });
    transition->begin(recordAnswer());
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(answer, true);
    EXPECT_EQ(firstCalls, 0);
}

TEST_F(DesktopSpaceTransitionDesktopTest, AnswersFalseWhenTheAnchorNeverBecomesActive) {
    auto client = startFullScreenClient();
    ASSERT_TRUE(client);
    // Must be set before begin(), since the choice of wrapper is made when the transition asks for
    // its anchor, and that anchor is then kept.
    anchorStaysBehind = true;

    transition->begin(recordAnswer());
    // The three-second time-out on the Qt event loop.
    ASSERT_TRUE(waitForAnswer(10s));
    EXPECT_EQ(answer, false);
    EXPECT_FALSE(anchorActiveAtAnswer);
}

// Nothing was begun, so there is no completion to call and no reason to make an anchor, whichever
// outcome is passed.
TEST_F(DesktopSpaceTransitionDesktopTest, FinishWhileIdleDoesNothing) {
    transition->finish(false);
    transition->finish(true);
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(anchorsMade, 0);
}

}  // namespace
}  // namespace vormelo
