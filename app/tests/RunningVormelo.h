#pragma once

// A fixture that runs the real vormelo program on the test binary's private desktop and reads
// the results from the X server and the settings file.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/LayoutPlanner.h"
#include "core/StateStore.h"
#include "testing/DesktopEnvironment.h"

namespace vormelo::desktop {

// The ICCCM values of the first item in WM_STATE, which wmState returns unchanged.
constexpr std::uint32_t normalState = 1;
constexpr std::uint32_t iconicState = 3;

// A file that cannot be opened gives an empty string, so a failure message can include a log that
// was never written.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// A command of the vormelo program's command line: its exit code and what it printed, standard
// error included.
inline CommandResult vormeloCommand(const std::string& arguments) {
    auto result =
        runCommand({"sh", "-c", std::string(VORMELO_BINARY_PATH) + " " + arguments + " 2>&1"},
                   std::chrono::seconds(30));
    return result.value_or(CommandResult{});
}

class RunningVormeloTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        // GTEST_SKIP returns only from the function it stands in, so a skip in the base has to be
        // checked here before the desktop is used.
        if (IsSkipped())
            return;
        settingsPath = std::filesystem::path(desktop().dataHome()) / "vormelo" / "settings.json";
        // Removes the whole folder, so that no state saved by an earlier test is loaded; a missing
        // folder is not an error.
        std::filesystem::remove_all(settingsPath.parent_path());
        logPath = desktop().folder() + "/vormelo-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    }
    void TearDown() override {
        // Told to end before the clients are closed, so that it does not react to their windows
        // going away. Empty when the test never started it.
        if (vormelo)
            vormelo->terminate();
        clients.clear();
    }

    // Three projects; Editor windows belong to the second, Viewer windows to the third.
    PersistentState settingsWithRules() {
        // The indexing below relies on a default state that holds at least three projects.
        auto state = PersistentState();
        state.activeProjectID = state.projects[0].id;
        state.appRules.insert_or_assign("Editor", state.projects[1].id);
        state.appRules.insert_or_assign("Viewer", state.projects[2].id);
        return state;
    }

    xcb_window_t openWindow(const std::string& title, const std::string& className) {
        // The title doubles as the WM_CLASS instance: "notes" and "Editor" give "notes,Editor",
        // whose second part is the key used in the app rules.
        auto client = TestClient::start({"--title", title, "--class", title + "," + className});
        EXPECT_TRUE(client);
        auto window = client->nextManagedWindow(desktop());
        EXPECT_TRUE(window);
        clients.push_back(std::move(*client));
        return window.value_or(0);
    }

    // An editor and a viewer window, Vormelo started with the rules and switched to the editor's
    // project, so that the viewer is hidden.
    struct EditorAndViewer {
        xcb_window_t editor = 0;
        xcb_window_t viewer = 0;
    };
    EditorAndViewer startWithTheViewerHidden() {
        EXPECT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
        // Braces evaluate from left to right, so the editor is opened first.
        const EditorAndViewer windows{openWindow("notes", "Editor"),
                                      openWindow("picture", "Viewer")};
        startVormelo();
        // A switch made before both windows are tracked could leave the viewer shown.
        EXPECT_TRUE(waitUntilTracking(2));
        press("ctrl+alt+2");
        EXPECT_TRUE(waitForState(windows.viewer, iconicState));
        return windows;
    }

    void startVormelo() {
        SpawnOptions options;
        options.argv = {VORMELO_BINARY_PATH};
        options.logPath = logPath;
        vormelo = ChildProcess::spawn(options);
        // A fatal failure returns only from this helper; the caller goes on unless it checks.
        ASSERT_TRUE(vormelo);
    }

    // Vormelo has scanned once it has saved every window it should know.
    bool waitUntilTracking(std::size_t count) {
        return waitUntil([&] {
            auto loaded = StateStore(settingsPath).load();
            // A file that cannot be loaded yet means another try. More windows than asked for are
            // accepted.
            return loaded && loaded.value().windows.size() >= count;
        });
    }

    std::optional<std::uint32_t> wmState(xcb_window_t window) {
        auto values = desktop().property32(window, "WM_STATE");
        if (!values || values->empty())
            return std::nullopt;
        return values->front();
    }
    bool waitForState(xcb_window_t window, std::uint32_t state) {
        return waitUntil([&] { return wmState(window) == state; });
    }
    bool waitForFrame(xcb_window_t window, const Rect& expected) {
        const OuterFrame planned{int(expected.x), int(expected.y), int(expected.width),
                                 int(expected.height)};
        return waitUntil([&] { return desktop().outerFrame(window) == planned; });
    }
    void press(const std::string& keys) {
        auto result = desktop().run({"xdotool", "key", keys});
        ASSERT_TRUE(result && result->exitCode == 0);
    }
    // The settings file records a window as hidden by Vormelo.
    bool savedAsHidden() {
        auto loaded = StateStore(settingsPath).load();
        return loaded &&
               std::any_of(loaded.value().windows.begin(), loaded.value().windows.end(),
                           [](const SavedWindow& window) { return window.minimizedByManager; });
    }
    // The window carries Vormelo's hidden mark.
    bool marked(xcb_window_t window) { return desktop().hasProperty(window, "_VORMELO_HIDDEN"); }
    Rect workArea() {
        auto area = desktop().property32(desktop().root(), "_NET_WORKAREA");
        if (!area || area->size() < 4)
            return {0, 0, 1920, 1080};
        return {double((*area)[0]), double((*area)[1]), double((*area)[2]), double((*area)[3])};
    }

    std::filesystem::path settingsPath;
    std::string logPath;
    std::optional<ChildProcess> vormelo;
    std::vector<TestClient> clients;
};

}  // namespace vormelo::desktop
