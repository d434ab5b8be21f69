// The desktop's mouse as the drag controller sees it: XInput 2 raw events on a real X server,
// with the pointer moved and pressed through XTEST, during a window manager's grab too.
#include <QApplication>
#include <vector>

#include "notch/NotchScreen.h"
#include "notch/x11/X11MouseMonitor.h"
#include "testing/DesktopEnvironment.h"
#include "testing/DesktopQApplication.h"
#include "testing/TestClient.h"
#include "testing/XTestPointer.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT()

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace vormelo {
namespace {

[[maybe_unused]] ::testing::Environment* const qtEnvironment = ::testing::AddGlobalTestEnvironment(
    new desktop::DesktopQApplication("X11MouseMonitorDesktopTest"));

using desktop::DesktopTest;
using desktop::waitUntil;

class X11MouseMonitorDesktopTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped())
            return;
        auto started = X11MouseMonitor::start(desktop().display());
        ASSERT_TRUE(started) << started.error();
        monitor = std::move(started).value();
        monitor->onEvent = [this](const MouseEvent& event) { events.push_back(event); };
        pointer = testing::XTestPointer::open(desktop().display());
        ASSERT_TRUE(pointer);
    }

    // Runs Qt's event loop until an event of `type` has arrived; returns the last such.
    std::optional<MouseEvent> waitFor(MouseEventType type) {
        std::optional<MouseEvent> found;
        waitUntil([&] {
            QApplication::processEvents();
            for (const auto& event : events) {
                if (event.type == type)
                    found = event;
            }
            return found.has_value();
        });
        return found;
    }

    std::unique_ptr<X11MouseMonitor> monitor;
    std::unique_ptr<testing::XTestPointer> pointer;
    std::vector<MouseEvent> events;
};

TEST_F(X11MouseMonitorDesktopTest, movesPressesAndReleasesArriveWithThePointersPosition) {
    const double top = primaryScreenTop();  // 1080 on the test screen
    ASSERT_GT(top, 0);
    pointer->move(300, 200);
    const auto moved = waitFor(MouseEventType::mouseMoved);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->location, (Point{300, top - 200})) << "framework coordinates, y up";
    EXPECT_EQ(moved->window, nullptr) << "the desktop's events name no window of ours";

    pointer->press();
    const auto down = waitFor(MouseEventType::leftMouseDown);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->location, (Point{300, top - 200}));
    pointer->move(350, 220);
    const auto dragged = waitFor(MouseEventType::leftMouseDragged);
    ASSERT_TRUE(dragged) << "a move with the left button held is a drag";
    EXPECT_EQ(dragged->location, (Point{350, top - 220}));
    pointer->release();
    const auto up = waitFor(MouseEventType::leftMouseUp);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->location, (Point{350, top - 220}));

    // Other buttons and the wheel are not the left button. Pressed in a window (on the root,
    // openbox would open its menus or change desktops).
    auto client = desktop::TestClient::start({"--title", "buttons"});
    ASSERT_TRUE(client);
    const auto window = client->nextManagedWindow(desktop());
    ASSERT_TRUE(window);
    ASSERT_TRUE(desktop().windowManagerRoundTrip());
    const auto frame = desktop().outerFrame(*window);
    ASSERT_TRUE(frame);
    pointer->move(frame->x + frame->width / 2, frame->y + frame->height / 2);
    ASSERT_TRUE(waitFor(MouseEventType::mouseMoved));
    events.clear();
    pointer->press(3);
    pointer->release(3);
    pointer->press(4);
    pointer->release(4);
    pointer->move(frame->x + frame->width / 2 + 5, frame->y + frame->height / 2);
    ASSERT_TRUE(waitFor(MouseEventType::mouseMoved));
    for (const auto& event : events) {
        EXPECT_NE(event.type, MouseEventType::leftMouseDown);
        EXPECT_NE(event.type, MouseEventType::leftMouseUp);
    }
}

TEST_F(X11MouseMonitorDesktopTest, aWindowManagersMoveGrabDoesNotHideTheDrag) {
    auto client = desktop::TestClient::start({"--title", "grabbed"});
    ASSERT_TRUE(client);
    const auto window = client->nextManagedWindow(desktop());
    ASSERT_TRUE(window);
    ASSERT_TRUE(desktop().windowManagerRoundTrip()) << "the window is placed and framed";
    const auto frame = desktop().outerFrame(*window);
    ASSERT_TRUE(frame);
    // openbox moves a window dragged by its title bar, holding the pointer grabbed meanwhile.
    pointer->move(frame->x + 40, frame->y + 6);
    pointer->press();
    ASSERT_TRUE(waitFor(MouseEventType::leftMouseDown));
    for (const auto& event : events)
        EXPECT_NE(event.type, MouseEventType::leftMouseDragged) << "no drag before the press";
    events.clear();
    pointer->glide(frame->x + 400, frame->y + 300, 10);
    // Moving on until openbox has moved the window (a busy openbox may take a while to start).
    int step = 0;
    ASSERT_TRUE(waitUntil([&] {
        pointer->move(frame->x + 400 + 8 * (step++ % 2), frame->y + 300);
        QApplication::processEvents();
        const auto now = desktop().outerFrame(*window);
        return now && now->x > frame->x + 100;
    })) << "openbox did not move the window";
    const auto dragged = waitFor(MouseEventType::leftMouseDragged);
    ASSERT_TRUE(dragged);
    pointer->release();
    EXPECT_TRUE(waitFor(MouseEventType::leftMouseUp));
}

}  // namespace
}  // namespace vormelo
