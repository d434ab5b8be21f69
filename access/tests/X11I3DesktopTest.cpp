// Window access beside i3, a tiling window manager that has no minimised state: it ignores the
// ICCCM request to iconify a window and publishes no allowed actions.
#include <gtest/gtest.h>

#include <cstdio>

#include "access/x11/X11AccessibilityClient.h"
#include "testing/DesktopEnvironment.h"

// Asks the accessibility client for things i3 will not do to its tiled windows, then checks both
// the answers and the desktop. Each test starts one program with two windows, polls scan until
// both are listed, makes its request and looks again. What one call learns changes what later
// calls on the same client answer, so each test makes its own X11AccessibilityClient and the calls
// inside it must keep their order.
VORMELO_DESKTOP_TEST_ENVIRONMENT_WITH(i3)

namespace vormelo::x11 {
namespace {

using desktop::waitUntil;

// The pointer goes into result, so it is valid only while that ScanResult lives and its windows
// are not replaced.
const WindowSnapshot* find(const ScanResult& result, xcb_window_t window) {
    for (const auto& snapshot : result.windows) {
        if (snapshot.element.window == window)
            return &snapshot;
    }
    return nullptr;
}

class X11I3Test : public desktop::DesktopTest {};

TEST_F(X11I3Test, AMinimiseNobodyCarriesOutIsTriedOnceThenTheWindowsAreLeftOut) {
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
    EXPECT_TRUE(scanned.unminimizableApplications.empty()) << "untried windows are taken";

    const auto mark = Identifier::random();
    const auto tried = client.setMinimizedEach({{WindowElement{*first}, true, mark}});
    EXPECT_EQ(tried.front().error, AXError::attributeUnsupported);
    EXPECT_EQ(client.minimizedState(WindowElement{*first}), false);
    EXPECT_FALSE(desktop().hasProperty(*first, "_VORMELO_HIDDEN"))
        << "a window never hidden keeps no mark";

    // Known now: not asked again, so nothing is waited for.
    const auto again = client.setMinimizedEach({{WindowElement{*second}, true, mark}});
    EXPECT_EQ(again.front().error, AXError::attributeUnsupported);
    EXPECT_FALSE(again.front().requested);

    const auto after = client.scan(scanned.windows);
    EXPECT_EQ(find(after, *first), nullptr);
    EXPECT_EQ(find(after, *second), nullptr);
    EXPECT_EQ(after.unminimizableApplications, std::set<std::string>{"Tiled"});
    EXPECT_TRUE(after.successfulPIDs.contains(testClient->pid()));
}

TEST_F(X11I3Test, MovesTheTilerKeepsToItselfAreRefusedAndNotAskedAgain) {
    auto testClient = desktop::TestClient::start({"--title", "left", "--count", "2"});
    ASSERT_TRUE(testClient);
    const auto left = testClient->nextManagedWindow(desktop());
    const auto right = testClient->nextManagedWindow(desktop());
    ASSERT_TRUE(left && right);
    X11AccessibilityClient client;
    ASSERT_TRUE(waitUntil([&] { return client.scan({}).windows.size() == 2; }));
    const auto tiled = desktop().outerFrame(*left);
    ASSERT_TRUE(tiled);

    const std::vector<FramePlacement> placements{{WindowElement{*left}, {100, 100, 400, 300}},
                                                 {WindowElement{*right}, {600, 100, 400, 300}}};
    const auto tried = client.moveGroup(placements);
    EXPECT_EQ(tried, std::vector<AXError>(2, AXError::attributeUnsupported));
    // Still in its column: i3 may still give the bar its room (the height), never our place.
    const auto kept = desktop().outerFrame(*left);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->x, tiled->x);
    EXPECT_EQ(kept->width, tiled->width);
    // 400 is the width asked for. A tile that happened to be 400 wide already would pass the
    // comparison above even if the resize had been carried out.
    EXPECT_NE(kept->width, 400);
    EXPECT_EQ(client.moveGroup(placements), std::vector<AXError>(2, AXError::attributeUnsupported));
}

// One window kept in its tile is no verdict: the plan may have been made for displays that were
// changing, or the window itself may have been. A second window kept in its tile is.
TEST_F(X11I3Test, OneRefusedWindowIsNoVerdictASecondOneIs) {
    auto testClient = desktop::TestClient::start({"--title", "tile", "--count", "2"});
    ASSERT_TRUE(testClient);
    const auto first = testClient->nextManagedWindow(desktop());
    const auto second = testClient->nextManagedWindow(desktop());
    ASSERT_TRUE(first && second);
    X11AccessibilityClient client;
    ASSERT_TRUE(waitUntil([&] { return client.scan({}).windows.size() == 2; }));

    EXPECT_EQ(client.moveGroup({{WindowElement{*first}, {100, 100, 400, 300}}}),
              std::vector<AXError>{AXError::success})
        << "asked again next time";
    EXPECT_EQ(client.moveGroup({{WindowElement{*second}, {600, 100, 400, 300}}}),
              std::vector<AXError>{AXError::attributeUnsupported});
    // Once the displays change, the window manager is asked again.
    client.displaysChanged();
    EXPECT_EQ(client.moveGroup({{WindowElement{*first}, {100, 100, 400, 300}}}),
              std::vector<AXError>{AXError::success});
}

}  // namespace
}  // namespace vormelo::x11
