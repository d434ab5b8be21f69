// The sliding panels on a real X server with openbox: where the window lands, that the content
// really slides inside it, and that a capsule's panel leaves the active window active. Every
// position is read back from the X server, not from Qt.
#include <xcb/xcb.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "notch/DesktopMotion.h"
#include "notch/FirstMouseHostingView.h"
#include "notch/NotchOverlayPanel.h"
#include "notch/NotchScreen.h"
#include "notch/VormeloPanel.h"
#include "notch/tests/XSettingsBytes.h"
#include "notch/x11/X11TaskListStates.h"
#include "testing/DesktopEnvironment.h"
#include "testing/DesktopQApplication.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT()

// Qt's X11 platform opens libdbus, which keeps process-wide data until dbus_shutdown(); Qt never
// calls that, so the leak checker would blame the test for libdbus's own buffer.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace vormelo {
namespace {

// The Qt application of the binary, on the private display the desktop session points DISPLAY
// at. Registered after the desktop, so it is made after the desktop starts and goes before the
// desktop ends.
[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new desktop::DesktopQApplication("NotchPanelDesktopTest"));

using desktop::DesktopTest;
using desktop::waitUntil;

struct XGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class NotchPanelDesktopTest : public DesktopTest {
protected:
    // Polls with Qt's event loop running, so that animations and window requests proceed.
    template <typename Condition>
    bool waitWithEvents(Condition&& condition) {
        return waitUntil([&] {
            QApplication::processEvents();
            return condition();
        });
    }

    // A window's position in root coordinates and its size; nothing once it is gone.
    std::optional<XGeometry> rootGeometry(xcb_window_t window) {
        xcb_connection_t* c = desktop().connection();
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        if (geometry == nullptr)
            return std::nullopt;
        XGeometry result{0, 0, geometry->width, geometry->height};
        free(geometry);
        auto* translated = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, window, desktop().root(), 0, 0), nullptr);
        if (translated == nullptr)
            return std::nullopt;
        result.x = translated->dst_x;
        result.y = translated->dst_y;
        free(translated);
        return result;
    }

    // A window's y inside its parent window.
    std::optional<int> yInParent(xcb_window_t window) {
        xcb_connection_t* c = desktop().connection();
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        if (geometry == nullptr)
            return std::nullopt;
        const int y = geometry->y;
        free(geometry);
        return y;
    }

    bool isViewable(xcb_window_t window) {
        xcb_connection_t* c = desktop().connection();
        auto* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        if (attributes == nullptr)
            return false;
        const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        return viewable;
    }
};

TEST_F(NotchPanelDesktopTest, TheBoardsPanelAppearsAtTheTopCentreAndItsContentSlides) {
    VormeloPanel panel;
    auto* content = new QWidget;
    // A window of its own, so that the server knows where the content is inside the panel.
    content->setAttribute(Qt::WA_NativeWindow);
    panel.installContent(content);

    const NotchScreen screen = notchScreen(*QApplication::primaryScreen());
    ASSERT_EQ(screen.frame, (Rect{0, 0, 1920, 1080}));
    const double centre = notchCentre(screen);
    EXPECT_EQ(centre, 960) << "X11 screens report no notch: the middle of the display";
    const Rect frame{centre - 360, screen.frame.maxY() - 18 - 480, 720, 480};
    panel.present(frame, screen);

    const auto panelWindow = static_cast<xcb_window_t>(panel.winId());
    const auto contentWindow = static_cast<xcb_window_t>(content->winId());
    // The content starts above the panel's top edge and moves down to rest at it.
    const int hidden = -(18 + 480 + 1);
    bool sawAbove = false;
    bool sawBetween = false;
    ASSERT_TRUE(waitWithEvents([&] {
        const auto y = yInParent(contentWindow);
        if (!y)
            return false;
        sawAbove = sawAbove || *y < 0;
        sawBetween = sawBetween || (*y > hidden && *y < 0);
        return *y == 0 && panel.isPresented() && panel.alpha() == 1;
    })) << "the content never came to rest";
    EXPECT_TRUE(sawAbove);
    EXPECT_TRUE(sawBetween) << "the content jumped instead of sliding";

    ASSERT_TRUE(waitWithEvents([&] {
        const auto g = rootGeometry(panelWindow);
        return g && isViewable(panelWindow) && g->x == 600 && g->y == 18 && g->width == 720 &&
               g->height == 480;
    })) << "the panel is not 720 × 480 at (600, 18)";
    // The board's panel takes the keyboard, so its fields can be typed into.
    EXPECT_TRUE(waitWithEvents([&] { return desktop().activeWindow() == panelWindow; }));

    panel.dismiss(true);
    bool sawLeaving = false;
    ASSERT_TRUE(waitWithEvents([&] {
        if (const auto y = yInParent(contentWindow); y && *y < 0 && isViewable(panelWindow))
            sawLeaving = true;
        return !isViewable(panelWindow);
    })) << "the panel stayed on screen";
    EXPECT_TRUE(sawLeaving) << "the content did not slide up before the panel went";
    EXPECT_EQ(panel.alpha(), 1);
}

// The states a window lists, by name; nothing when the property is absent.
std::optional<std::vector<xcb_atom_t>> windowStates(desktop::DesktopSession& session,
                                                    xcb_window_t window) {
    return session.property32(window, "_NET_WM_STATE");
}

TEST_F(NotchPanelDesktopTest, TheTaskListStatesJoinWhatAWindowListsEachOnce) {
    xcb_connection_t* c = desktop().connection();
    const xcb_atom_t above = desktop().atom("_NET_WM_STATE_ABOVE");
    const xcb_atom_t taskbar = desktop().atom("_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t pager = desktop().atom("_NET_WM_STATE_SKIP_PAGER");
    struct Case {
        const char* what;
        std::vector<xcb_atom_t> before;
        std::vector<xcb_atom_t> after;
    };
    const Case cases[] = {
        {"none", {}, {taskbar, pager}},
        {"another state", {above}, {above, taskbar, pager}},
        {"one of them already", {pager, above}, {pager, above, taskbar}},
        {"both already", {taskbar, pager}, {taskbar, pager}},
    };
    for (const Case& c2 : cases) {
        SCOPED_TRACE(c2.what);
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, desktop().root(), 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (!c2.before.empty()) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, desktop().atom("_NET_WM_STATE"),
                                XCB_ATOM_ATOM, 32, std::uint32_t(c2.before.size()),
                                c2.before.data());
        }
        EXPECT_EQ(x11::addSkipTaskListStates(c, window), std::nullopt);
        EXPECT_EQ(windowStates(desktop(), window), c2.after);
        xcb_destroy_window(c, window);
    }
    xcb_flush(c);

    // A window that is not there is a clear error, on a connection that goes on working.
    const auto gone = x11::addSkipTaskListStates(c, 0x3fffff0);
    ASSERT_TRUE(gone);
    EXPECT_EQ(*gone, "reading _NET_WM_STATE failed with X error 3");
    EXPECT_EQ(xcb_connection_has_error(c), 0);
    EXPECT_TRUE(x11::addSkipTaskListStates(nullptr, desktop().root()).has_value());
}

// openbox reads the state when it maps the panel and writes back what it took: both hints are
// there whenever the panel is shown, the first time and every time after.
TEST_F(NotchPanelDesktopTest, ThePanelsAreKeptOutOfTaskListsEveryTimeTheyAreShown) {
    const NotchScreen screen = notchScreen(*QApplication::primaryScreen());
    VormeloPanel board;
    NotchOverlayPanel capsule;
    const struct {
        const char* what;
        NotchSlidingPanel* panel;
        Rect frame;
    } panels[] = {
        {"the board's panel", &board, Rect{600, 582, 720, 480}},
        {"a capsule's panel", &capsule, Rect{820, 1080 - 8 - 44, 280, 44}},
    };
    const xcb_atom_t taskbar = desktop().atom("_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t pager = desktop().atom("_NET_WM_STATE_SKIP_PAGER");
    for (const auto& p : panels) {
        SCOPED_TRACE(p.what);
        for (int time = 0; time < 2; ++time) {
            p.panel->present(p.frame, screen);
            const auto window = static_cast<xcb_window_t>(p.panel->winId());
            ASSERT_TRUE(waitWithEvents([&] { return isViewable(window); }));
            desktop().windowManagerRoundTrip();
            const auto states = windowStates(desktop(), window);
            ASSERT_TRUE(states);
            EXPECT_NE(std::find(states->begin(), states->end(), taskbar), states->end());
            EXPECT_NE(std::find(states->begin(), states->end(), pager), states->end());
            p.panel->dismiss(false);
            ASSERT_TRUE(waitWithEvents([&] { return !isViewable(window); }));
        }
    }
}

TEST_F(NotchPanelDesktopTest, ACapsuleTakesItsFirstClickAndLeavesTheActiveWindowActive) {
    auto client = desktop::TestClient::start({"--title", "Editor"});
    ASSERT_TRUE(client);
    const auto window = client->nextManagedWindow(desktop());
    ASSERT_TRUE(window);
    ASSERT_TRUE(desktop().run({"xdotool", "windowactivate", "--sync", std::to_string(*window)}));
    ASSERT_TRUE(waitUntil([&] { return desktop().activeWindow() == *window; }));

    NotchOverlayPanel capsule;
    auto* button = new QPushButton("Vormelo");
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    capsule.installContent(new FirstMouseHostingView(button));
    const NotchScreen screen = notchScreen(*QApplication::primaryScreen());
    capsule.present(Rect{820, 1080 - 8 - 44, 280, 44}, screen);
    const auto capsuleWindow = static_cast<xcb_window_t>(capsule.winId());
    ASSERT_TRUE(waitWithEvents([&] {
        const auto g = rootGeometry(capsuleWindow);
        return g && isViewable(capsuleWindow) && g->x == 820 && g->y == 8 && capsule.alpha() == 1;
    })) << "the capsule did not come to rest at (820, 8)";
    desktop().sync();
    EXPECT_EQ(desktop().activeWindow(), *window) << "showing the capsule took the focus";

    // A real click from the server: the first one acts, and the editor stays active.
    ASSERT_TRUE(desktop().run({"xdotool", "mousemove", "960", "30", "click", "1"}));
    ASSERT_TRUE(waitWithEvents([&] { return clicks == 1; })) << "the first click was lost";
    desktop().sync();
    EXPECT_EQ(desktop().activeWindow(), *window) << "clicking the capsule took the focus";
    client->command("quit");
}

TEST_F(NotchPanelDesktopTest, TheDesktopsAnimationSettingDecidesReduceMotion) {
    xcb_connection_t* c = desktop().connection();
    EXPECT_FALSE(desktopReducesMotion()) << "no settings manager runs";

    // Become the screen's XSETTINGS manager, as a desktop's settings daemon does.
    const xcb_window_t manager = xcb_generate_id(c);
    ASSERT_EQ(
        xcb_request_check(c, xcb_create_window_checked(
                                 c, XCB_COPY_FROM_PARENT, manager, desktop().root(), 0, 0, 1, 1, 0,
                                 XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr)),
        nullptr);
    const xcb_atom_t settings = desktop().atom("_XSETTINGS_SETTINGS");
    auto publish = [&](const std::vector<std::uint8_t>& bytes) {
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, manager, settings, settings, 8,
                                           static_cast<std::uint32_t>(bytes.size()), bytes.data()));
        EXPECT_EQ(error, nullptr);
        free(error);
    };
    publish(testing::XSettingsBytes().integer("Gtk/EnableAnimations", 0).bytes());
    ASSERT_EQ(
        xcb_request_check(c, xcb_set_selection_owner_checked(
                                 c, manager, desktop().atom("_XSETTINGS_S0"), XCB_CURRENT_TIME)),
        nullptr);
    desktop().sync();
    EXPECT_TRUE(desktopReducesMotion());

    // A panel with the desktop's setting then appears at once.
    VormeloPanel panel;
    panel.installContent(new QWidget);
    const NotchScreen screen = notchScreen(*QApplication::primaryScreen());
    panel.present(Rect{600, 582, 720, 480}, screen);
    EXPECT_EQ(panel.alpha(), 1);
    EXPECT_EQ(panel.slidingContentOrigin(), (Point{0, 0}));
    panel.dismiss(true);
    EXPECT_FALSE(panel.isVisible());

    publish(testing::XSettingsBytes().integer("Gtk/EnableAnimations", 1).bytes());
    desktop().sync();
    EXPECT_FALSE(desktopReducesMotion());
    publish({0xff, 0, 0, 0, 9});  // garbage from a broken manager
    desktop().sync();
    EXPECT_FALSE(desktopReducesMotion());

    xcb_destroy_window(c, manager);
    desktop().sync();
    EXPECT_FALSE(desktopReducesMotion()) << "the manager is gone";

    // A new manager (a window of another id) takes over: its settings count, not the last
    // manager's remembered window.
    const xcb_window_t successor = xcb_generate_id(c);
    ASSERT_EQ(
        xcb_request_check(c, xcb_create_window_checked(
                                 c, XCB_COPY_FROM_PARENT, successor, desktop().root(), 0, 0, 1, 1,
                                 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr)),
        nullptr);
    const auto bytes = testing::XSettingsBytes().integer("Gtk/EnableAnimations", 0).bytes();
    ASSERT_EQ(xcb_request_check(c, xcb_change_property_checked(
                                       c, XCB_PROP_MODE_REPLACE, successor, settings, settings, 8,
                                       static_cast<std::uint32_t>(bytes.size()), bytes.data())),
              nullptr);
    ASSERT_EQ(
        xcb_request_check(c, xcb_set_selection_owner_checked(
                                 c, successor, desktop().atom("_XSETTINGS_S0"), XCB_CURRENT_TIME)),
        nullptr);
    desktop().sync();
    EXPECT_TRUE(desktopReducesMotion()) << "the new manager's setting";
    EXPECT_TRUE(desktopReducesMotion()) << "asked again, with the manager remembered";
    xcb_destroy_window(c, successor);
    desktop().sync();
    EXPECT_FALSE(desktopReducesMotion());
}

}  // namespace
}  // namespace vormelo
