// The real vormelo program when its surroundings misbehave: the window manager is replaced, and
// windows go away in the middle of a switch. It keeps running and never leaves a window hidden at
// quit that it could restore.
#include <signal.h>

#include <cstdio>
#include <string>

#include "app/tests/RunningVormelo.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT();

namespace vormelo::desktop {
namespace {

using FaultsTest = RunningVormeloTest;

TEST_F(FaultsTest, WindowsClosingDuringASwitchDoNotStopIt) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    std::vector<xcb_window_t> editors;
    for (int i = 0; i < 6; ++i)
        editors.push_back(openWindow("e" + std::to_string(i), "Editor"));
    const auto viewer = openWindow("picture", "Viewer");
    startVormelo();
    ASSERT_TRUE(waitUntilTracking(7));

    press("ctrl+alt+3");
    // Half of the editors' programs end while their windows are being hidden.
    for (std::size_t i = 0; i < 3; ++i)
        clients[i].kill();
    EXPECT_TRUE(waitForState(viewer, normalState));
    for (std::size_t i = 3; i < editors.size(); ++i)
        EXPECT_TRUE(waitForState(editors[i], iconicState)) << i;
    EXPECT_TRUE(vormelo->running());

    press("ctrl+alt+2");
    for (std::size_t i = 3; i < editors.size(); ++i)
        EXPECT_TRUE(waitForState(editors[i], normalState)) << i;
    press("ctrl+alt+3");
    for (std::size_t i = 3; i < editors.size(); ++i)
        EXPECT_TRUE(waitForState(editors[i], iconicState)) << i;
    vormelo->terminate(std::chrono::seconds(10));
    EXPECT_EQ(vormelo->waitForExit(std::chrono::seconds(1)), 0);
    for (std::size_t i = 3; i < editors.size(); ++i)
        EXPECT_EQ(wmState(editors[i]), normalState) << i;
}

TEST_F(FaultsTest, AReplacedWindowManagerIsFollowed) {
    const auto [editor, viewer] = startWithTheViewerHidden();
    ASSERT_FALSE(HasFailure());

    const auto oldCheck = desktop().property32(desktop().root(), "_NET_SUPPORTING_WM_CHECK");
    SpawnOptions replacement;
    replacement.argv = {"openbox", "--replace", "--sm-disable"};
    replacement.environment = {{"XDG_CONFIG_HOME", desktop().folder() + "/openbox-config"},
                               {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"}};
    replacement.logPath = desktop().folder() + "/openbox-replacement.log";
    auto openbox = ChildProcess::spawn(replacement);
    ASSERT_TRUE(openbox);
    ASSERT_TRUE(waitUntil([&] {
        auto check = desktop().property32(desktop().root(), "_NET_SUPPORTING_WM_CHECK");
        return check && check != oldCheck && !check->empty() &&
               desktop().property32((*check)[0], "_NET_SUPPORTING_WM_CHECK") == check;
    }));
    ASSERT_TRUE(desktop().waitForClient(editor))
        << readFile(desktop().folder() + "/openbox-replacement.log") << " clients "
        << desktop().clientList().size();
    EXPECT_TRUE(vormelo->running());
    // The new window manager has taken in everything sent to it (its own start-up grabs too)
    // before the shortcut is pressed.
    ASSERT_TRUE(desktop().windowManagerRoundTrip());

    press("ctrl+alt+3");
    EXPECT_TRUE(waitForState(viewer, normalState)) << readFile(logPath);
    EXPECT_TRUE(waitForState(editor, iconicState));
    vormelo->terminate(std::chrono::seconds(10));
    EXPECT_EQ(vormelo->waitForExit(std::chrono::seconds(1)), 0) << readFile(logPath);
    EXPECT_EQ(wmState(editor), normalState);
    EXPECT_EQ(wmState(viewer), normalState) << readFile(logPath);
}

// The window manager dies with a switch in flight: stopped first, so that the requests Vormelo
// sends are certainly never carried out, then killed. Another one takes over; nothing is lost.
TEST_F(FaultsTest, AWindowManagerDyingMidSwitchLosesNoWindow) {
    const auto [editor, viewer] = startWithTheViewerHidden();
    ASSERT_FALSE(HasFailure());
    const auto dying = desktop().windowManagerPid();
    ASSERT_GT(dying, 0);
    ASSERT_EQ(::kill(dying, SIGSTOP), 0);
    press("ctrl+alt+3");
    // The mark goes out before the minimise request: the switch is under way.
    const auto hex = [](xcb_window_t w) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", w);
        return std::string(text);
    };
    EXPECT_TRUE(waitUntil([&] {
        return desktop().run(
            {"sh", "-c", "xprop -id " + hex(editor) + " _VORMELO_HIDDEN | grep -q ' = '"});
    }));
    ASSERT_EQ(::kill(dying, SIGKILL), 0);
    EXPECT_TRUE(waitUntil([&] {
        return readFile(logPath).find("No EWMH window manager answers") != std::string::npos;
    })) << readFile(logPath);
    EXPECT_TRUE(vormelo->running());

    SpawnOptions successor;
    successor.argv = {"openbox", "--sm-disable"};
    successor.environment = {{"XDG_CONFIG_HOME", desktop().folder() + "/openbox-config"},
                             {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"}};
    successor.logPath = desktop().folder() + "/openbox-successor.log";
    auto openbox = ChildProcess::spawn(successor);
    ASSERT_TRUE(openbox);
    ASSERT_TRUE(desktop().waitForClient(editor) && desktop().waitForClient(viewer));
    ASSERT_TRUE(desktop().windowManagerRoundTrip());

    press("ctrl+alt+3");
    EXPECT_TRUE(waitForState(viewer, normalState)) << readFile(logPath);
    EXPECT_TRUE(waitForState(editor, iconicState)) << readFile(logPath);
    vormelo->terminate(std::chrono::seconds(10));
    EXPECT_EQ(vormelo->waitForExit(std::chrono::seconds(1)), 0) << readFile(logPath);
    EXPECT_EQ(wmState(editor), normalState);
    EXPECT_EQ(wmState(viewer), normalState) << readFile(logPath);
}

}  // namespace
}  // namespace vormelo::desktop
