/*
 * Checks global shortcuts against a real X server: Control + Alt + 1, 2 and 3 are registered,
 * typed with xdotool, and expected back as the identifiers 1, 2 and 3. Two connections take part:
 * the shortcuts object's own, and the desktop session's, which plays a competing client whose
 * grabs show what is taken and what is free. Reported presses collect in one vector, filled while
 * the Qt event loop is pumped. The last two tests need no desktop: one feeds the key repeat filter
 * hand-written time stamps, the other connects to a display that does not exist.
 */
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <X11/keysym.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QCoreApplication>

#include <cstdlib>
#include <vector>

#include "access/x11/X11GlobalShortcuts.h"
#include "testing/DesktopEnvironment.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT()

namespace vormelo {
namespace {

using namespace std::chrono_literals;
using Registration = GlobalShortcuts::Registration;
using ::testing::ElementsAre;

class X11GlobalShortcutsTest : public desktop::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        shortcuts = X11GlobalShortcuts::connect(nullptr);
        ASSERT_NE(shortcuts, nullptr);
        QObject::connect(shortcuts.get(), &GlobalShortcuts::shortcutPressed,
                         [this](int identifier) { pressed.push_back(identifier); });
    }

    // Num Lock is state of the X server, not of a connection, so it would stay on after the test
    // that toggled it.
    void TearDown() override {
        if (numLockOn) {
            desktop().run({"xdotool", "key", "Num_Lock"});
        }
    }

    // The keycode of the digit key, from the session's own connection.
    xcb_keycode_t digitKey(xcb_keysym_t digit) {
        // The keycode depends on the server's keyboard mapping, so it is looked up instead of
        // fixed. The result is 0 when no key carries the digit.
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(desktop().connection());
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, digit);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        return code;
    }

    // Another client's grab, on the session's connection; the X error code (0: granted).
    std::uint8_t grabFromAnotherClient(xcb_keycode_t key, std::uint16_t modifiers) {
        xcb_connection_t* c = desktop().connection();
        // The checked request waits for the server's answer, so a granted grab is in force on
        // return. It then blocks the same key and modifiers for other clients until it is
        // released.
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_grab_key_checked(c, 1, desktop().root(), modifiers, key,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const std::uint8_t code = error ? error->error_code : 0;
        std::free(error);
        return code;
    }

    void releaseFromAnotherClient(xcb_keycode_t key, std::uint16_t modifiers) {
        xcb_connection_t* c = desktop().connection();
        std::free(
            xcb_request_check(c, xcb_ungrab_key_checked(c, key, desktop().root(), modifiers)));
    }

    // Types the keys with XTest and waits until `identifier` has been reported.
    bool pressAndWait(const std::string& keys, int identifier) {
        const auto typed = desktop().run({"xdotool", "key", keys});
        if (!typed || typed->exitCode != 0) {
            return false;
        }
        // No event loop runs in the test, so each poll pumps Qt's events to let the signal
        // through. The search covers all presses so far: an identifier reported earlier in the
        // same test ends the wait at once.
        return desktop::waitUntil([&] {
            QCoreApplication::processEvents();
            return std::find(pressed.begin(), pressed.end(), identifier) != pressed.end();
        });
    }

    std::unique_ptr<X11GlobalShortcuts> shortcuts;
    std::vector<int> pressed;
    bool numLockOn = false;
};

constexpr std::uint16_t controlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

TEST_F(X11GlobalShortcutsTest, RegistersAllThreeAndDeliversPressesWithTheirIdentifier) {
    EXPECT_THAT(shortcuts->registerShortcuts(),
                ElementsAre(Registration{1, true}, Registration{2, true}, Registration{3, true}));
    EXPECT_TRUE(pressAndWait("ctrl+alt+1", 1));
    EXPECT_TRUE(pressAndWait("ctrl+alt+3", 3));
    // The exact list also rules out a press reported twice or under a second identifier.
    EXPECT_THAT(pressed, ElementsAre(1, 3));
}

TEST_F(X11GlobalShortcutsTest, PressWithNumLockOnArrives) {
    shortcuts->registerShortcuts();
    ASSERT_TRUE(desktop().run({"xdotool", "key", "Num_Lock"}));
    // Set before the checks below, so that TearDown switches the lock off even if one of them ends
    // the test.
    numLockOn = true;
    // The lock is really on: the server's modifier state carries Mod2.
    xcb_connection_t* c = desktop().connection();
    xcb_generic_error_t* error = nullptr;
    xcb_query_pointer_reply_t* pointer =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, desktop().root()), &error);
    std::free(error);
    ASSERT_NE(pointer, nullptr);
    const bool mod2 = (pointer->mask & XCB_MOD_MASK_2) != 0;
    std::free(pointer);
    ASSERT_TRUE(mod2);
    EXPECT_TRUE(pressAndWait("ctrl+alt+2", 2));
}

TEST_F(X11GlobalShortcutsTest, ShortcutHeldByAnotherClientIsRefusedAndTheOthersWork) {
    const xcb_keycode_t two = digitKey(XK_2);
    // Must come before registration: the server gives a key and modifier combination to the first
    // client that asks.
    ASSERT_EQ(grabFromAnotherClient(two, controlAlt), 0);

    EXPECT_THAT(shortcuts->registerShortcuts(),
                ElementsAre(Registration{1, true}, Registration{2, false}, Registration{3, true}));
    EXPECT_TRUE(pressAndWait("ctrl+alt+1", 1));
    EXPECT_TRUE(pressAndWait("ctrl+alt+3", 3));
    EXPECT_THAT(pressed, ElementsAre(1, 3));

    // The variants of the refused shortcut that were granted have been given back: the other
    // client can take Control + Alt + 2 with Num Lock as well.
    EXPECT_EQ(grabFromAnotherClient(two, controlAlt | XCB_MOD_MASK_2), 0);
    releaseFromAnotherClient(two, controlAlt | XCB_MOD_MASK_2);
    releaseFromAnotherClient(two, controlAlt);
}

TEST_F(X11GlobalShortcutsTest, UnregisteringReleasesEveryGrab) {
    shortcuts->registerShortcuts();
    const xcb_keycode_t one = digitKey(XK_1);
    // A refusal with XCB_ACCESS proves that the registration holds the combination; nothing was
    // granted here, so nothing needs releasing.
    EXPECT_EQ(grabFromAnotherClient(one, controlAlt), XCB_ACCESS);

    shortcuts->unregisterShortcuts();
    // A key grab matches its modifiers exactly, so each lock combination is a separate grab: with
    // Control + Alt as 12, the masks tried are 12, 14, 28 and 30.
    const std::uint16_t lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                          XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    for (std::uint16_t locks : lockVariants) {
        const auto modifiers = static_cast<std::uint16_t>(controlAlt | locks);
        EXPECT_EQ(grabFromAnotherClient(one, modifiers), 0) << locks;
        // Without this the session's own grab would make the registration below fail for shortcut
        // 1.
        releaseFromAnotherClient(one, modifiers);
    }
    // Registering again works, and so does a second unregistration.
    EXPECT_THAT(shortcuts->registerShortcuts(),
                ElementsAre(Registration{1, true}, Registration{2, true}, Registration{3, true}));
    shortcuts->unregisterShortcuts();
    shortcuts->unregisterShortcuts();
}

TEST(KeyRepeatFilterTest, ARepeatIsAReleaseAndAPressWithTheSameTimeStamp) {
    struct Step {
        bool press;
        xcb_keycode_t key;
        xcb_timestamp_t time;
        bool real;  // for presses: reported as a real press
    };
    const Step steps[] = {
        {true, 10, 100, true},    // first press
        {false, 10, 600, false},  // auto-repeat: release and press at the same time
        {true, 10, 600, false},  {false, 10, 630, false},
        {true, 10, 630, false},  {false, 10, 700, false},  // the real release
        {true, 10, 900, true},                             // a new press later
        {false, 10, 950, false}, {true, 11, 950, true},    // another key at the release's time is a
                                                           // real press
    };
    // One filter sees all steps in order, because the answer for a press depends on the release
    // before it: key 10 released at 600 and pressed at 600 is a repeat, released at 700 and
    // pressed at 900 is not.
    KeyRepeatFilter filter;
    int index = 0;
    for (const Step& step : steps) {
        if (step.press) {
            EXPECT_EQ(filter.pressed(step.key, step.time), step.real) << "step " << index;
        } else {
            filter.released(step.key, step.time);
        }
        ++index;
    }
}

TEST(X11GlobalShortcutsConnectTest, NothingWithoutADisplay) {
    EXPECT_EQ(X11GlobalShortcuts::connect(":987654"), nullptr);
}

}  // namespace
}  // namespace vormelo
