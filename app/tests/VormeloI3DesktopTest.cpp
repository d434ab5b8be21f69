// The real vormelo program beside i3, which hides no window either way: the programs whose windows
// it leaves out are all named, and a quit while it is still finding that out leaves no record of a
// hidden window and no mark.
#include "app/tests/RunningVormelo.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT_WITH(i3)

namespace vormelo::desktop {
namespace {

using namespace std::chrono_literals;

class I3Test : public RunningVormeloTest {
protected:
    // The settings with the editor's project active, so that the first switch hides only the
    // viewer's window.
    void startInTheEditorsProject() {
        auto state = settingsWithRules();
        state.activeProjectID = state.projects[1].id;
        ASSERT_FALSE(StateStore(settingsPath).save(state));
        startVormelo();
    }
    std::string status() {
        const auto result = desktop().run({VORMELO_BINARY_PATH, "status", "--json"});
        return result ? result->output : std::string();
    }
    bool savedAsHidden() {
        auto loaded = StateStore(settingsPath).load();
        return loaded &&
               std::any_of(loaded.value().windows.begin(), loaded.value().windows.end(),
                           [](const SavedWindow& window) { return window.minimizedByManager; });
    }
    bool marked(xcb_window_t window) { return desktop().hasProperty(window, "_VORMELO_HIDDEN"); }
};

// The first minimise is tried on the viewer alone; the editor's windows, left out from then on
// as well, are named too.
TEST_F(I3Test, TheNoticeNamesEveryProgramWhoseWindowsAreLeftOut) {
    openWindow("notes", "Editor");
    openWindow("picture", "Viewer");
    startInTheEditorsProject();
    std::string said;
    EXPECT_TRUE(waitUntil(
        [&] {
            said = status();
            return said.find("cannot minimise windows of Editor, Viewer") != std::string::npos;
        },
        20s))
        << said << readFile(logPath);
}

TEST_F(I3Test, AQuitDuringTheFirstMinimiseLeavesNoHiddenRecordAndNoMark) {
    const auto notes = openWindow("notes", "Editor");
    const auto picture = openWindow("picture", "Viewer");
    startInTheEditorsProject();
    // The mark goes on before the minimise request, which i3 ignores: the first one waits to see
    // whether it ever happens, and the quit comes meanwhile.
    ASSERT_TRUE(waitUntil([&] { return marked(picture); })) << readFile(logPath);
    vormelo->terminate(10s);
    EXPECT_EQ(vormelo->waitForExit(1s), 0) << readFile(logPath);

    EXPECT_EQ(wmState(picture), normalState);
    EXPECT_EQ(wmState(notes), normalState);
    EXPECT_FALSE(marked(picture));
    EXPECT_FALSE(marked(notes));
    EXPECT_FALSE(savedAsHidden()) << readFile(settingsPath);
}

}  // namespace
}  // namespace vormelo::desktop
