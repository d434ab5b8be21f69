// The panels' room as the reader keeps it, on a private Xvfb + openbox: the struts of the panels
// that are shown, and the window manager's work area, each read again after it changed.
#include <gtest/gtest.h>

#include "access/x11/X11PanelRoomReader.h"
#include "testing/DesktopEnvironment.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT()

namespace vormelo::x11 {
namespace {

using desktop::waitUntil;

class X11StrutsDesktopTest : public desktop::DesktopTest {
protected:
    // Waits until a read gives `wanted` (the reader may see a change one read late, never more).
    bool readsAs(PanelRoomReader& reader, const std::function<bool(const PanelRoom&)>& wanted) {
        return waitUntil([&] {
            const auto room = reader.read();
            return room && wanted(*room);
        });
    }
    static bool hasTopStrut(const PanelRoom& room, double top) {
        return room.struts.size() == 1 && room.struts.front().top == top;
    }
};

TEST_F(X11StrutsDesktopTest, TheStrutsOfShownPanelsAreReadAgainWhenTheyChange) {
    auto reader = PanelRoomReader::open(desktop().display());
    ASSERT_TRUE(reader);
    const auto empty = reader->read();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->root, (Size{1920, 1080}));
    EXPECT_TRUE(empty->struts.empty());
    EXPECT_EQ(empty->workArea, (Rect{0, 0, 1920, 1080}));

    // A bar 21 high along the top, as a panel announces it.
    auto panel = desktop::TestClient::start(
        {"--title", "bar", "--type", "dock", "--size", "1920x21", "--position", "0,0",
         "--property32", "_NET_WM_STRUT_PARTIAL", "CARDINAL", "0,0,21,0,0,0,0,0,0,1919,0,0"});
    ASSERT_TRUE(panel);
    const auto bar = panel->nextManagedWindow(desktop());
    ASSERT_TRUE(bar);
    EXPECT_TRUE(readsAs(*reader, [](const PanelRoom& room) {
        return hasTopStrut(room, 21) && room.workArea == Rect{0, 21, 1920, 1059};
    }));

    // The panel grows: its new strut, and the window manager's new work area.
    ASSERT_TRUE(
        desktop().run({"xprop", "-id", std::to_string(*bar), "-f", "_NET_WM_STRUT_PARTIAL", "32c",
                       "-set", "_NET_WM_STRUT_PARTIAL", "0,0,40,0,0,0,0,0,0,1919,0,0"}));
    EXPECT_TRUE(readsAs(*reader, [](const PanelRoom& room) {
        return hasTopStrut(room, 40) && room.workArea == Rect{0, 40, 1920, 1040};
    }));

    // A panel that hides itself keeps no room until it is shown again.
    ASSERT_TRUE(panel->command("unmap " + desktop::windowIdText(*bar)));
    EXPECT_TRUE(readsAs(*reader, [](const PanelRoom& room) { return room.struts.empty(); }));
    ASSERT_TRUE(panel->command("map " + desktop::windowIdText(*bar)));
    EXPECT_TRUE(readsAs(*reader, [](const PanelRoom& room) { return hasTopStrut(room, 40); }));

    // An ordinary window that is no panel changes nothing.
    auto other = desktop::TestClient::start({"--title", "plain"});
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->nextManagedWindow(desktop()));
    EXPECT_TRUE(readsAs(*reader, [](const PanelRoom& room) { return hasTopStrut(room, 40); }));

    // A panel that dies keeps no room.
    panel->kill();
    ASSERT_TRUE(desktop().waitForClientGone(*bar));
    EXPECT_TRUE(readsAs(*reader, [](const PanelRoom& room) {
        return room.struts.empty() && room.workArea == Rect{0, 0, 1920, 1080};
    }));
}

// Where the window manager publishes no work area (awesome), the struts are all there is.
TEST_F(X11StrutsDesktopTest, WithoutAWorkAreaTheStrutsStillGiveThePanelsRoom) {
    auto panel = desktop::TestClient::start(
        {"--title", "bar", "--type", "dock", "--size", "1920x21", "--position", "0,0",
         "--property32", "_NET_WM_STRUT_PARTIAL", "CARDINAL", "0,0,21,0,0,0,0,0,0,1919,0,0"});
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->nextManagedWindow(desktop()));
    auto reader = PanelRoomReader::open(desktop().display());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(readsAs(*reader, [](const PanelRoom& room) { return room.workArea.has_value(); }));
    const auto saved = *desktop().property32(desktop().root(), "_NET_WORKAREA");
    ASSERT_TRUE(desktop().run({"xprop", "-root", "-remove", "_NET_WORKAREA"}));
    EXPECT_TRUE(readsAs(*reader, [](const PanelRoom& room) {
        return !room.workArea &&
               usableAreas({{0, 0, 1920, 1080}}, room) == std::vector<Rect>{{0, 21, 1920, 1059}};
    }));

    std::string values;
    for (const auto value : saved)
        values += (values.empty() ? "" : ",") + std::to_string(value);
    ASSERT_TRUE(desktop().run(
        {"xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", values}));
}

}  // namespace
}  // namespace vormelo::x11
