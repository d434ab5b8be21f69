// Window icons read from real windows: the image of _NET_WM_ICON best suited to the size asked,
// pixel for pixel, and no icon for windows whose icon is missing, broken or gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>

#include "access/tests/X11ClientDesktopTest.h"
#include "testing/DesktopEnvironment.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT()

namespace vormelo::x11 {
namespace {

using desktop::TestClient;
using desktop::waitUntil;

constexpr std::uint32_t red = 0xffff0000;
constexpr std::uint32_t green = 0x8000ff00;  // half transparent: alpha comes back as written
constexpr std::uint32_t blue = 0xff0000ff;

std::string idText(xcb_window_t window) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", window);
    return text;
}

// Whether `icon` is `width` × `height` pixels of `colour`.
::testing::AssertionResult isSolid(const std::optional<ArgbImage>& icon, int width, int height,
                                   std::uint32_t colour) {
    if (!icon) {
        return ::testing::AssertionFailure() << "no icon";
    }
    if (icon->width != width || icon->height != height) {
        return ::testing::AssertionFailure() << "an icon of " << icon->width << "x" << icon->height;
    }
    if (icon->pixels.size() != static_cast<std::size_t>(width * height) ||
        !std::all_of(icon->pixels.begin(), icon->pixels.end(),
                     [&](std::uint32_t pixel) { return pixel == colour; })) {
        return ::testing::AssertionFailure() << "other pixels than " << std::hex << colour;
    }
    return ::testing::AssertionSuccess();
}

class X11WindowIconTest : public X11ClientDesktopTest {
protected:
    // Starts a test client and returns its first window once the window manager manages it.
    std::pair<TestClient*, WindowElement> open(const std::vector<std::string>& arguments) {
        auto* testClient = start(arguments);
        const auto window = testClient ? testClient->nextManagedWindow(desktop()) : std::nullopt;
        EXPECT_TRUE(window) << "no managed window";
        return {testClient, WindowElement{window.value_or(0)}};
    }

    // Starts a test client whose window the window manager leaves alone, and returns that
    // window once it is mapped. Openbox writes its own default icon into _NET_WM_ICON of every
    // window it manages that has no usable icon, so a missing or broken icon stays as written
    // only on such a window.
    std::pair<TestClient*, WindowElement> openUnmanaged(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "--override-redirect");
        auto* testClient = start(arguments);
        const auto window = testClient ? testClient->nextWindow() : std::nullopt;
        EXPECT_TRUE(window) << "no window";
        return {testClient, WindowElement{window.value_or(0)}};
    }
};

TEST_F(X11WindowIconTest, TheImageBestSuitedToTheSizeComesBackPixelForPixel) {
    const auto [testClient, window] = open({"--icon", "16x16", "0xffff0000", "--icon", "48x48",
                                            "0x8000ff00", "--icon", "32x24", "0xff0000ff"});
    ASSERT_NE(testClient, nullptr);
    struct Case {
        int size;
        int width;
        int height;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {8, 16, 16, red},     // the smallest that covers the size
        {16, 16, 16, red},    // an exact fit
        {20, 32, 24, blue},   // 32 x 24 covers 20 and is smaller than 48 x 48
        {30, 48, 48, green},  // 32 x 24 is too low
        {64, 48, 48, green},  // none covers: the largest
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(isSolid(client().windowIcon(window, c.size), c.width, c.height, c.colour))
            << "size " << c.size;
    }
}

TEST_F(X11WindowIconTest, MissingOrBrokenIconsAreNoIcon) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::optional<int> edge;  // the edge of the red icon that comes back, if any
    };
    const Case cases[] = {
        {"no _NET_WM_ICON", {}, std::nullopt},
        {"an image cut off", {"--broken-icon"}, std::nullopt},
        {"a whole image before one cut off",
         {"--icon", "16x16", "0xffff0000", "--broken-icon"},
         16},
        {"absurd sides",
         {"--property32", "_NET_WM_ICON", "CARDINAL", "100000,100000,1,2,3"},
         std::nullopt},
        {"sides of zero", {"--property32", "_NET_WM_ICON", "CARDINAL", "0,0,0,0"}, std::nullopt},
        {"the wrong type", {"--property32", "_NET_WM_ICON", "STRING", "1,1,-65536"}, std::nullopt},
        // Longer than what is read: the image that arrived whole is kept, the rest is cut.
        {"a value longer than the read",
         {"--icon", "1024x1024", "0xffff0000", "--icon", "16x16", "0xff0000ff"},
         1024},
    };
    for (const auto& c : cases) {
        const auto [testClient, window] = openUnmanaged(c.arguments);
        ASSERT_NE(testClient, nullptr) << c.what;
        const auto icon = client().windowIcon(window, 16);
        if (c.edge) {
            EXPECT_TRUE(isSolid(icon, *c.edge, *c.edge, red)) << c.what;
        } else {
            EXPECT_FALSE(icon) << c.what;
        }
    }
}

TEST_F(X11WindowIconTest, AWindowThatIsGoneHasNoIcon) {
    const auto [testClient, window] = open({"--icon", "16x16", "0xffff0000"});
    ASSERT_NE(testClient, nullptr);
    ASSERT_TRUE(client().windowIcon(window, 16));
    ASSERT_TRUE(testClient->command("destroy " + idText(window.window)));
    ASSERT_TRUE(waitUntil([&] {
        const auto list = desktop().clientList();
        return std::find(list.begin(), list.end(), window.window) == list.end();
    }));
    EXPECT_FALSE(client().windowIcon(window, 16));
    EXPECT_FALSE(client().windowIcon(WindowElement{0}, 16));
}

TEST_F(X11WindowIconTest, WithoutADisplayNoWindowHasAnIcon) {
    X11AccessibilityClient unconnected("no-such-display");
    EXPECT_FALSE(unconnected.windowIcon(WindowElement{0x400001}, 16));
}

}  // namespace
}  // namespace vormelo::x11
