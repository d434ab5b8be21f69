// The real vormelo program beside i3, which hides no window either way and keeps every window in
// its own layout: the programs whose windows it leaves out are all named, a quit while it is
// still finding that out leaves no record of a hidden window and no mark, and the commands that
// arrange say why nothing was moved.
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

// i3 keeps every window in its own layout: Vormelo says so, and the commands that arrange say that
// nothing was moved and why.
TEST_F(I3Test, ArrangingCommandsSayWhyNothingWasMoved) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    openWindow("a", "Editor");
    openWindow("b", "Editor");
    startVormelo();
    ASSERT_TRUE(waitUntilTracking(2));
    ASSERT_EQ(vormeloCommand("switch 2").exitCode, 0);
    ASSERT_TRUE(waitUntil([&] {
        return readFile(logPath).find("The window manager lays out windows itself") !=
               std::string::npos;
    })) << readFile(logPath);

    const auto arranged = vormeloCommand("arrange");
    EXPECT_EQ(arranged.exitCode, 1) << arranged.output;
    EXPECT_NE(arranged.output.find("Nothing was moved: the window manager lays out windows itself"),
              std::string::npos)
        << arranged.output;
    const auto layout = vormeloCommand("layout grid");
    EXPECT_EQ(layout.exitCode, 0) << layout.output;
    EXPECT_NE(layout.output.find("is now Grid. Nothing was moved: the window manager"),
              std::string::npos)
        << layout.output;

    ASSERT_EQ(vormeloCommand("pause").exitCode, 0);
    const auto paused = vormeloCommand("arrange");
    EXPECT_EQ(paused.exitCode, 1) << paused.output;
    EXPECT_NE(paused.output.find("Nothing was moved: arrangement is paused"), std::string::npos)
        << paused.output;
}

}  // namespace
}  // namespace vormelo::desktop
