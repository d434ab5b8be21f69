/*
 * Follows the manager from loading its settings to shutdown, with pausing, rescans and outside
 * events in between. make() builds a manager and loads the settings without starting it; start()
 * then registers the shortcuts, sets the timer and scans the windows. Time and the desktop are
 * fakes, so tests advance the timers by hand and call settle() to run the work that follows. When
 * the settings can't be used, the manager runs on defaults with saving off, and the tests compare
 * the path before and after the run. The last test checks display names and the flip of vertical
 * coordinates.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>

#include "manager/tests/ManagerFixture.h"

namespace vormelo::testing {
namespace {

using LifecycleTest = ManagerTest;

// Gives only the first part of the message. Callers append a newline and the specific reason.
std::string unreadableSettingsMessage(const std::filesystem::path& path) {
    return "Saved settings could not be read. The original file is preserved at " + path.string() +
           ". Changes will not be saved until that file is repaired or moved.";
}

// What lstat and stat say about a path: enough to see that nothing there changed.
std::string factsOf(const std::filesystem::path& path) {
    // The first structure describes the path itself, even when it is a symbolic link; the second
    // describes what the link leads to. For a plain file both describe the same thing.
    struct stat link {};
    struct stat target {};
    if (::lstat(path.c_str(), &link) != 0)
        return "nothing";
    // A link whose target is missing passes lstat but fails here, so it is reported as dangling
    // and not as nothing.
    const bool followed = ::stat(path.c_str(), &target) == 0;
    return std::to_string(link.st_mode) + " " + std::to_string(link.st_uid) + " " +
           (followed
                ? std::to_string(target.st_mode) + " " + std::to_string(target.st_uid) + " " +
                      std::to_string(target.st_size) + " " + std::to_string(target.st_mtim.tv_nsec)
                : "dangling");
}

TEST_F(LifecycleTest, UnreadableSettingsStartFromDefaultsAndAreNeverWritten) {
    std::filesystem::create_directories(settingsPath.parent_path());
    // The JSON breaks off inside the projects array, so parsing fails although the beginning looks
    // right.
    const std::string bytes = "{\"version\": 1, \"projects\": [";
    std::ofstream(settingsPath, std::ios::binary) << bytes;

    auto& m = make();
    ASSERT_EQ(m.state().projects.size(), 3u);
    EXPECT_EQ(m.state().projects[1].name, "Development");
    EXPECT_EQ(m.message(), unreadableSettingsMessage(settingsPath) + "\nThe settings file " +
                               settingsPath.string() + " could not be decoded: not valid JSON")
        << "the second line says why";
    EXPECT_FALSE(m.isSavingEnabled());
    m.start();
    fake.addWindow({.pid = editorPID, .title = "notes.txt"});
    settle();
    // An edit and the shutdown below would each write the file if saving were on. The final
    // comparison shows that neither did.
    m.addProject("Work", "hammer");
    m.switchProject(m.state().projects[0].id, false);
    settle();
    m.shutdown();
    EXPECT_EQ(readFile(settingsPath), bytes);
}

// What the manager must not read or use: it starts from the defaults with saving off, says where
// and why, and leaves the path as it was through a whole run with edits.
TEST_F(LifecycleTest, RefusedSettingsStartFromDefaultsAndSayWhy) {
    const auto settingsFolder = settingsPath.parent_path();
    const auto writeValid = [&] { writeSettings(PersistentState()); };
    // Each case prepares the path with its own function and gives the reason expected on the
    // second line of the message. The functions capture local variables by reference, which works
    // because they run before this test returns.
    const struct {
        const char* name;
        bool needsRoot;
        std::function<void()> make;
        std::string reason;
    } cases[] = {
        {"FIFO", false,
         [&] {
             std::filesystem::create_directories(settingsFolder);
             // Opening a FIFO for reading normally waits for a writer, and there is none here. The
             // manager has to find out the file type without getting stuck on it.
             ASSERT_EQ(::mkfifo(settingsPath.c_str(), 0600), 0);
         },
         "Could not read " + settingsPath.string() + ": it is a FIFO, not a regular file"},
        {"link to /dev/zero", false,
         [&] {
             std::filesystem::create_directories(settingsFolder);
             // Reading this device never reaches an end, so reading until the end of the file
             // would not finish. The expected reason names the device, which means the link is
             // followed before the type is judged.
             std::filesystem::create_symlink("/dev/zero", settingsPath);
         },
         "Could not read " + settingsPath.string() +
             ": it is a character device, not a regular file"},
        {"file over the cap", false,
         [&] {
             writeValid();
             // The file starts with valid settings and is one byte over the limit, so size is the
             // only ground for refusing it.
             std::filesystem::resize_file(settingsPath, StateStore::maxFileBytes + 1);
         },
         "Could not read " + settingsPath.string() + ": it is larger than 256 MiB"},
        {"another user's file", true,
         [&] {
             writeValid();
             // The group argument of -1 leaves the group as it is; only the owner changes.
             ASSERT_EQ(::chown(settingsPath.c_str(), 65534, -1), 0);
         },
         "The settings file " + settingsPath.string() +
             " belongs to another user (uid 65534), so Vormelo does not use it."},
        {"another user's folder", true,
         [&] {
             writeValid();
             // The file inside still belongs to the current user, so the folder's owner alone must
             // be enough for a refusal.
             ASSERT_EQ(::chown(settingsFolder.c_str(), 65534, -1), 0);
         },
         "The settings folder " + settingsFolder.string() +
             " belongs to another user (uid 65534), so Vormelo does not use it."},
    };
    for (const auto& c : cases) {
        if (c.needsRoot && ::geteuid() != 0)
            continue;  // making another user's files needs root
        SCOPED_TRACE(c.name);
        // The manager of the previous case is destroyed before its folder is removed and the next
        // case is set up at the same path.
        manager.reset();
        std::filesystem::remove_all(settingsFolder);
        c.make();
        // The facts are taken before the manager is built, so a change made while loading would
        // show up as well as one made by the edit or the shutdown.
        const auto folderBefore = factsOf(settingsFolder);
        const auto fileBefore = factsOf(settingsPath);

        auto& m = make();
        EXPECT_EQ(m.message(), unreadableSettingsMessage(settingsPath) + "\n" + c.reason);
        EXPECT_FALSE(m.isSavingEnabled());
        EXPECT_EQ(m.state().projects.size(), 3u) << "the first-start state";
        m.start();
        settle();
        m.addProject("Work", "hammer");
        settle();
        m.shutdown();
        EXPECT_EQ(factsOf(settingsFolder), folderBefore);
        EXPECT_EQ(factsOf(settingsPath), fileBefore);
    }
}

TEST_F(LifecycleTest, SettingsOpenToOthersAreMadePrivateAndSaidSo) {
    const auto saved = writeRules();
    const auto settingsFolder = settingsPath.parent_path();
    ASSERT_EQ(::chmod(settingsFolder.c_str(), 0777), 0);
    // The content stays valid and only the permissions are too wide. Unlike the refused cases
    // above, the manager tightens them, loads the saved state and keeps saving on.
    ASSERT_EQ(::chmod(settingsPath.c_str(), 0644), 0);

    auto& m = make();
    EXPECT_EQ(m.message(), "The settings folder " + settingsFolder.string() +
                               " was open to other users (mode 0777); it is now private (0700).\n"
                               "The settings file " +
                               settingsPath.string() +
                               " was open to other users (mode 0644); it is now private (0600).");
    EXPECT_TRUE(m.isSavingEnabled());
    EXPECT_EQ(m.state(), saved);
    struct stat info {};
    ASSERT_EQ(::stat(settingsFolder.c_str(), &info), 0);
    // The mask removes the file type bits from the mode, which would otherwise make the comparison
    // with plain permissions fail.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(settingsPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// A missing file counts as a first start, not as a failure, so the three default projects appear
// without a message.
TEST_F(LifecycleTest, MissingSettingsUseDefaultsWithoutMessage) {
    auto& m = make();
    EXPECT_EQ(m.state().projects.size(), 3u);
    EXPECT_FALSE(m.message());
    EXPECT_FALSE(std::filesystem::exists(settingsPath)) << "nothing is written before a change";
}

TEST_F(LifecycleTest, StartTwiceRegistersOnce) {
    auto& m = make();
    m.start();
    // The second call must change nothing: a second timer would double the rescans, and the
    // shortcuts would be registered again.
    m.start();
    settle();
    EXPECT_EQ(shortcuts.registrationCount(), 1);
    EXPECT_EQ(timers.pendingCount(), 1u);
    EXPECT_EQ(fake.scanCount(), 1);
}

TEST_F(LifecycleTest, TimerRescansEveryTwoSeconds) {
    startManager();
    // Starting has already scanned once, so the test counts from here.
    const int before = fake.scanCount();
    // One millisecond short of the interval nothing may happen; the next step brings the total to
    // 2000 and causes exactly one scan.
    timers.advance(std::chrono::milliseconds(1999));
    settle();
    EXPECT_EQ(fake.scanCount(), before);
    timers.advance(std::chrono::milliseconds(1));
    settle();
    EXPECT_EQ(fake.scanCount(), before + 1);
}

TEST_F(LifecycleTest, UpdateSettingsGuardsTheGap) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values outside 0 to 32 move to the nearer end, so -5 becomes 0 and 40 becomes 32, while 12.5
    // is kept. NaN becomes 10 and needs its own check, because comparisons with it are false and a
    // plain clamp would let it through.
    const struct { double given, stored; } cases[] = {{nan, 10}, {-5, 0}, {40, 32}, {12.5, 12.5}};
    auto& m = make();
    for (const auto& c : cases) {
        AppSettings settings;
        settings.gap = c.given;
        // Set in each round to show that correcting the gap doesn't discard the rest of the
        // update.
        settings.projectSwipeEnabled = true;
        m.updateSettings(settings);
        EXPECT_EQ(m.state().settings.gap, c.stored) << c.given;
        EXPECT_TRUE(m.state().settings.projectSwipeEnabled);
    }
}

TEST_F(LifecycleTest, PauseRestoresHiddenWindowsAndResumeArranges) {
    const auto state = writeRules();
    const auto editor = fake.addWindow({.pid = editorPID, .title = "notes.txt"});
    const auto terminal = fake.addWindow({.pid = terminalPID, .title = "shell"});
    auto& m = startManager();
    m.switchProject(state.projects[1].id, false);
    settle();
    ASSERT_TRUE(fake.window(terminal)->minimized);
    ASSERT_TRUE(managed(terminal)->isMinimizedByManager);

    // Pausing has to undo the hiding on the desktop and also drop the manager's own marks, since a
    // mark left behind would claim a window that is no longer hidden.
    m.togglePause();
    settle();
    EXPECT_TRUE(m.paused());
    EXPECT_FALSE(fake.window(terminal)->minimized);
    EXPECT_FALSE(managed(terminal)->isMinimizedByManager);
    EXPECT_TRUE(m.ownedMinimizations().empty());

    // The active project was kept during the pause, so resuming can work out again which window to
    // hide.
    m.togglePause();
    settle();
    EXPECT_FALSE(m.paused());
    EXPECT_TRUE(fake.window(terminal)->minimized) << "resuming hides the other project again";
    EXPECT_FALSE(fake.window(editor)->minimized);
}

TEST_F(LifecycleTest, ShutdownRestoresEveryHiddenWindowAndSaves) {
    const auto state = writeRules(/*terminalOnly=*/true);
    const auto terminal = fake.addWindow({.pid = terminalPID, .title = "shell"});
    auto& m = startManager();
    m.switchProject(state.projects[1].id, false);
    settle();
    ASSERT_TRUE(fake.window(terminal)->minimized);

    // Restoring has to come before the final save takes its picture of the windows. Otherwise the
    // file would still list the terminal as minimised by the manager.
    m.shutdown();
    settle();
    EXPECT_FALSE(fake.window(terminal)->minimized);
    EXPECT_TRUE(m.paused());
    EXPECT_FALSE(m.isMonitoring());
    EXPECT_FALSE(shortcuts.isRegistered(1));
    // No timer may remain, or a rescan could still fire after the shutdown.
    EXPECT_EQ(timers.pendingCount(), 0u);
    const auto saved = StateStore(settingsPath).load();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved.value().windows.size(), 1u);
    EXPECT_FALSE(saved.value().windows[0].minimizedByManager);
}

TEST_F(LifecycleTest, DeminimisedByTheUserClearsOurMarks) {
    const auto state = writeRules();
    const auto terminal = fake.addWindow({.pid = terminalPID, .title = "shell"});
    auto& m = startManager();
    m.switchProject(state.projects[1].id, false);
    settle();
    ASSERT_TRUE(managed(terminal)->isMinimizedByManager);

    // The user brings back a window of another project: only our marks go.
    fake.updateWindow(terminal, [](FakeWindow& w) { w.minimized = false; });
    emit events.windowDeminimized(terminal);
    // Runs just the main thread's queue, so the checks below see the effect of the event itself.
    // The full settle() comes later and shows that the window stays visible.
    mainThread.runAll();
    EXPECT_FALSE(managed(terminal)->isMinimizedByManager);
    EXPECT_FALSE(m.ownedMinimizations().count(idOf(terminal)));
    EXPECT_FALSE(m.hasPendingArrangement());
    settle();
    EXPECT_FALSE(fake.window(terminal)->minimized) << "not hidden again by the rescan";
}

TEST_F(LifecycleTest, LaunchOfOwnProcessChangesNothing) {
    startManager();
    const int scans = fake.scanCount();
    emit events.applicationLaunched(ownPID);
    settle();
    EXPECT_EQ(fake.scanCount(), scans);
    // The same event with another process causes one scan, which proves that the unchanged count
    // above came from the process check and not from an event nobody handled.
    emit events.applicationLaunched(editorPID);
    settle();
    EXPECT_EQ(fake.scanCount(), scans + 1);
}

TEST(DisplayTest, ScreenIDAndAccessibilityFrame) {
    // The numeric identifier wins when there is one; the name is used only without it.
    EXPECT_EQ(screenID({7, "HDMI-1", {}, {}}), "7");
    EXPECT_EQ(screenID({std::nullopt, "HDMI-1", {}, {}}), "HDMI-1");
    const std::vector<Display> displays = {{1, "A", {0, 0, 1920, 1080}, {}}};
    // The vertical axis is flipped against the display's height: 1080 - 0 - 50 gives 1030. The
    // horizontal position and the size stay as they are.
    EXPECT_EQ(accessibilityFrame({0, 0, 100, 50}, displays), (Rect{0, 1030, 100, 50}));
    // Without displays the height counts as zero, so the same sum gives 0 - 0 - 50 = -50.
    EXPECT_EQ(accessibilityFrame({0, 0, 100, 50}, {}), (Rect{0, -50, 100, 50}));
}

}  // namespace
}  // namespace vormelo::testing
