// The real vormelo program on a private desktop, driven only from outside: keys through xdotool,
// results read from the X server and the settings file.
#include <sys/stat.h>

#include <functional>

#include "app/tests/RunningVormelo.h"

// Runs the real program as a child process and judges it by what other programs can see: window
// states and frames on the X server, its log, its exit code and the settings file. Settings and
// usually windows are put in place before startVormelo, since the program reads its settings as it
// starts. Most tests then wait until the windows are tracked before pressing a shortcut. Because
// the program works on its own time, results are mostly polled with the waitFor and waitUntil
// helpers; direct reads come where nothing should change any more or the process has ended.
VORMELO_DESKTOP_TEST_ENVIRONMENT();

namespace vormelo::desktop {
namespace {

using EndToEndTest = RunningVormeloTest;

TEST_F(EndToEndTest, ShortcutsHideOtherProjectsAndTileTheActiveOne) {
    auto state = settingsWithRules();
    // save gives a value that is true on failure, so ASSERT_FALSE stops the test if the settings
    // were not written.
    ASSERT_FALSE(StateStore(settingsPath).save(state));
    const auto a = openWindow("a", "Editor");
    const auto b = openWindow("b", "Editor");
    const auto viewer = openWindow("picture", "Viewer");
    startVormelo();
    // A shortcut pressed before all three windows are known could leave some of them neither
    // hidden nor tiled.
    ASSERT_TRUE(waitUntilTracking(3));

    press("ctrl+alt+2");
    EXPECT_TRUE(waitForState(viewer, iconicState));
    // The expected frames come from the same planner, for the two Editor windows in the order they
    // were opened. The 10 and 0.6 have to agree with the values the running program lays out with,
    // or the comparison fails.
    const auto frames = LayoutPlanner::frames(WindowLayout::mainAndStack, 2, workArea(), 10, 0.6);
    EXPECT_TRUE(waitForFrame(a, frames[0]));
    EXPECT_TRUE(waitForFrame(b, frames[1]));

    press("ctrl+alt+3");
    EXPECT_TRUE(waitForState(a, iconicState));
    EXPECT_TRUE(waitForState(b, iconicState));
    EXPECT_TRUE(waitForState(viewer, normalState));
    const auto focus = LayoutPlanner::frames(WindowLayout::focus, 1, workArea(), 10, 0.6);
    EXPECT_TRUE(waitForFrame(viewer, focus[0]));

    // Quitting puts back every window it hid and leaves a valid settings file.
    vormelo->terminate(std::chrono::seconds(10));
    // terminate has already given the program its time to quit, so this mainly collects the exit
    // code. With the process gone, the window states below can be read once, without polling.
    EXPECT_EQ(vormelo->waitForExit(std::chrono::seconds(1)), 0);
    EXPECT_EQ(wmState(a), normalState);
    EXPECT_EQ(wmState(b), normalState);
    const auto saved = StateStore(settingsPath).load();
    ASSERT_TRUE(saved) << saved.error().description;
    // The digit in a shortcut is one more than the project's index: Ctrl+Alt+3 was the last one
    // pressed, so projects[2] has to be the saved active project.
    EXPECT_EQ(saved.value().activeProjectID, state.projects[2].id);
    for (const auto& window : saved.value().windows)
        EXPECT_FALSE(window.minimizedByManager) << window.title;
}

TEST_F(EndToEndTest, AfterACrashTheNextStartRestoresWhatWasHidden) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    const auto a = openWindow("a", "Editor");
    const auto viewer = openWindow("picture", "Viewer");
    startVormelo();
    ASSERT_TRUE(waitUntilTracking(2));
    press("ctrl+alt+2");
    ASSERT_TRUE(waitForState(viewer, iconicState));
    // The window turns iconic on the X server independently of the save. Killing the program
    // before the mark reaches the file would leave the next start nothing to recognise the window
    // by. A load that fails counts as not yet and is tried again.
    ASSERT_TRUE(waitUntil([&] {
        auto loaded = StateStore(settingsPath).load();
        return loaded && std::any_of(loaded.value().windows.begin(), loaded.value().windows.end(),
                                     [](const SavedWindow& w) { return w.minimizedByManager; });
    }));
    vormelo->kill();  // SIGKILL: nothing is restored
    EXPECT_EQ(wmState(viewer), iconicState);

    startVormelo();
    // The new run knows the window as hidden by Vormelo: its quit restores it.
    // Its first save of the scanned windows marks the one it hid before the crash.
    const auto before = std::filesystem::last_write_time(settingsPath);
    ASSERT_TRUE(
        waitUntil([&] { return std::filesystem::last_write_time(settingsPath) != before; }));
    EXPECT_EQ(wmState(viewer), iconicState) << "still hidden while its project is not active";
    vormelo->terminate(std::chrono::seconds(10));
    EXPECT_TRUE(waitForState(viewer, normalState));
    EXPECT_EQ(wmState(a), normalState);
}

TEST_F(EndToEndTest, AShortcutTakenByAnotherProgramIsReportedAndTheOthersWork) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    // Another client holds Control + Alt + 2 in every lock variant.
    xcb_connection_t* other = xcb_connect(desktop().display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_setup_t* setup = xcb_get_setup(other);
    xcb_keycode_t keycode = 0;
    {
        // The reply is a flat array with keysyms_per_keycode entries for each keycode, starting at
        // min_keycode. It is allocated by xcb and belongs to the caller, hence the free below.
        auto* mapping = xcb_get_keyboard_mapping_reply(
            other,
            xcb_get_keyboard_mapping(
                other, setup->min_keycode,
                static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1)),
            nullptr);
        ASSERT_NE(mapping, nullptr);
        const auto* syms = xcb_get_keyboard_mapping_keysyms(mapping);
        const int perCode = mapping->keysyms_per_keycode;
        const int length = xcb_get_keyboard_mapping_keysyms_length(mapping);
        for (int i = 0; i < length; ++i) {
            // Keysyms of Latin-1 characters equal their character codes, so the digit can be
            // compared directly.
            if (syms[i] == '2') {
                // Whole-number division turns the array index into a keycode offset. With
                // min_keycode 8 and 7 keysyms per keycode, index 77 gives 8 + 11 = 19.
                keycode = static_cast<xcb_keycode_t>(setup->min_keycode + i / perCode);
                break;
            }
        }
        free(mapping);
    }
    // Zero means the digit was not found. In a grab request it would stand for any key and take
    // far more than this one shortcut.
    ASSERT_NE(keycode, 0);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    // A key grab matches the exact modifier state, so Caps Lock and Mod2 being on or off make four
    // separate combinations.
    const std::uint16_t lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                          XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    for (std::uint16_t locks : lockVariants) {
        auto cookie = xcb_grab_key_checked(
            other, 1, root,
            static_cast<std::uint16_t>(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | locks), keycode,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Waiting for the check makes sure the server has handled the grab before Vormelo starts
        // and tries for the same key. Null means no error.
        ASSERT_EQ(xcb_request_check(other, cookie), nullptr);
    }
    const auto viewer = openWindow("picture", "Viewer");
    startVormelo();
    ASSERT_TRUE(waitUntilTracking(1));
    EXPECT_TRUE(waitUntil([&] {
        return readFile(logPath).find(
                   "Control\u2013Alt\u20132 is already used by another app. "
                   "Project buttons still work.") != std::string::npos;
    }));
    press("ctrl+alt+3");
    EXPECT_TRUE(waitForState(viewer, normalState));
    // The viewer belongs to project 3, so switching to project 1 has to hide it, which shows that
    // this shortcut arrived.
    press("ctrl+alt+1");
    EXPECT_TRUE(waitForState(viewer, iconicState)) << "shortcut 1 still works";
    // Closing the connection releases its grabs, so it stays open until the last check.
    xcb_disconnect(other);
}

TEST_F(EndToEndTest, ASecondStartLeavesTheRunningOneAlone) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    const auto viewer = openWindow("picture", "Viewer");
    startVormelo();
    ASSERT_TRUE(waitUntilTracking(1));

    SpawnOptions second;
    second.argv = {VORMELO_BINARY_PATH};
    second.logPath = logPath + ".second";
    auto again = ChildProcess::spawn(second);
    ASSERT_TRUE(again);
    // Finding a running instance counts as success: the second process ends by itself with code 0.
    EXPECT_EQ(again->waitForExit(std::chrono::seconds(10)), 0);
    EXPECT_NE(readFile(second.logPath).find("Vormelo is already running."), std::string::npos);
    EXPECT_TRUE(vormelo->running());
    press("ctrl+alt+2");
    EXPECT_TRUE(waitForState(viewer, iconicState)) << "the first one still works";
}

// DISPLAY names the same display in more than one way; each is the running instance's display.
TEST_F(EndToEndTest, ASecondStartThroughAnotherSpellingOfTheDisplayHandsOver) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    const auto viewer = openWindow("picture", "Viewer");
    startVormelo();
    ASSERT_TRUE(waitUntilTracking(1));

    const std::string display = desktop().display();
    // For a display named ":99" these are ":99.0", which adds the screen number, and "unix:99",
    // which names the local transport.
    for (const std::string& spelling : {display + ".0", "unix" + display}) {
        SpawnOptions second;
        second.argv = {VORMELO_BINARY_PATH};
        second.environment = {{"DISPLAY", spelling}};
        second.logPath = logPath + "." + spelling;
        auto again = ChildProcess::spawn(second);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->waitForExit(std::chrono::seconds(10)), 0) << spelling;
        EXPECT_NE(readFile(second.logPath).find("Vormelo is already running."), std::string::npos)
            << spelling << ": " << readFile(second.logPath);
    }
    EXPECT_TRUE(vormelo->running());
    press("ctrl+alt+2");
    EXPECT_TRUE(waitForState(viewer, iconicState)) << "the first one still works";
}

TEST_F(EndToEndTest, AnUnreadableSettingsFileIsLeftByteForByte) {
    std::filesystem::create_directories(settingsPath.parent_path());
    const std::string bytes = "{\"version\": 1, \"projects\": [ broken";
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the program starts.
    std::ofstream(settingsPath, std::ios::binary) << bytes;
    openWindow("a", "Editor");
    startVormelo();
    EXPECT_TRUE(waitUntil([&] {
        return readFile(logPath).find("Saved settings could not be read.") != std::string::npos;
    }));
    // Switching projects and quitting are both occasions to save, so the comparison below covers
    // each of them.
    press("ctrl+alt+3");
    press("ctrl+alt+2");
    vormelo->terminate(std::chrono::seconds(10));
    EXPECT_EQ(readFile(settingsPath), bytes);
}

// A FIFO at the settings path used to hold the start up for ever, a link to /dev/zero to eat
// memory: the program starts at once, says why, runs, and leaves the path as it was.
TEST_F(EndToEndTest, ASettingsPathThatIsNoRegularFileDoesNotHoldUpTheStart) {
    const struct {
        const char* name;
        // A failed ASSERT inside one of these functions leaves only that function; the lstat check
        // after the call stops the test if nothing was created.
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(settingsPath.c_str(), 0600), 0); },
         "it is a FIFO, not a regular file"},
        {"link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", settingsPath); },
         "it is a character device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The path has to be free for each case, because mkfifo and create_symlink both fail on an
        // existing name. remove_all deletes a link itself, not its target.
        std::filesystem::remove_all(settingsPath.parent_path());
        std::filesystem::create_directories(settingsPath.parent_path());
        c.make();
        struct stat before {};
        // lstat describes the link itself, where stat would follow it to /dev/zero.
        ASSERT_EQ(::lstat(settingsPath.c_str(), &before), 0);

        startVormelo();
        ASSERT_TRUE(waitUntil([&] {
            const auto log = readFile(logPath);
            return log.find("Saved settings could not be read.") != std::string::npos &&
                   log.find(c.reason) != std::string::npos;
        })) << readFile(logPath);
        // It goes on to launch (the board shows), and quits in order on SIGTERM.
        EXPECT_TRUE(waitUntil([&] {
            const auto found = desktop().run(
                {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(vormelo->pid())});
            return found && found->exitCode == 0 && !found->output.empty();
        }));
        vormelo->terminate(std::chrono::seconds(10));
        EXPECT_EQ(vormelo->waitForExit(std::chrono::seconds(1)), 0);

        struct stat after {};
        ASSERT_EQ(::lstat(settingsPath.c_str(), &after), 0);
        // The mode holds the file type as well as the permissions. The inode also shows a
        // replacement: a new file renamed over the path would have another number.
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        // Lets go of the ended process before the next case clears the folder and starts another.
        vormelo.reset();
    }
}

}  // namespace
}  // namespace vormelo::desktop
