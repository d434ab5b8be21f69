// The shell's X11 pieces on a private Xvfb + openbox desktop: the global click monitor sees
// clicks in other programs' windows, and the compositor check follows a compositing manager.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "app/x11/CompositingManager.h"
#include "app/x11/X11ClickMonitor.h"
#include "testing/DesktopEnvironment.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT()

namespace vormelo {
namespace {

using desktop::DesktopTest;
using desktop::waitUntil;

// The position is in the root coordinates that xdotool is given too, so the two can be compared
// directly.
struct Press {
    QPoint position;
    int button = 0;
};

class ShellDesktopTest : public DesktopTest {
protected:
    // Polls with the event loop running, so that the monitor's socket is read.
    template <typename Condition>
    bool waitWithEvents(Condition&& condition) {
        // Events are processed before each check, so the condition sees what has just arrived.
        return waitUntil([&] {
            QCoreApplication::processEvents();
            return condition();
        });
    }

    // Gives null after recording the failure, so a test has to assert the result before using it.
    std::unique_ptr<X11ClickMonitor> startMonitor() {
        auto started = X11ClickMonitor::start(desktop().display());
        EXPECT_TRUE(started) << (started ? "" : started.error());
        if (!started)
            return nullptr;
        auto monitor = std::move(started).value();
        // The callback writes into the fixture, so the monitor must not outlive it; the tests keep
        // it in a local variable. Setting it after the start loses no press, because the socket is
        // read only once events are processed.
        monitor->onPress = [this](QPoint position, int button, std::uint32_t) {
            presses.push_back({position, button});
        };
        return monitor;
    }

    // Returns when xdotool has ended; the report comes later, through the event loop.
    void click(QPoint at, int button) {
        auto result = desktop().run({"xdotool", "mousemove", std::to_string(at.x()),
                                     std::to_string(at.y()), "click", std::to_string(button)});
        ASSERT_TRUE(result && result->exitCode == 0);
    }

    std::vector<Press> presses;
};

TEST_F(ShellDesktopTest, TheClickMonitorReportsClicksOnAnotherProgramsWindowWithTheirPosition) {
    auto client = desktop::TestClient::start({"--title", "Other program"});
    ASSERT_TRUE(client);
    const auto window = client->nextManagedWindow(desktop());
    ASSERT_TRUE(window);
    const auto frame = desktop().outerFrame(*window);
    ASSERT_TRUE(frame);
    auto monitor = startMonitor();
    ASSERT_TRUE(monitor);

    struct Case {
        int button;
        QPoint offset;
    };
    // Button 9 lies beyond the wheel's numbers and must still be reported. Each case has its own
    // offset, so a position left over from the previous click would not match: a frame at 100,50
    // gives 140,110 for the first and 190,120 for the second.
    for (const Case c :
         {Case{1, {40, 60}}, Case{3, {90, 70}}, Case{2, {30, 100}}, Case{9, {50, 50}}}) {
        SCOPED_TRACE(c.button);
        // Makes front() the report of this click.
        presses.clear();
        const QPoint at(frame->x + c.offset.x(), frame->y + c.offset.y());
        click(at, c.button);
        ASSERT_TRUE(waitWithEvents([&] { return !presses.empty(); }));
        EXPECT_EQ(presses.front().position, at);
        EXPECT_EQ(presses.front().button, c.button);
        EXPECT_EQ(presses.size(), 1u) << "one report per click";
    }
    EXPECT_EQ(monitor->unreadPositions(), 0);
}

TEST_F(ShellDesktopTest, WheelStepsAreNotPresses) {
    auto monitor = startMonitor();
    ASSERT_TRUE(monitor);
    // X reports wheel steps as buttons: 4 and 5 are vertical, 6 and 7 horizontal.
    for (const int wheel : {4, 5, 6, 7})
        click({300, 300}, wheel);
    click({310, 320}, 1);  // a fact to wait for: everything before it has been read by then
    ASSERT_TRUE(waitWithEvents([&] { return !presses.empty(); }));
    // One more round, so that a surplus report still waiting is counted below.
    QCoreApplication::processEvents();
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses.front().button, 1);
    // The click is made away from 300,300, so a wheel step cannot be taken for it.
    EXPECT_EQ(presses.front().position, QPoint(310, 320));
}

TEST_F(ShellDesktopTest, TheCompositorCheckFollowsACompositingManager) {
    // The result is an optional, and an empty one does not equal false: a failed connection would
    // not pass as "no compositor".
    EXPECT_EQ(compositingManagerRunning(desktop().display()), false);
    auto compositor = desktop().spawn({"xcompmgr"});
    ASSERT_TRUE(compositor);
    EXPECT_TRUE(waitUntil([&] { return compositingManagerRunning(desktop().display()) == true; }));
    compositor.reset();  // ends it
    EXPECT_TRUE(waitUntil([&] { return compositingManagerRunning(desktop().display()) == false; }));
}

// Needs no desktop, so it is a plain test outside the fixture.
TEST(ShellX11Test, AnUnreachableDisplayIsAClearErrorNotACrash) {
    const std::string nowhere = ":65000";
    auto monitor = X11ClickMonitor::start(nowhere);
    ASSERT_FALSE(monitor);
    EXPECT_EQ(monitor.error(), "cannot connect to the X display");
    // Empty means that the question could not be answered, unlike false.
    EXPECT_EQ(compositingManagerRunning(nowhere), std::nullopt);
}

}  // namespace
}  // namespace vormelo
