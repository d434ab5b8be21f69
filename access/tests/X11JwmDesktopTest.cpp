// Window access beside JWM, a window manager that differs from openbox where it matters: it leaves
// _NET_WM_STATE_HIDDEN on a window it has restored, so only WM_STATE tells that the window is
// shown again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "access/x11/X11AccessibilityClient.h"
#include "testing/DesktopEnvironment.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT_WITH(jwm)

namespace vormelo::x11 {
namespace {

using desktop::waitUntil;

// Sixteen bytes are enough: 0x, at most eight digits of a 32-bit id and the terminator make
// eleven.
std::string idText(xcb_window_t window) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", window);
    return text;
}

class X11JwmTest : public desktop::DesktopTest {
protected:
    // An absent property counts as a flag that is not set.
    bool hiddenFlag(xcb_window_t window) {
        const auto states = desktop().property32(window, "_NET_WM_STATE");
        return states && std::find(states->begin(), states->end(),
                                   desktop().atom("_NET_WM_STATE_HIDDEN")) != states->end();
    }
    // The first word of WM_STATE is the ICCCM state, 1 for Normal and 3 for Iconic. Without a
    // readable value the result is empty, which equals neither, so the waits below keep polling.
    std::optional<std::uint32_t> wmState(xcb_window_t window) {
        const auto state = desktop().property32(window, "WM_STATE");
        if (!state || state->empty())
            return std::nullopt;
        return state->front();
    }
};

TEST_F(X11JwmTest, AWindowJwmRestoredReadsShownDespiteItsStaleHiddenFlag) {
    auto testClient = desktop::TestClient::start({"--title", "restored by jwm"});
    ASSERT_TRUE(testClient);
    const auto window = testClient->nextManagedWindow(desktop());
    ASSERT_TRUE(window);
    X11AccessibilityClient client;
    ASSERT_TRUE(waitUntil([&] { return client.scan({}).windows.size() == 1; }));

    // Minimised and shown again by someone else (a task bar, the user), the ICCCM way.
    ASSERT_TRUE(desktop().run({"xdotool", "windowminimize", idText(*window)}));
    // Iconic has to be seen before the window is mapped: WM_STATE may still be 1 from the start,
    // and the later wait for 1 could then pass before anything had happened.
    ASSERT_TRUE(waitUntil([&] { return wmState(*window) == 3u; }));
    ASSERT_TRUE(desktop().run({"xdotool", "windowmap", idText(*window)}));
    ASSERT_TRUE(waitUntil([&] { return wmState(*window) == 1u; }));
    ASSERT_TRUE(hiddenFlag(*window)) << "JWM keeps the flag (else this test shows nothing)";

    // Both ways of reading are asked, the single query and the scan, since either could fall for
    // the flag.
    EXPECT_EQ(client.minimizedState(WindowElement{*window}), false);
    const auto scanned = client.scan({});
    ASSERT_EQ(scanned.windows.size(), 1u);
    EXPECT_FALSE(scanned.windows.front().minimized);
}

TEST_F(X11JwmTest, MinimiseAndRestoreAreReadBack) {
    auto testClient = desktop::TestClient::start({"--title", "ours"});
    ASSERT_TRUE(testClient);
    const auto window = testClient->nextManagedWindow(desktop());
    ASSERT_TRUE(window);
    X11AccessibilityClient client;
    ASSERT_TRUE(waitUntil([&] { return client.scan({}).windows.size() == 1; }));
    const WindowElement element{*window};
    // The second round starts from states that setMinimized itself produced. There is no waitUntil
    // here, so the new state has to be readable as soon as the call returns success.
    for (const bool minimized : {true, false, true, false}) {
        SCOPED_TRACE(minimized ? "minimise" : "restore");
        EXPECT_EQ(client.setMinimized(element, minimized), AXError::success);
        EXPECT_EQ(client.minimizedState(element), minimized);
        EXPECT_EQ(wmState(*window), minimized ? 3u : 1u);
    }
}

}  // namespace
}  // namespace vormelo::x11
