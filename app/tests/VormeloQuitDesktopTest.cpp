// The real vormelo program quits promptly and restores every window it hid, whatever another
// client wrote into the root's client list and even when the window manager is stopped.
#include <cstdio>

#include "app/tests/RunningVormelo.h"
#include "testing/StoppedWindowManager.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT();

namespace vormelo::desktop {
namespace {

using namespace std::chrono_literals;

// Far beyond the quit this program promises (2 s); a hang shows as a failure, not a slow pass.
constexpr auto quitDeadline = 10s;

enum class ForgedList { rootRepeated, paddedWithJunk };

class QuitTest : public RunningVormeloTest, public ::testing::WithParamInterface<ForgedList> {
protected:
    void SetUp() override {
        RunningVormeloTest::SetUp();
        // A parameterised test's name holds a slash: the log goes beside the others.
        logPath = desktop().folder() + "/vormelo-quit-" +
                  std::to_string(static_cast<int>(GetParam())) + ".log";
    }
    // Another client's list: the real clients among the root listed 100 times, or padded with
    // ids that name no window to the longest list read.
    void forgeClientList(ForgedList kind) {
        const auto root = desktop().root();
        std::vector<std::uint32_t> forged;
        const auto real = desktop().clientList();
        if (kind == ForgedList::rootRepeated) {
            for (int i = 0; i < 100; ++i) {
                forged.push_back(root);
                if (i < static_cast<int>(real.size()))
                    forged.push_back(real[static_cast<std::size_t>(i)]);
            }
        } else {
            forged.assign(real.begin(), real.end());
            for (std::uint32_t i = 0; forged.size() < 65536; ++i)
                forged.push_back(0x7f00000 + i);
        }
        xcb_change_property(desktop().connection(), XCB_PROP_MODE_REPLACE, root,
                            desktop().atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
                            static_cast<std::uint32_t>(forged.size()), forged.data());
        desktop().sync();
    }
};

TEST_P(QuitTest, AForgedClientListNeitherStopsTheShortcutsNorHoldsUpTheQuit) {
    const auto [editor, viewer] = startWithTheViewerHidden();
    ASSERT_FALSE(HasFailure());

    forgeClientList(GetParam());
    press("ctrl+alt+3");
    EXPECT_TRUE(waitForState(viewer, normalState));
    EXPECT_TRUE(waitForState(editor, iconicState));
    ASSERT_TRUE(vormelo->running());

    const auto asked = std::chrono::steady_clock::now();
    ::kill(vormelo->pid(), SIGTERM);
    EXPECT_EQ(vormelo->waitForExit(quitDeadline), 0) << readFile(logPath);
    // Reported, not asserted: the figure goes into the notes on quitting.
    std::fprintf(stderr, "quit took %lld ms\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - asked)
                                            .count()));
    EXPECT_TRUE(waitForState(editor, normalState));
    EXPECT_EQ(wmState(viewer), normalState);
}

INSTANTIATE_TEST_SUITE_P(Lists, QuitTest,
                         ::testing::Values(ForgedList::rootRepeated, ForgedList::paddedWithJunk),
                         [](const ::testing::TestParamInfo<ForgedList>& param) {
                             return param.param == ForgedList::rootRepeated ? "RootRepeated"
                                                                            : "PaddedWithJunk";
                         });

// With the window manager stopped, a switch's batch waits for it; quitting interrupts that wait,
// sends the restores and ends. The window manager carries them out when it continues.
TEST_F(RunningVormeloTest, QuittingWhileTheWindowManagerIsStoppedEndsAndItRestoresLater) {
    const auto [editor, viewer] = startWithTheViewerHidden();
    ASSERT_FALSE(HasFailure());

    // Stopped once idle, so that it holds no server grab that would stop the test as well.
    auto stopped = stopWindowManagerWhenIdle(desktop());
    ASSERT_TRUE(stopped);
    press("ctrl+alt+3");
    ::kill(vormelo->pid(), SIGTERM);
    const auto status = vormelo->waitForExit(quitDeadline);
    stopped->resume();
    EXPECT_EQ(status, 0) << readFile(logPath);
    EXPECT_TRUE(waitForState(viewer, normalState));
    EXPECT_TRUE(waitForState(editor, normalState));
}

}  // namespace
}  // namespace vormelo::desktop
