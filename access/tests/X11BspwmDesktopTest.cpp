// Window access beside bspwm, a tiling window manager that ignores the ICCCM request to iconify a
// window but hides it on EWMH _NET_WM_STATE add _NET_WM_STATE_HIDDEN (the window turns Iconic and
// unmapped) and shows it again, at its place, on remove.
#include <gtest/gtest.h>

#include "access/x11/X11AccessibilityClient.h"
#include "testing/DesktopEnvironment.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT_WITH(bspwm)

namespace vormelo::x11 {
namespace {

using desktop::waitUntil;

constexpr std::uint32_t normalState = 1;
constexpr std::uint32_t iconicState = 3;

const WindowSnapshot* find(const ScanResult& result, xcb_window_t window) {
    for (const auto& snapshot : result.windows) {
        if (snapshot.element.window == window)
            return &snapshot;
    }
    return nullptr;
}

class X11BspwmTest : public desktop::DesktopTest {
protected:
    std::optional<std::uint32_t> wmState(xcb_window_t window) {
        const auto values = desktop().property32(window, "WM_STATE");
        if (!values || values->empty())
            return std::nullopt;
        return values->front();
    }
    bool marked(xcb_window_t window) { return desktop().hasProperty(window, "_VORMELO_HIDDEN"); }
};

TEST_F(X11BspwmTest, WindowsAreHiddenThroughTheHiddenStateOnceTheIcccmWayIsRefused) {
    auto testClient =
        desktop::TestClient::start({"--title", "first", "--class", "tiled,Tiled", "--count", "2"});
    ASSERT_TRUE(testClient);
    const auto first = testClient->nextManagedWindow(desktop());
    const auto second = testClient->nextManagedWindow(desktop());
    ASSERT_TRUE(first && second);
    X11AccessibilityClient client;
    ScanResult scanned;
    ASSERT_TRUE(waitUntil([&] {
        scanned = client.scan({});
        return find(scanned, *first) != nullptr && find(scanned, *second) != nullptr;
    }));
    const auto frame = desktop().outerFrame(*first);
    ASSERT_TRUE(frame);

    // The first minimise finds out, within one batch's budget, that only the EWMH way works.
    const auto mark = Identifier::random();
    client.limitWaits(std::chrono::milliseconds(3000));
    const auto started = std::chrono::steady_clock::now();
    const auto tried = client.setMinimizedEach({{WindowElement{*first}, true, mark}});
    const auto took = std::chrono::steady_clock::now() - started;
    client.limitWaits(std::nullopt);
    EXPECT_EQ(tried.front().error, AXError::success);
    EXPECT_TRUE(tried.front().requested);
    EXPECT_LE(took, std::chrono::milliseconds(3000) + X11AccessibilityClient::operationDeadline)
        << "within the batch's budget";
    EXPECT_EQ(wmState(*first), iconicState);
    EXPECT_EQ(client.minimizedState(WindowElement{*first}), true);
    EXPECT_TRUE(marked(*first)) << "hidden by us, and marked as such";

    // Known now: the next minimise goes that way at once, and neither window is left out.
    const auto again = client.setMinimizedEach({{WindowElement{*second}, true, mark}});
    EXPECT_EQ(again.front().error, AXError::success);
    EXPECT_EQ(wmState(*second), iconicState);
    const auto after = client.scan(scanned.windows);
    EXPECT_TRUE(after.unminimizableApplications.empty());
    ASSERT_NE(find(after, *first), nullptr);
    EXPECT_TRUE(find(after, *first)->minimized);

    // Restored by the remove request, at the place it had; the mark goes with it.
    const auto restored = client.setMinimizedEach(
        {{WindowElement{*first}, false, mark}, {WindowElement{*second}, false, mark}});
    EXPECT_EQ(restored[0].error, AXError::success);
    EXPECT_EQ(restored[1].error, AXError::success);
    EXPECT_EQ(wmState(*first), normalState);
    EXPECT_EQ(wmState(*second), normalState);
    EXPECT_FALSE(marked(*first));
    EXPECT_FALSE(marked(*second));
    EXPECT_TRUE(waitUntil([&] {
        const auto now = desktop().outerFrame(*first);
        return now && now->x == frame->x && now->y == frame->y;
    }));
}

// A minimise of ours on its way when the quit comes is withdrawn: the window manager answers the
// round trip after the cancel, the window is shown and keeps no mark.
TEST_F(X11BspwmTest, AWithdrawnMinimiseLeavesTheWindowShownUnmarkedAndSettled) {
    auto testClient = desktop::TestClient::start({"--title", "withdrawn"});
    ASSERT_TRUE(testClient);
    const auto window = testClient->nextManagedWindow(desktop());
    ASSERT_TRUE(window);
    X11AccessibilityClient client;
    ASSERT_TRUE(waitUntil([&] { return find(client.scan({}), *window) != nullptr; }));
    const auto mark = Identifier::random();
    // The request went out, and the quit stops the wait at once.
    client.interruptWaits();
    const auto asked = client.setMinimizedEach({{WindowElement{*window}, true, mark}});
    client.resumeWaits();
    ASSERT_TRUE(asked.front().requested);

    EXPECT_EQ(client.withdrawMinimizes({WindowElement{*window}}), std::vector<bool>{true});
    EXPECT_TRUE(waitUntil([&] { return wmState(*window) == normalState; }));
    EXPECT_FALSE(marked(*window));
}

}  // namespace
}  // namespace vormelo::x11
