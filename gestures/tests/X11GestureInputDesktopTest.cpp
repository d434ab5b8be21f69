/*
 * Drives the X11 scroll tap and TrackpadGestureController against the X server of a desktop test
 * session. Scroll events are built as raw bytes and passed straight to the tap's dispatch(),
 * because the server's own pointer has no scroll valuators; key presses, wheel clicks and grabs go
 * through the real server. The usual path is configure(), which creates the tap, then
 * describeDevice(), holdAlt() and the dispatched events. Swipes are collected through onSwipe, and
 * the end of a gesture depends on a Qt timer, so the tests must process Qt events before they can
 * see it.
 */
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <cmath>
#include <cstring>
#include <vector>

#include "access/QtMainThreadScheduler.h"
#include "gestures/TrackpadGestureController.h"
#include "gestures/x11/X11GestureInput.h"
#include "manager/QtMainThread.h"
#include "testing/DesktopEnvironment.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT()

namespace vormelo {
namespace {

using namespace std::chrono_literals;

// X11GestureInput that keeps the taps it makes, so a test can reach them.
class KeptTapsInput : public GestureInput {
public:
    explicit KeptTapsInput(std::string display) : display_(std::move(display)) {}
    bool isTrusted() override { return true; }
    Result<std::shared_ptr<ScrollTap>, TapFailure> createTap(TapCallback callback,
                                                             std::uint64_t key) override {
        // Takes the same path as X11GestureInput::createTap, so the controller gets a real tap
        // with its own server connection.
        auto tap = X11ScrollTap::create(display_, callback, key);
        if (!tap) {
            return Failure{tap.error()};
        }
        // Shared ownership: the tap stays alive here even if the controller lets go of it, and
        // `*last` refers to the tap of the latest successful call. Before the controller has asked
        // for a tap this is null.
        last = tap.value();
        return std::shared_ptr<ScrollTap>(tap.value());
    }
    std::shared_ptr<X11ScrollTap> last;

private:
    std::string display_;
};

// An XI_RawMotion event as the server sends it, moving scroll valuators 2 (vertical) and 3
// (horizontal) by the given amounts.
std::vector<std::uint8_t> rawScroll(std::uint16_t device, std::uint32_t time, double horizontal,
                                    double vertical) {
    // Zero-initialised so that fields not set below, such as flags and padding, have defined
    // bytes.
    xcb_input_raw_button_press_event_t head{};
    head.response_type = XCB_GE_GENERIC;
    head.event_type = XCB_INPUT_RAW_MOTION;
    head.deviceid = device;
    head.sourceid = device;
    head.time = time;
    // One mask word is enough, since valuators 2 and 3 both lie in the first 32 bits.
    head.valuators_len = 1;
    const std::uint32_t mask = (1u << 2) | (1u << 3);
    // Splits a number into a floored whole part and a fraction in units of 2^-32. Flooring keeps
    // the fraction positive for negative input: -1.5 becomes -2 and 0x80000000.
    auto fixed = [](double v) {
        const double whole = std::floor(v);
        return xcb_input_fp3232_t{static_cast<std::int32_t>(whole),
                                  static_cast<std::uint32_t>((v - whole) * 4294967296.0)};
    };
    // Values follow the mask bits from low to high, so vertical (bit 2) precedes horizontal (bit
    // 3). The event carries two lists, the valuator values and their raw counterparts; both get
    // the same numbers here.
    const xcb_input_fp3232_t values[4] = {fixed(vertical), fixed(horizontal), fixed(vertical),
                                          fixed(horizontal)};
    // Counted in 4-byte words after the fixed header: (4 + 32) / 4 = 9. The tap compares this
    // length with what the mask claims, so it has to match the bytes appended below.
    head.length = (sizeof(mask) + sizeof(values)) / 4;
    std::vector<std::uint8_t> bytes(sizeof(head) + sizeof(mask) + sizeof(values));
    std::memcpy(bytes.data(), &head, sizeof(head));
    std::memcpy(bytes.data() + sizeof(head), &mask, sizeof(mask));
    std::memcpy(bytes.data() + sizeof(head) + sizeof(mask), values, sizeof(values));
    return bytes;
}

// An XI_HierarchyChanged event without device infos. The tap reacts to the event type by listing
// the server's devices again and does not read the flags or the device id.
std::vector<std::uint8_t> slaveRemoved(std::uint16_t device) {
    xcb_input_hierarchy_event_t head{};
    head.response_type = XCB_GE_GENERIC;
    head.event_type = XCB_INPUT_HIERARCHY;
    head.deviceid = device;
    head.flags = XCB_INPUT_HIERARCHY_MASK_SLAVE_REMOVED;
    std::vector<std::uint8_t> bytes(sizeof(head));
    std::memcpy(bytes.data(), &head, sizeof(head));
    return bytes;
}

// The tap reads the event during the call, so the bytes need to live no longer than that.
void dispatch(X11ScrollTap& tap, const std::vector<std::uint8_t>& bytes) {
    tap.dispatch(reinterpret_cast<const xcb_ge_generic_event_t*>(bytes.data()));
}

// Fixture that owns a controller wired to a kept tap and cleans up the server state a test leaves
// behind. The tap under test is reached through `input.last`, which is set once configure() has
// asked for a tap.
class X11GestureInputTest : public desktop::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        // The base class may have skipped the test; then there is no desktop to query and the
        // controller stays null.
        if (IsSkipped()) {
            return;
        }
        controller = std::make_unique<TrackpadGestureController>(
            GestureControllerEnvironment{input, mainThread, timers, nullptr});
        controller->onSwipe = [this](SwipeAction action) { swipes.push_back(action); };
        pointer = firstSlavePointer();
        // Id 0 stands for all devices in XInput, so it can serve as "none found".
        ASSERT_NE(pointer, 0);
    }
    void TearDown() override {
        // The controller goes first, while the input, thread and timers it refers to still exist.
        controller.reset();
        // A held key is state of the server, not of the test, and would leak into the next one.
        if (altHeld) {
            desktop().run({"xdotool", "keyup", "alt"});
        }
    }

    bool waitFor(const std::function<bool()>& fact) {
        return desktop::waitUntil([&] {
            // The quiet timer and queued calls run only when Qt events are processed; polling the
            // fact alone would wait in vain.
            QCoreApplication::processEvents();
            return fact();
        });
    }

    // A real slave pointer of the virtual server; it has no scroll valuators, so tests describe
    // it to the tap as the touchpad it cannot be.
    std::uint16_t firstSlavePointer() {
        xcb_connection_t* c = desktop().connection();
        // Announces XI 2.2 on this connection before the XInput 2 requests made here and in
        // othersCanGrab().
        free(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
        auto* reply = xcb_input_xi_query_device_reply(
            c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr);
        std::uint16_t id = 0;
        for (auto i = xcb_input_xi_query_device_infos_iterator(reply); reply && i.rem;
             xcb_input_xi_device_info_next(&i)) {
            // Keeps the first match; the loop still runs on to the end of the list.
            if (i.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER && id == 0) {
                id = i.data->deviceid;
            }
        }
        free(reply);
        return id;
    }
    x11::ScrollDevice touchpad(bool isTouchpad = true) {
        x11::ScrollDevice d;
        d.id = pointer;
        d.name = "described touchpad";
        d.touchpad = isTouchpad;
        // Valuator 2, 15 units a click, relative, no last position. These numbers must agree with
        // the mask in rawScroll().
        d.vertical = x11::ScrollAxis{2, 15, true, std::nullopt};
        d.horizontal = x11::ScrollAxis{3, 15, true, std::nullopt};
        return d;
    }
    // Whether another client can grab the device now (it cannot while the tap holds it).
    bool othersCanGrab() {
        // The desktop's connection is a different client from the tap's, so a grab held by the tap
        // makes this one fail.
        xcb_connection_t* c = desktop().connection();
        const std::uint32_t mask = XCB_INPUT_XI_EVENT_MASK_MOTION;
        auto* reply = xcb_input_xi_grab_device_reply(
            c,
            xcb_input_xi_grab_device(c, desktop().root(), XCB_CURRENT_TIME, XCB_NONE, pointer,
                                     XCB_INPUT_GRAB_MODE_22_ASYNC, XCB_INPUT_GRAB_MODE_22_ASYNC,
                                     XCB_INPUT_GRAB_OWNER_NO_OWNER, 1, &mask),
            nullptr);
        const bool granted = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        free(reply);
        if (granted) {
            // The probe's own grab is given back at once, and the reply awaited, so that it cannot
            // make a later grab by the tap fail.
            xcb_request_check(c, xcb_input_xi_ungrab_device_checked(c, XCB_CURRENT_TIME, pointer));
        }
        return granted;
    }
    void holdAlt() {
        ASSERT_TRUE(desktop().run({"xdotool", "keydown", "alt"}));
        // Set before the wait below, so TearDown releases the key even when the wait fails.
        altHeld = true;
        xcb_connection_t* c = desktop().connection();
        // The tap asks the server for the modifiers at each touchpad scroll event, so events may
        // follow only once the server reports Alt (Mod1) as down.
        ASSERT_TRUE(desktop::waitUntil([&] {
            auto* reply =
                xcb_query_pointer_reply(c, xcb_query_pointer(c, desktop().root()), nullptr);
            const bool alt = reply && (reply->mask & XCB_MOD_MASK_1);
            free(reply);
            return alt;
        }));
    }
    // Starts an Alt-swipe to the right on the described touchpad: captured, not yet fired.
    X11ScrollTap& beginSwipe() {
        // This call creates the tap, so `input.last` may be dereferenced only after it.
        controller->configure(true, 0.12, false, true);  // 60 points
        X11ScrollTap& tap = *input.last;
        tap.describeDevice(touchpad());
        holdAlt();
        // At 15 units a click, -20 is -1.33 clicks, or 20 points to the right. Two events make 40
        // of the 60 points needed, and their stamps, 10 ms apart, keep them in one gesture.
        dispatch(tap, rawScroll(pointer, 1000, -20, 0));
        dispatch(tap, rawScroll(pointer, 1010, -20, 0));
        return tap;
    }

    KeptTapsInput input{desktop::DesktopEnvironment::session()
                            ? desktop::DesktopEnvironment::session()->display()
                            : std::string(":0")};
    QtMainThread mainThread;
    QtMainThreadScheduler timers;
    std::unique_ptr<TrackpadGestureController> controller;
    std::vector<SwipeAction> swipes;
    std::uint16_t pointer = 0;
    bool altHeld = false;
};

TEST_F(X11GestureInputTest, WithoutATouchpadTheStatusSaysSo) {
    // A plain X11GestureInput, so the devices are those the server really lists, with none
    // described by the test.
    X11GestureInput realInput(desktop().display());
    TrackpadGestureController real({realInput, mainThread, timers, nullptr});
    real.configure(true, 0.12, false, false);
    EXPECT_EQ(real.status(), gesture_status::noTouchpad);
    ASSERT_TRUE(real.sessionKey()) << "the tap is installed all the same";
    // Clicks of the virtual pointer's wheel buttons come and go without harm.
    ASSERT_TRUE(desktop().run({"xdotool", "click", "--repeat", "3", "4"}));
    // xdotool is a client of its own; the round trip comes before Qt gets its chance to read what
    // the clicks caused.
    desktop().sync();
    QCoreApplication::processEvents();
    EXPECT_EQ(real.status(), gesture_status::noTouchpad);
    real.stop();
    EXPECT_EQ(real.status(), gesture_status::off);
}

TEST_F(X11GestureInputTest, NoDisplayMeansUnavailable) {
    // No server answers there, so opening the connection fails and createTap() returns a failure
    // instead of a tap.
    X11GestureInput nowhere(":987654");
    TrackpadGestureController c({nowhere, mainThread, timers, nullptr});
    c.configure(true, 0.12, false, false);
    EXPECT_EQ(c.status(), gesture_status::tapUnavailable);
}

TEST_F(X11GestureInputTest, CapturedSwipeIsSwallowedByAGrabUntilItEnds) {
    // The baseline: without it, a refusal further down could have some other cause than the tap's
    // grab.
    EXPECT_TRUE(othersCanGrab());
    X11ScrollTap& tap = beginSwipe();
    EXPECT_EQ(tap.grabbedDevice(), pointer);
    EXPECT_FALSE(othersCanGrab()) << "the device is ours while the gesture lasts";
    dispatch(tap, rawScroll(pointer, 1020, -20, 0));  // 60 points
    ASSERT_TRUE(waitFor([&] { return !swipes.empty(); }));
    EXPECT_EQ(swipes, std::vector{SwipeAction::horizontal(1)});

    // The gesture ends one quiet time after its last event, and the grab with it.
    ASSERT_TRUE(waitFor([&] { return !tap.grabbedDevice(); }));
    EXPECT_TRUE(othersCanGrab());
    // Still one: neither the pause nor the end of the gesture fires a second swipe.
    EXPECT_EQ(swipes.size(), 1u);
}

// A window of another client, covering the screen, that counts the wheel clicks it receives.
class WheelWindow {
public:
    explicit WheelWindow(const std::string& display) {
        connection_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(connection_)) {
            // window_ stays 0, which ok() reports as failure.
            return;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        // Values go in the order of their mask bits: override-redirect, then the event mask.
        // Override-redirect keeps a window manager from placing or reparenting the window.
        const std::uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_request_check(connection_, xcb_create_window_checked(
                                           connection_, XCB_COPY_FROM_PARENT, window_, screen->root,
                                           0, 0, screen->width_in_pixels, screen->height_in_pixels,
                                           0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                                           XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values));
        xcb_request_check(connection_, xcb_map_window_checked(connection_, window_));
    }
    ~WheelWindow() { xcb_disconnect(connection_); }
    bool ok() const { return window_ != 0 && !xcb_connection_has_error(connection_); }
    // Wheel clicks received so far: a round trip first, so that every event the server sent
    // before it has arrived.
    int clicks() {
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The top bit only marks events sent by another client, so it is masked off before
            // comparing.
            if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) {
                ++clicks_;
            }
            free(event);
        }
        // A running total since the window was made, not the clicks since the last call.
        return clicks_;
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    int clicks_ = 0;
};

TEST_F(X11GestureInputTest, OtherWindowsGetNothingWhileTheGrabLasts) {
    WheelWindow window(desktop().display());
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(desktop().run({"xdotool", "mousemove", "200", "200"}));
    ASSERT_TRUE(desktop().run({"xdotool", "click", "4"}));
    ASSERT_EQ(window.clicks(), 1) << "the window gets wheel clicks of the pointer";

    // The described touchpad is the virtual pointer xdotool clicks with. No Qt events are
    // handled until the end is awaited, so the gesture cannot end in between.
    X11ScrollTap& tap = beginSwipe();
    ASSERT_EQ(tap.grabbedDevice(), pointer);
    ASSERT_TRUE(desktop().run({"xdotool", "click", "4"}));
    EXPECT_EQ(window.clicks(), 1) << "swallowed while the gesture is ours";

    ASSERT_TRUE(waitFor([&] { return !tap.grabbedDevice(); }));
    ASSERT_TRUE(desktop().run({"xdotool", "click", "4"}));
    // Two and not three: the click made during the grab was dropped, not held back.
    EXPECT_EQ(window.clicks(), 2) << "delivered again once the gesture ended";
}

TEST_F(X11GestureInputTest, DeviceThatVanishesMidGestureFreesTheGrab) {
    X11ScrollTap& tap = beginSwipe();
    // Without a grab in place first, the checks below would pass for nothing.
    ASSERT_EQ(tap.grabbedDevice(), pointer);
    // The server lists the devices again: the described touchpad is gone.
    dispatch(tap, slaveRemoved(pointer));
    EXPECT_FALSE(tap.grabbedDevice());
    EXPECT_TRUE(othersCanGrab());
    EXPECT_EQ(controller->status(), gesture_status::noTouchpad);
    // Late events of the vanished device are ignored.
    dispatch(tap, rawScroll(pointer, 1030, -60, 0));
    QCoreApplication::processEvents();
    EXPECT_TRUE(swipes.empty());
}

TEST_F(X11GestureInputTest, WheelEventsPassThrough) {
    controller->configure(true, 0.06, false, true);
    X11ScrollTap& tap = *input.last;
    // Same id and axes as the touchpad, so only the touchpad flag can make the difference.
    tap.describeDevice(touchpad(false));
    holdAlt();
    // Ten events of 30 points each come to 300, far beyond the distance beginSwipe() uses.
    for (std::uint32_t t = 1000; t < 1100; t += 10) {
        dispatch(tap, rawScroll(pointer, t, -30, 0));
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(tap.grabbedDevice());
    EXPECT_TRUE(swipes.empty());
}

TEST_F(X11GestureInputTest, EventsShorterThanTheirMaskAreIgnored) {
    controller->configure(true, 0.06, false, true);
    X11ScrollTap& tap = *input.last;
    tap.describeDevice(touchpad());
    holdAlt();
    for (std::uint32_t t = 1000; t < 1100; t += 10) {
        // The length stays at 9 words, or 72 bytes in all, while two mask words with 2 + 32 bits
        // set claim 34 values, for which 588 bytes would be needed.
        auto bytes = rawScroll(pointer, t, -30, 0);
        auto* head = reinterpret_cast<xcb_input_raw_button_press_event_t*>(bytes.data());
        head->valuators_len = 2;  // claims a second mask word (more valuators) than it carries
        std::uint32_t moreBits = 0xFFFFFFFFu;
        // Inserted right behind the first mask word, where a second one belongs.
        bytes.insert(bytes.begin() + sizeof(*head) + 4, reinterpret_cast<std::uint8_t*>(&moreBits),
                     reinterpret_cast<std::uint8_t*>(&moreBits) + 4);
        dispatch(tap, bytes);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(tap.grabbedDevice());
    EXPECT_TRUE(swipes.empty());
}

TEST_F(X11GestureInputTest, WithoutAltNothingIsCaptured) {
    controller->configure(true, 0.06, false, true);
    X11ScrollTap& tap = *input.last;
    tap.describeDevice(touchpad());
    // The same events as in the tests above, but without holdAlt(), so the missing modifier alone
    // keeps the tap from grabbing.
    for (std::uint32_t t = 1000; t < 1100; t += 10) {
        dispatch(tap, rawScroll(pointer, t, -30, 0));
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(tap.grabbedDevice());
    EXPECT_TRUE(swipes.empty());
}

}  // namespace
}  // namespace vormelo
