#pragma once

// The real program beside a compositor (xcompmgr) and a tray (trayer) on the private desktop, and
// the fixture that drives its board, tray icon and menus from outside.
#include "app/tests/RunningVormelo.h"
#include "app/tests/ShellDriver.h"

namespace vormelo::desktop {

// The compositor and the tray, started once for this binary after the desktop itself.
class CompositorAndTrayEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        DesktopSession* session = DesktopEnvironment::session();
        if (session == nullptr) {
            failure_ = "no desktop";
            return;
        }
        compositor_ = session->spawn({"xcompmgr"});
        if (!compositor_ || !waitUntil([&] { return selectionOwned(*session, "_NET_WM_CM_S0"); })) {
            failure_ = "xcompmgr did not become the compositing manager (is it installed?)";
            return;
        }
        // A tray across the top right that reserves its strip of the work area, as panels do.
        tray_ = session->spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype",
                                "request", "--height", "24", "--SetDockType", "true",
                                "--SetPartialStrut", "true"});
        const ShellDriver shell(*session);
        if (!tray_ || !waitUntil([&] {
                return selectionOwned(*session, "_NET_SYSTEM_TRAY_S0") &&
                       shell.clientOfClass("trayer").has_value();
            })) {
            failure_ = "trayer did not start a managed tray (is it installed?)";
            return;
        }
        failure_.clear();
    }
    void TearDown() override {
        tray_.reset();
        compositor_.reset();
    }
    static const std::string& failure() { return failure_; }

private:
    static bool selectionOwned(const DesktopSession& session, const std::string& name) {
        xcb_connection_t* c = session.connection();
        xcb_generic_error_t* error = nullptr;
        auto* reply = xcb_get_selection_owner_reply(
            c, xcb_get_selection_owner(c, session.atom(name)), &error);
        free(error);
        const bool owned = reply != nullptr && reply->owner != XCB_WINDOW_NONE;
        free(reply);
        return owned;
    }

    std::optional<ChildProcess> compositor_;
    std::optional<ChildProcess> tray_;
    static inline std::string failure_ = "not started";
};

// Registers the environment in a test binary (once, at namespace scope).
#define VORMELO_COMPOSITOR_AND_TRAY_ENVIRONMENT()                      \
    [[maybe_unused]] ::testing::Environment* const compositorAndTray = \
        ::testing::AddGlobalTestEnvironment(new ::vormelo::desktop::CompositorAndTrayEnvironment)

class ShellTest : public RunningVormeloTest {
protected:
    void SetUp() override {
        RunningVormeloTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!CompositorAndTrayEnvironment::failure().empty()) {
            if (std::getenv("VORMELO_REQUIRE_DESKTOP") != nullptr)
                FAIL() << CompositorAndTrayEnvironment::failure();
            GTEST_SKIP() << CompositorAndTrayEnvironment::failure();
        }
    }

    // Personal (active, no windows), Development (Editor windows), Design (Viewer windows).
    PersistentState personalActive() {
        auto state = settingsWithRules();
        state.activeProjectID = state.projects[0].id;
        return state;
    }

    // Starts the program and waits until its board is shown; returns the board's window.
    xcb_window_t startAndWaitForBoard() {
        startVormelo();
        auto board = driver().waitForVisibleWindow("Vormelo Projects");
        EXPECT_TRUE(board) << "no board; see " << logPath;
        // Clicks go where the board's content is once it has slid in.
        if (board) {
            EXPECT_TRUE(waitUntil([&] { return driver().fullyOpaque(*board); }));
        }
        return board.value_or(0);
    }

    OuterFrame frameOf(xcb_window_t window) {
        auto frame = desktop().outerFrame(window);
        EXPECT_TRUE(frame);
        return frame.value_or(OuterFrame{});
    }

    // A click near the left or the right edge of the tray icon. Two clicks in a row land apart,
    // so that the program sees two clicks and not one double click (which the tray icon takes as
    // a double click of the left button only, and otherwise ignores).
    enum class Side { left, right };
    std::optional<std::pair<int, int>> trayIconPoint(Side side) {
        std::optional<OuterFrame> icon;
        if (!waitUntil([&] { return (icon = driver().trayIcon(vormelo->pid())).has_value(); })) {
            ADD_FAILURE() << "no icon of Vormelo in the tray";
            return std::nullopt;
        }
        const int x = side == Side::left ? icon->x + 3 : icon->x + icon->width - 4;
        return std::pair{x, icon->y + icon->height / 2};
    }
    void leftClickTrayIcon(Side side) {
        if (const auto point = trayIconPoint(side))
            driver().click(point->first, point->second, 1);
    }

    // The tray menu's items by how many times Down reaches them (separators are skipped by the
    // menu itself): the three projects of settingsWithRules, then the commands.
    enum TrayItem {
        firstProject = 1,
        showProjects = 4,
        settingsItem = 5,
        pauseItem = 6,
        restoreItem = 7,
        quitItem = 8,
    };

    // Right button on the tray icon, then the `item`th entry chosen with the keyboard. On a busy
    // machine the menu may close as it opens: when the release of a quick click reaches the program
    // just then (so the button is held until the menu is open), and now and then right after an
    // action that restored windows (so it is opened again, up to three times). Successive menus are
    // opened from alternate sides of the icon: the keys are quick, and the next press may come
    // within the double-click time.
    void chooseFromTrayMenu(int item) {
        bool open = false;
        for (int attempt = 0; attempt < 3 && !open; ++attempt) {
            const auto point = trayIconPoint(nextMenuSide_);
            ASSERT_TRUE(point);
            nextMenuSide_ = nextMenuSide_ == Side::left ? Side::right : Side::left;
            const auto pressed =
                desktop().run({"xdotool", "mousemove", std::to_string(point->first),
                               std::to_string(point->second), "mousedown", "3"});
            const bool opened = waitUntil([&] { return driver().popupShown(vormelo->pid()); });
            const auto released = desktop().run({"xdotool", "mouseup", "3"});
            ASSERT_TRUE(pressed && pressed->exitCode == 0 && released && released->exitCode == 0);
            if (!opened)
                continue;  // or it closed before it was seen
            // What the window manager was asked to do before now is done.
            desktop().windowManagerRoundTrip();
            open = driver().popupShown(vormelo->pid());
        }
        ASSERT_TRUE(open) << "the tray menu did not stay open, three times; the log:\n"
                          << readFile(logPath);
        for (int i = 0; i < item; ++i)
            driver().key("Down");
        driver().key("Return");
        ASSERT_TRUE(waitUntil([&] { return !driver().popupShown(vormelo->pid()); }));
    }

    ShellDriver driver() { return ShellDriver(desktop()); }

private:
    Side nextMenuSide_ = Side::left;
};

}  // namespace vormelo::desktop
