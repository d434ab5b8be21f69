// The incremental scan against a full read on the private desktop: after every step of a random
// sequence of changes, and after floods of title changes, the scan that reads only what changed
// gives exactly what reading every window in full gives.
#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "access/tests/X11ClientDesktopTest.h"
#include "testing/DesktopEnvironment.h"

// Two clients scan the same desktop: the one under test, which reads only what changed, and a
// reference with incremental scanning switched off. The fixture takes an incremental scan between
// two reference scans, waits until those two agree, and then demands equality. Changes come from
// the desktop's own xcb connection, from test programs, from the client under test and, in the
// flood, from a thread with its own connection. The window list of each comparison is handed to
// the next scans as what the caller already knows, so a test that starts afresh on new windows has
// to clear it.
VORMELO_DESKTOP_TEST_ENVIRONMENT()

namespace vormelo::x11 {
namespace {

using desktop::TestClient;
using desktop::waitUntil;

// Used only for failure messages, so that two results that differ can be read side by side.
std::string describe(const ScanResult& result) {
    std::ostringstream text;
    text << "authorized " << result.authorized << ", " << result.windows.size() << " windows\n";
    for (const auto& w : result.windows) {
        // std::hex stays in force on a stream until it is undone, so without std::dec the pid and
        // the frame numbers would print in hexadecimal too.
        text << "  0x" << std::hex << w.element.window << std::dec << " pid " << w.pid << " '"
             << w.title << "' " << w.appName << " " << w.bundleID << " frame " << w.frame.x << ","
             << w.frame.y << " " << w.frame.width << "x" << w.frame.height << " min "
             << w.minimumSize.width << "x" << w.minimumSize.height << " minimized " << w.minimized
             << " fullScreen " << w.fullScreen << " canResize " << w.canResize << " mark "
             << (w.hiddenMark ? w.hiddenMark->string() : "-") << "\n";
    }
    text << "  failed:";
    for (const auto pid : result.failedPIDs) {
        text << " " << pid;
    }
    text << "\n  invalid:";
    for (const auto element : result.invalidElements) {
        text << " 0x" << std::hex << element.window << std::dec;
    }
    text << "\n  successful:";
    for (const auto pid : result.successfulPIDs) {
        text << " " << pid;
    }
    text << "\n  unminimizable:";
    for (const auto& name : result.unminimizableApplications) {
        text << " " << name;
    }
    return text.str();
}

// The window id as the test program's destroy command is given it. Sixteen bytes are enough: "0x",
// at most eight digits for a 32-bit id and the closing NUL make eleven.
std::string hex(xcb_window_t window) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", window);
    return text;
}

// Windows are compared as a sequence, so the same windows in another order count as a difference.
bool same(const ScanResult& a, const ScanResult& b) {
    return a.windows == b.windows && a.failedPIDs == b.failedPIDs &&
           a.invalidElements == b.invalidElements && a.successfulPIDs == b.successfulPIDs &&
           a.authorized == b.authorized &&
           a.unminimizableApplications == b.unminimizableApplications;
}

// The pointer leads into `result` and dies with it. Callers that pass a temporary scan may
// therefore only compare it with nullptr within the same expression.
const WindowSnapshot* find(const ScanResult& result, xcb_window_t window) {
    for (const auto& snapshot : result.windows) {
        if (snapshot.element.window == window) {
            return &snapshot;
        }
    }
    return nullptr;
}

class X11IncrementalScanTest : public X11ClientDesktopTest {
protected:
    void SetUp() override {
        X11ClientDesktopTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the client and the desktop are used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // No full read in between: only the events keep the incremental scan right.
        client().setFullReadInterval(std::nullopt);
        // A separate client, so that nothing the incremental one has kept can colour the answer it
        // is measured against.
        reference_ = std::make_unique<X11AccessibilityClient>();
        reference_->setIncrementalScan(false);
        connection_ = desktop().connection();
    }

    // The incremental scan at a moment the desktop holds still: a full read before and one
    // after it agree. It must then give exactly what they give. Returns the full read.
    ScanResult expectSameAsFullRead(const std::string& step) {
        ScanResult before;
        ScanResult incremental;
        ScanResult after;
        // All three scans get the same known_, so a difference cannot come from what the caller
        // passed in. If a window changes between the two full reads they disagree, and the whole
        // round is repeated, the incremental scan included.
        const bool still = waitUntil([&] {
            before = reference_->scan(known_);
            incremental = client().scan(known_);
            after = reference_->scan(known_);
            return same(before, after);
        });
        // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
        // form. After a timeout the comparison below still runs on the last round.
        EXPECT_TRUE(still) << step << ": the desktop never held still";
        EXPECT_TRUE(same(incremental, before)) << step << "\nincremental: " << describe(incremental)
                                               << "\nfull read: " << describe(before);
        // The next step scans with this list, as a caller that repeats its scans would. Windows
        // that close in between are thus still in the list when the next scan starts.
        known_ = before.windows;
        return before;
    }

    // The length comes from the string's size and not from a terminator, so text with a NUL
    // inside, as WM_CLASS needs, is written whole. The request is only queued here; callers sync
    // before they compare.
    void setText(xcb_window_t window, const char* property, const char* type,
                 const std::string& text) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, desktop().atom(property),
                            desktop().atom(type), 8, static_cast<std::uint32_t>(text.size()),
                            text.data());
    }
    // Replaces the whole list: atoms the property held before are gone unless they are named
    // again. With format 32 the length counts atoms, not bytes.
    void setAtoms(xcb_window_t window, const char* property,
                  const std::vector<std::string>& names) {
        std::vector<xcb_atom_t> atoms;
        for (const auto& name : names) {
            atoms.push_back(desktop().atom(name));
        }
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, desktop().atom(property),
                            XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(atoms.size()),
                            atoms.data());
    }

    // Moves the frame around `window` the way a window manager that tells the client nothing
    // would: no event reaches the client. The frame is made override-redirect for the move, so
    // that the request reaches the server instead of the window manager.
    void moveFrameSilently(xcb_window_t window, int x, int y) {
        // Climbs from the client window until the parent is the root. With client, frame and root
        // the first round steps up to the frame and the second stops there, leaving `frame` at the
        // top-level window.
        xcb_window_t frame = window;
        while (true) {
            auto* tree =
                xcb_query_tree_reply(connection_, xcb_query_tree(connection_, frame), nullptr);
            ASSERT_NE(tree, nullptr);
            const auto parent = tree->parent;
            const auto root = tree->root;
            // xcb replies belong to the caller, so the two ids are copied out before the reply is
            // freed.
            std::free(tree);
            if (parent == root) {
                break;
            }
            frame = parent;
        }
        // If the window were itself a child of the root, the move would hit the client's own
        // window and raise the very event this helper has to avoid.
        ASSERT_NE(frame, window) << "openbox reparents its clients";
        auto* attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, frame), nullptr);
        ASSERT_NE(attributes, nullptr);
        // Kept so that the frame gets back the flag it had, whichever that was.
        const std::uint32_t was = attributes->override_redirect;
        std::free(attributes);
        const std::uint32_t on = 1;
        xcb_change_window_attributes(connection_, frame, XCB_CW_OVERRIDE_REDIRECT, &on);
        const std::uint32_t position[] = {static_cast<std::uint32_t>(x),
                                          static_cast<std::uint32_t>(y)};
        // The server handles the requests of one connection in order, so the flag is already set
        // when the move arrives and is put back only afterwards. The values must follow the order
        // of the mask bits, x before y.
        xcb_configure_window(connection_, frame, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                             position);
        xcb_change_window_attributes(connection_, frame, XCB_CW_OVERRIDE_REDIRECT, &was);
        desktop().sync();
    }

    // Reads every window in full on each scan and serves as the measure of what is right.
    std::unique_ptr<X11AccessibilityClient> reference_;
    // Borrowed from the desktop, so the fixture never disconnects it.
    xcb_connection_t* connection_ = nullptr;
    // The windows of the last comparison, passed to the following scans as the caller's knowledge.
    std::vector<WindowSnapshot> known_;
};

// The value is read as decimal, and text that does not start with a number gives seed 0. Without
// the variable each run gets a fresh seed.
std::uint32_t seedFromEnvironment() {
    if (const char* given = std::getenv("VORMELO_SCAN_SEED")) {
        return static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10));
    }
    return std::random_device{}();
}

// Draws 60 steps from one generator and compares after each, so a mismatch is pinned to the change
// that caused it.
TEST_F(X11IncrementalScanTest, EqualsAFullReadAfterEveryStepOfRandomChanges) {
    const auto seed = seedFromEnvironment();
    // Printed and flushed before the first step, so that the seed is in the log even if the run
    // crashes or hangs.
    std::printf("seed %u (VORMELO_SCAN_SEED=%u repeats this sequence)\n", seed, seed);
    std::fflush(stdout);
    std::mt19937 random(seed);
    // Gives 0 to count - 1. The count must not be 0, since count - 1 would wrap round to the
    // largest size_t.
    const auto below = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };

    struct Opened {
        TestClient* client;
        xcb_window_t window;
    };
    std::vector<Opened> windows;
    int opened = 0;
    // The ASSERTs in here leave only the lambda, not the test. A window that failed to open is not
    // added, and the failure check at the end of each step stops the loop.
    const auto openWindow = [&] {
        auto* testClient = start({"--title", "window " + std::to_string(++opened), "--class",
                                  "app" + std::to_string(opened % 3) + ",App"});
        ASSERT_NE(testClient, nullptr);
        const auto window = testClient->nextManagedWindow(desktop());
        ASSERT_TRUE(window);
        windows.push_back({testClient, *window});
    };
    for (int i = 0; i < 4; ++i) {
        openWindow();
    }
    expectSameAsFullRead("start");

    // The order must match names[] below, which is indexed by these values. stepCount stays last:
    // it is the bound for the draw, so it is never drawn itself.
    enum Step {
        netTitle,
        legacyTitle,
        noNetTitle,
        wmClass,
        dialogType,
        normalType,
        skipTaskbar,
        minimize,
        restore,
        move,
        silentFrameMove,
        hiddenMark,
        open,
        close,
        replace,
        stepCount
    };
    const char* const names[] = {"_NET_WM_NAME",
                                 "WM_NAME",
                                 "no _NET_WM_NAME",
                                 "WM_CLASS",
                                 "dialog type",
                                 "normal type",
                                 "skip taskbar",
                                 "minimise",
                                 "restore",
                                 "move",
                                 "silent frame move",
                                 "hidden mark",
                                 "open",
                                 "close",
                                 "replace"};
    for (int stepNumber = 0; stepNumber < 60; ++stepNumber) {
        // A step takes away at most one window, so one new window is enough to get back to two.
        // This also keeps the draw below from being asked to pick from an empty list.
        if (windows.size() < 2) {
            openWindow();
        }
        const auto step = static_cast<Step>(below(stepCount));
        // A copy, not a reference: close and replace erase this entry from the vector and go on
        // using the window or its program.
        const auto [testClient, window] = windows[below(windows.size())];
        const std::string text = "t" + std::to_string(random() % 100000);
        switch (step) {
            case netTitle:
                setText(window, "_NET_WM_NAME", "UTF8_STRING", text);
                break;
            case legacyTitle:
                setText(window, "WM_NAME", "STRING", text);
                break;
            case noNetTitle:
                // Removing the property is a different case from setting an empty title:
                // afterwards it does not exist at all.
                xcb_delete_property(connection_, window, desktop().atom("_NET_WM_NAME"));
                break;
            case wmClass:
                // WM_CLASS holds instance and class separated by a NUL. For the text "t42" this
                // writes "it42", a NUL and "Ct42", 9 bytes. The NUL is added as a character
                // because a string literal would end at it.
                setText(window, "WM_CLASS", "STRING", std::string("i") + text + '\0' + "C" + text);
                break;
            case dialogType:
                setAtoms(window, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DIALOG"});
                break;
            case normalType:
                setAtoms(window, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_NORMAL"});
                break;
            case skipTaskbar:
                setAtoms(window, "_NET_WM_STATE", {"_NET_WM_STATE_SKIP_TASKBAR"});
                break;
            case minimize:
            case restore:
                // Goes through the client under test itself, so its incremental scan must also
                // notice changes that it asked for.
                client().setMinimized(WindowElement{window}, step == minimize);
                break;
            case move:
                // Draws x from 0 to 799, y from 0 to 499, width from 200 to 599 and height from
                // 150 to 449. Braces evaluate their values from left to right, so a seed gives
                // them in a fixed order.
                client().move(WindowElement{window},
                              Rect{double(below(800)), double(below(500)), double(200 + below(400)),
                                   double(150 + below(300))});
                break;
            case silentFrameMove:
                moveFrameSilently(window, static_cast<int>(below(900)),
                                  static_cast<int>(below(600)));
                break;
            case hiddenMark:
                // Adding to 100000000000 keeps the last group at twelve digits, which the
                // 8-4-4-4-12 layout of the identifier needs: a draw of 7 ends in 100000000007.
                setText(window, "_VORMELO_HIDDEN", "STRING",
                        "0C1A5E3B-2D4F-4A6B-8C9D-" + std::to_string(100000000000 + below(1000)));
                break;
            case open:
                openWindow();
                break;
            case close: {
                ASSERT_TRUE(testClient->command("destroy " + hex(window)));
                ASSERT_TRUE(desktop().waitForClientGone(window));
                windows.erase(std::find_if(windows.begin(), windows.end(),
                                           [&](const Opened& o) { return o.window == window; }));
                break;
            }
            case replace: {
                // A program ends and another starts without a scan in between: X gives the new
                // one the ids of the old one's windows.
                testClient->kill();
                ASSERT_TRUE(desktop().waitForClientGone(window));
                // Drops every entry of the ended program, since no later step may send it a
                // command.
                std::erase_if(windows, [&](const Opened& o) { return o.client == testClient; });
                openWindow();
                break;
            }
            case stepCount:
                break;
        }
        // First the server has to have the queued requests, then the window manager has to have
        // dealt with what they caused. Otherwise it could still be reacting while the scans are
        // compared.
        desktop().sync();
        ASSERT_TRUE(desktop().windowManagerRoundTrip());
        expectSameAsFullRead("step " + std::to_string(stepNumber) + " (" + names[step] + ")");
        // Stops at the first failing step, because later ones would build on a state already known
        // to differ.
        if (HasFailure()) {
            break;
        }
    }
}

// Titles changed as fast as a client can, by another connection while the scans run: once the
// changes stop, the scan has the last title of every window and equals a full read.
void floodTitles(const std::string& display, const std::vector<xcb_window_t>& windows, int rounds,
                 std::atomic<bool>& done) {
    // A connection of its own lets this thread write without sharing the fixture's while the main
    // thread scans.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    // The lengths 12 and 11 are those of the two names, which xcb does not measure itself. The 0
    // before them has the atom created if it does not exist yet.
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 12, "_NET_WM_NAME"), nullptr);
    auto* utf8 = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "UTF8_STRING"), nullptr);
    if (reply != nullptr && utf8 != nullptr) {
        for (int round = 0; round < rounds; ++round) {
            for (const auto window : windows) {
                // Only the last round writes "final" and the window's id; with 50 rounds that is
                // round 49. A title that belongs to one window also shows up a mix-up between
                // windows.
                const std::string title = round + 1 == rounds ? "final " + std::to_string(window)
                                                              : "flood " + std::to_string(round);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, reply->atom, utf8->atom, 8,
                                    static_cast<std::uint32_t>(title.size()), title.data());
            }
            // Waiting for a reply every 100 rounds sends the queued requests and keeps this loop
            // from running far ahead of the server.
            if (round % 100 == 0) {
                std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            }
        }
        // Once this reply is here the server has handled every title change, so `done` cannot be
        // set while some are still on their way.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    std::free(reply);
    std::free(utf8);
    xcb_disconnect(c);
    // Set even when the connection or an atom failed, because the test scans in a loop until it
    // sees it.
    done = true;
}

TEST_F(X11IncrementalScanTest, StaysRightThroughFloodsOfTitleChanges) {
    struct Flood {
        const char* name;
        int windows;
        int rounds;
    };
    // The first flood makes 5000 changes to a single window, the second 200 x 50 = 10000 spread
    // over many.
    const Flood floods[] = {
        {"one window, thousands of titles", 1, 5000},
        {"200 windows, each many titles", 200, 50},
    };
    for (const auto& flood : floods) {
        SCOPED_TRACE(flood.name);
        auto* testClient = start({"--count", std::to_string(flood.windows)});
        ASSERT_NE(testClient, nullptr);
        std::vector<xcb_window_t> windows;
        for (int i = 0; i < flood.windows; ++i) {
            const auto window = testClient->nextManagedWindow(desktop());
            ASSERT_TRUE(window);
            windows.push_back(*window);
        }
        expectSameAsFullRead("before the flood");

        std::atomic<bool> done = false;
        // std::thread copies its arguments, so the window list is the thread's own, while the flag
        // has to be shared through std::ref. No ASSERT may stand between here and the join:
        // returning with the thread unjoined would end the whole program.
        std::thread flooding(floodTitles, desktop().display(), windows, flood.rounds,
                             std::ref(done));
        // The scans go on meanwhile, as the periodic scan would.
        int scans = 0;
        while (!done) {
            // These results are not checked, since titles change while they are read. They make
            // the client take in events in the middle of the flood.
            known_ = client().scan(known_).windows;
            ++scans;
        }
        flooding.join();
        std::printf("%s: %d scans during the flood\n", flood.name, scans);
        const auto result = expectSameAsFullRead("after the flood");
        for (const auto window : windows) {
            const auto* snapshot = find(result, window);
            ASSERT_NE(snapshot, nullptr);
            // Equality with the full read is not enough here: the title must also be the last one
            // the flood wrote.
            EXPECT_EQ(snapshot->title, "final " + std::to_string(window));
        }
        // The next flood starts on an empty desktop and with no known windows, so nothing of this
        // one enters its comparisons.
        testClient->kill();
        ASSERT_TRUE(desktop().waitForClientGone(windows.back()));
        ASSERT_TRUE(waitUntil([&] { return desktop().clientList().empty(); }));
        known_.clear();
    }
}

// A change that raises no event (a listed window made override-redirect, which no longer counts
// as managed) shows once the next full read comes.
TEST_F(X11IncrementalScanTest, AChangeWithoutEventShowsAtTheNextFullRead) {
    auto* testClient = start({"--title", "flag"});
    ASSERT_NE(testClient, nullptr);
    const auto window = testClient->nextManagedWindow(desktop());
    ASSERT_TRUE(window);
    // SetUp switched the periodic full read off; this test depends on it.
    client().setFullReadInterval(std::chrono::milliseconds(300));
    ASSERT_TRUE(waitUntil([&] { return find(client().scan({}), *window) != nullptr; }));

    const std::uint32_t on = 1;
    xcb_change_window_attributes(connection_, *window, XCB_CW_OVERRIDE_REDIRECT, &on);
    desktop().sync();
    // Checks the premise first: if a full read still listed the window, the wait below could never
    // succeed.
    ASSERT_EQ(find(reference_->scan({}), *window), nullptr) << "a full read leaves it out";
    EXPECT_TRUE(waitUntil([&] { return find(client().scan({}), *window) == nullptr; }));

    const std::uint32_t off = 0;
    xcb_change_window_attributes(connection_, *window, XCB_CW_OVERRIDE_REDIRECT, &off);
    desktop().sync();
    EXPECT_TRUE(waitUntil([&] { return find(client().scan({}), *window) != nullptr; }));
}

// Nothing that raises an event on a window changes when a program's desktop entry is installed:
// a scan that finds every window as it was still names the program by its new entry.
TEST_F(X11IncrementalScanTest, ADesktopEntryInstalledBetweenQuietScansNamesTheApplication) {
    auto* testClient = start({"--class", "quietpad,Quietpad", "--title", "notes"});
    ASSERT_NE(testClient, nullptr);
    const auto window = testClient->nextManagedWindow(desktop());
    ASSERT_TRUE(window);
    const auto before = expectSameAsFullRead("before the entry");
    ASSERT_NE(find(before, *window), nullptr);
    // Without a desktop entry the class part of WM_CLASS serves as the identifier.
    EXPECT_EQ(find(before, *window)->bundleID, "Quietpad");
    // A second scan with nothing changed, so that the entry is installed after a quiet scan and
    // not right after the first sight of the window.
    expectSameAsFullRead("nothing changed");

    const auto folder = std::filesystem::path(desktop().dataHome()) / "applications";
    std::filesystem::create_directories(folder);
    // The temporary stream is destroyed at the end of this statement, which closes the file, so
    // the scan below finds it complete.
    std::ofstream(folder / "org.example.Quietpad.desktop")
        << "[Desktop Entry]\nType=Application\nName=Quiet Pad\nStartupWMClass=Quietpad\n";
    const auto after = expectSameAsFullRead("after the entry");
    ASSERT_NE(find(after, *window), nullptr);
    // The entry is matched through its StartupWMClass; the identifier is its file name without the
    // ending, and the shown name comes from its Name line.
    EXPECT_EQ(find(after, *window)->bundleID, "org.example.Quietpad");
    EXPECT_EQ(find(after, *window)->appName, "Quiet Pad");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vormelo::x11
