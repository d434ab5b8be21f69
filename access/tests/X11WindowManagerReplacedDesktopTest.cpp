// Window access after another window manager replaced the first one: it adopts the windows,
// including minimised ones, in its own way. This binary replaces openbox, so it has its desktop
// to itself.
#include <algorithm>

#include "access/x11/X11AccessibilityClient.h"
#include "testing/DesktopEnvironment.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT()

namespace vormelo::x11 {
namespace {

using desktop::waitUntil;

class X11WindowManagerReplacedTest : public desktop::DesktopTest {};

TEST_F(X11WindowManagerReplacedTest, MinimizedWindowsAreRestoredAfterTheReplacement) {
    auto testClient = desktop::TestClient::start({"--title", "kept", "--count", "2"});
    ASSERT_TRUE(testClient);
    const auto first = testClient->nextManagedWindow(desktop());
    const auto second = testClient->nextManagedWindow(desktop());
    ASSERT_TRUE(first && second);
    X11AccessibilityClient client;
    ASSERT_TRUE(waitUntil([&] { return client.scan({}).windows.size() == 2; }));
    ASSERT_EQ(client.setMinimized(WindowElement{*first}, true), AXError::success);

    const auto oldCheck = desktop().property32(desktop().root(), "_NET_SUPPORTING_WM_CHECK");
    desktop::SpawnOptions replacement;
    replacement.argv = {"openbox", "--replace", "--sm-disable"};
    replacement.environment = {{"XDG_CONFIG_HOME", desktop().folder() + "/openbox-config"},
                               {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"}};
    replacement.logPath = desktop().folder() + "/openbox-replacement.log";
    auto openbox = desktop::ChildProcess::spawn(replacement);
    ASSERT_TRUE(openbox);
    ASSERT_TRUE(waitUntil([&] {
        const auto check = desktop().property32(desktop().root(), "_NET_SUPPORTING_WM_CHECK");
        return check && check != oldCheck && client.isTrusted();
    }));
    // It announces itself before it adopts the windows and enters its event loop; until then,
    // requests wait (a restore would time out and fall back to activating the window).
    ASSERT_TRUE(desktop().windowManagerRoundTrip());
    ASSERT_TRUE(desktop().waitForClient(*first));
    ASSERT_TRUE(waitUntil([&] { return client.minimizedState(WindowElement{*first}) == true; }));

    // The other window has the focus, and restoring does not take it away.
    ASSERT_TRUE(desktop().run({"wmctrl", "-i", "-a", std::to_string(*second)}));
    ASSERT_TRUE(waitUntil([&] { return desktop().activeWindow() == *second; }));
    EXPECT_EQ(client.setMinimized(WindowElement{*first}, false), AXError::success);
    EXPECT_EQ(client.minimizedState(WindowElement{*first}), false);
    // A focus change that the restore caused has reached the window manager by now.
    ASSERT_TRUE(desktop().windowManagerRoundTrip());
    EXPECT_EQ(desktop().activeWindow(), *second);
    // And the ordinary round trip still works under the new window manager.
    EXPECT_EQ(client.setMinimized(WindowElement{*second}, true), AXError::success);
    EXPECT_EQ(client.setMinimized(WindowElement{*second}, false), AXError::success);
    EXPECT_EQ(client.minimizedState(WindowElement{*second}), false);
    testClient->kill();
    openbox->terminate();
}

}  // namespace
}  // namespace vormelo::x11
