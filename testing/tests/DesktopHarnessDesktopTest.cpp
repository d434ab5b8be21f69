/*
 * Tests the desktop test harness itself, so that failures in other tests can be told from failures
 * of their tools. The tests start the test client or a real X program, get its window through the
 * harness, and compare what wmctrl, xprop or the harness reports with what was asked for. They
 * also cover the private environment, the round trip to the window manager and waitUntil.
 */
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "testing/DesktopEnvironment.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT()

namespace vormelo::desktop {
namespace {

class DesktopHarnessTest : public DesktopTest {};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(DesktopHarnessTest, RunsAPrivateDesktopWithIsolatedFolders) {
    EXPECT_EQ(std::string(std::getenv("DISPLAY")), desktop().display());
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    ASSERT_EQ(stat(runtime.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode, leaving the permissions: access for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
        // rfind with position 0 can match only at the start, so this checks that each path begins
        // with the desktop's folder.
        EXPECT_EQ(std::string(std::getenv(name)).rfind(desktop().folder(), 0), 0u) << name;
    }
    const auto wm = desktop().run({"wmctrl", "-m"});
    ASSERT_TRUE(wm);
    EXPECT_TRUE(contains(wm->output, "Openbox")) << wm->output;
}

TEST_F(DesktopHarnessTest, TestClientWindowsCarryTheirProperties) {
    auto client = TestClient::start({"--title", "Harness", "--class", "harness,Harness", "--type",
                                     "dialog", "--size", "320x240"});
    ASSERT_TRUE(client);
    const auto window = client->nextManagedWindow(desktop());
    ASSERT_TRUE(window);
    const auto props = desktop().run({"xprop", "-id", std::to_string(*window), "_NET_WM_NAME",
                                      "WM_CLASS", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE"});
    ASSERT_TRUE(props);
    // xprop prints strings in quotes; including them in the expected text rules out a longer title
    // that merely contains the word.
    EXPECT_TRUE(contains(props->output, "\"Harness\"")) << props->output;
    EXPECT_TRUE(contains(props->output, "\"harness\", \"Harness\"")) << props->output;
    EXPECT_TRUE(contains(props->output, std::to_string(client->pid()))) << props->output;
    EXPECT_TRUE(contains(props->output, "_NET_WM_WINDOW_TYPE_DIALOG")) << props->output;
    const auto frame = desktop().outerFrame(*window);
    ASSERT_TRUE(frame);
    EXPECT_GT(frame->width, 320);  // decorations included
}

TEST_F(DesktopHarnessTest, DestroyCommandAndKillRemoveWindows) {
    auto client = TestClient::start({"--count", "2", "--no-pid"});
    ASSERT_TRUE(client);
    const auto first = client->nextManagedWindow(desktop());
    const auto second = client->nextManagedWindow(desktop());
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(desktop().property32(*first, "_NET_WM_PID"));
    char command[64];
    // The client reads ids as hexadecimal, so the number has to be written that way. The first
    // window goes by command while its client lives on, the second through the death of the
    // client.
    std::snprintf(command, sizeof command, "destroy 0x%x", *first);
    ASSERT_TRUE(client->command(command));
    EXPECT_TRUE(desktop().waitForClientGone(*first));
    client->kill();
    EXPECT_TRUE(desktop().waitForClientGone(*second));
}

TEST_F(DesktopHarnessTest, RealClientsAppearInTheClientList) {
    // Taken before the program starts, so that its window can be recognised as the one not in this
    // list.
    const auto before = desktop().clientList();
    auto logo = desktop().spawn({"xlogo"});
    ASSERT_TRUE(logo);
    const auto window = desktop().waitForNewClient(before);
    ASSERT_TRUE(window);
    logo->terminate();
    EXPECT_TRUE(desktop().waitForClientGone(*window));
}

TEST_F(DesktopHarnessTest, AWindowManagerRoundTripWaitsForTheWindowManager) {
    ASSERT_TRUE(desktop().windowManagerRoundTrip());
    ASSERT_EQ(::kill(desktop().windowManagerPid(), SIGSTOP), 0);
    // EXPECT rather than ASSERT lets the test go on after a failure here, so the window manager is
    // still resumed below.
    EXPECT_FALSE(desktop().windowManagerRoundTrip(std::chrono::milliseconds(300)))
        << "a stopped window manager answers nothing";
    ASSERT_EQ(::kill(desktop().windowManagerPid(), SIGCONT), 0);
    EXPECT_TRUE(desktop().windowManagerRoundTrip());
}

TEST_F(DesktopHarnessTest, WaitUntilReportsAConditionThatNeverHolds) {
    // This wait always runs its full length, so it gets a short deadline in place of the default
    // ten seconds.
    EXPECT_FALSE(waitUntil([] { return false; }, std::chrono::milliseconds(20)));
    int calls = 0;
    // Holds on the third call, which shows that the condition is evaluated again after a false
    // result.
    EXPECT_TRUE(waitUntil([&] { return ++calls == 3; }));
}

}  // namespace
}  // namespace vormelo::desktop
