// The panels' room where the window manager publishes no work area (awesome): read from the
// struts of the windows on a private Xvfb + openbox, with openbox's _NET_WORKAREA taken away.
#include <gtest/gtest.h>

#include "access/x11/X11Struts.h"
#include "testing/DesktopEnvironment.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT()

namespace vormelo::x11 {
namespace {

using desktop::waitUntil;

class X11StrutsDesktopTest : public desktop::DesktopTest {};

TEST_F(X11StrutsDesktopTest, WithoutAWorkAreaTheStrutsOfShownPanelsAreRead) {
    // A bar 21 high along the top, as a panel announces it.
    auto panel = desktop::TestClient::start(
        {"--title", "bar", "--type", "dock", "--size", "1920x21", "--position", "0,0",
         "--property32", "_NET_WM_STRUT_PARTIAL", "CARDINAL", "0,0,21,0,0,0,0,0,0,1919,0,0"});
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->nextManagedWindow(desktop()));
    auto reader = StrutReader::open(desktop().display());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->rootSize(), (Size{1920, 1080}));

    // The window manager's own answer stands while it gives one.
    ASSERT_TRUE(waitUntil([&] {
        const auto area = desktop().property32(desktop().root(), "_NET_WORKAREA");
        return area && area->size() >= 4 && (*area)[1] == 21;
    }));
    EXPECT_FALSE(reader->strutsWithoutWorkArea());

    const auto saved = *desktop().property32(desktop().root(), "_NET_WORKAREA");
    ASSERT_TRUE(desktop().run({"xprop", "-root", "-remove", "_NET_WORKAREA"}));
    std::optional<std::vector<Strut>> struts;
    ASSERT_TRUE(waitUntil([&] { return (struts = reader->strutsWithoutWorkArea()).has_value(); }));
    EXPECT_EQ(areaLeftByStruts({0, 0, 1920, 1080}, reader->rootSize(), *struts),
              (Rect{0, 21, 1920, 1059}));

    // Once the panel is gone, so is its room (openbox publishes the whole screen again; that is
    // taken away once more).
    panel.reset();
    ASSERT_TRUE(waitUntil([&] {
        const auto area = desktop().property32(desktop().root(), "_NET_WORKAREA");
        return area && area->size() >= 4 && (*area)[1] == 0;
    }));
    ASSERT_TRUE(desktop().run({"xprop", "-root", "-remove", "_NET_WORKAREA"}));
    ASSERT_TRUE(waitUntil([&] { return (struts = reader->strutsWithoutWorkArea()).has_value(); }));
    EXPECT_EQ(areaLeftByStruts({0, 0, 1920, 1080}, reader->rootSize(), *struts),
              (Rect{0, 0, 1920, 1080}));

    std::string values;
    for (const auto value : saved)
        values += (values.empty() ? "" : ",") + std::to_string(value);
    ASSERT_TRUE(desktop().run(
        {"xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", values}));
}

}  // namespace
}  // namespace vormelo::x11
