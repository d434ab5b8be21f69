// The real vormelo program beside bspwm, which hides windows only through EWMH
// _NET_WM_STATE_HIDDEN: switches hide the other projects' windows and show them again, and
// quitting gives every window back and leaves no record of a hidden one.
#include "app/tests/RunningVormelo.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT_WITH(bspwm)

namespace vormelo::desktop {
namespace {

using namespace std::chrono_literals;

using BspwmTest = RunningVormeloTest;

TEST_F(BspwmTest, SwitchesHideAndShowTheProjectsWindowsAndQuittingRestoresThemAll) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    const auto notes = openWindow("notes", "Editor");
    const auto draft = openWindow("draft", "Editor");
    const auto picture = openWindow("picture", "Viewer");
    startVormelo();
    ASSERT_TRUE(waitUntilTracking(3)) << readFile(logPath);

    press("ctrl+alt+2");
    EXPECT_TRUE(waitForState(picture, iconicState)) << readFile(logPath);
    EXPECT_TRUE(waitForState(notes, normalState));
    EXPECT_TRUE(waitUntil([&] { return savedAsHidden(); })) << readFile(settingsPath);

    press("ctrl+alt+3");
    EXPECT_TRUE(waitForState(notes, iconicState)) << readFile(logPath);
    EXPECT_TRUE(waitForState(draft, iconicState));
    EXPECT_TRUE(waitForState(picture, normalState));
    EXPECT_TRUE(marked(notes));

    press("ctrl+alt+2");
    EXPECT_TRUE(waitForState(notes, normalState)) << readFile(logPath);
    EXPECT_TRUE(waitForState(draft, normalState));
    EXPECT_TRUE(waitForState(picture, iconicState));
    const auto log = readFile(logPath);
    EXPECT_EQ(log.find("cannot minimise"), std::string::npos) << log;

    vormelo->terminate(10s);
    EXPECT_EQ(vormelo->waitForExit(1s), 0) << readFile(logPath);
    for (const auto window : {notes, draft, picture}) {
        EXPECT_TRUE(waitForState(window, normalState)) << readFile(logPath);
        EXPECT_FALSE(marked(window));
    }
    EXPECT_FALSE(savedAsHidden()) << readFile(settingsPath);
}

// A run that starts after a crash has not tried to hide anything yet when it quits: the window
// the crashed run hid comes back all the same (bspwm ignores the map request that brings an
// iconic window back elsewhere).
TEST_F(BspwmTest, AWindowHiddenByACrashedRunComesBackWhenTheNextRunQuits) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    const auto notes = openWindow("notes", "Editor");
    const auto picture = openWindow("picture", "Viewer");
    startVormelo();
    ASSERT_TRUE(waitUntilTracking(2)) << readFile(logPath);
    press("ctrl+alt+2");
    ASSERT_TRUE(waitForState(picture, iconicState)) << readFile(logPath);
    ASSERT_TRUE(waitUntil([&] { return savedAsHidden(); })) << readFile(settingsPath);
    vormelo->kill();

    const auto before = std::filesystem::last_write_time(settingsPath);
    startVormelo();
    // Its first save: it has taken over the window the crashed run hid.
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::last_write_time(settingsPath) != before; }))
        << readFile(logPath);
    vormelo->terminate(10s);
    EXPECT_EQ(vormelo->waitForExit(1s), 0) << readFile(logPath);
    EXPECT_TRUE(waitForState(picture, normalState)) << readFile(logPath);
    EXPECT_EQ(wmState(notes), normalState);
    EXPECT_FALSE(marked(picture));
    EXPECT_FALSE(savedAsHidden()) << readFile(settingsPath);
}

}  // namespace
}  // namespace vormelo::desktop
