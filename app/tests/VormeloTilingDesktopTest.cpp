// The real vormelo program beside i3, a tiling window manager that keeps every window in its own
// layout: Vormelo says so, and the commands that arrange say that nothing was moved and why.
#include "app/tests/RunningVormelo.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT_WITH(i3)

namespace vormelo::desktop {
namespace {

using TilingTest = RunningVormeloTest;

TEST_F(TilingTest, ArrangingCommandsSayWhyNothingWasMoved) {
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
