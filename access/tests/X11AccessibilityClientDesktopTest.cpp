/*
 * Desktop tests that run an accessibility client for X11 against a real X server and window
 * manager. A typical test starts a helper process with chosen window properties, waits until its
 * window is managed, scans, and compares the snapshots and the results of actions with what the
 * desktop session reads over its own connection. Snapshots from one scan are handed to the next as
 * the known windows, which decides whether a window that cannot be read counts as kept, invalid or
 * failed. Window managers act asynchronously, so the tests wait for a state before judging it. The
 * last test needs no display.
 */
#include "access/tests/X11ClientDesktopTest.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

#include "access/x11/X11ProcessInfo.h"
#include "access/x11/X11PropertyDecoders.h"
#include "testing/DesktopEnvironment.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT()

namespace vormelo::x11 {
namespace {

using desktop::OuterFrame;
using desktop::TestClient;
using desktop::waitUntil;

// Encodes bytes as two lowercase hex digits apiece, the form in which the test client's
// --property8 takes its data: "Ab" becomes "4162". The cast to unsigned char matters: a negative
// char would be widened to int and print as eight digits, cut off by the three-byte buffer.
std::string hex(std::string_view text) {
    std::string result;
    char byte[3];
    for (const char c : text) {
        std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(c));
        result += byte;
    }
    return result;
}

// Formats a window id for the command lines of xprop and wmctrl and for the test client's destroy
// command. The longest result is "0x" with eight digits, which fits the buffer with its
// terminator.
std::string idText(xcb_window_t window) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", window);
    return text;
}

// Looks a window up by its id. The pointer leads into result.windows, so it holds only while that
// result lives and its vector is unchanged; where a test passes a temporary result, the pointer
// has to be used up within the same expression. Null means the scan did not report the window.
const WindowSnapshot* find(const ScanResult& result, xcb_window_t window) {
    for (const auto& snapshot : result.windows) {
        if (snapshot.element.window == window) {
            return &snapshot;
        }
    }
    return nullptr;
}

// Tells whether a scan gave the window up for good. That is a separate outcome from find()
// returning null, which also happens when a window was left out or its process could not be read.
bool listsInvalid(const ScanResult& result, xcb_window_t window) {
    return std::find(result.invalidElements.begin(), result.invalidElements.end(),
                     WindowElement{window}) != result.invalidElements.end();
}

// Brings a frame in doubles to the integer frame the desktop session reports, so the two can be
// compared with ==. std::lround takes halves away from zero: 33.5 becomes 34 and -33.5 becomes
// -34.
OuterFrame rounded(const Rect& rect) {
    return {static_cast<int>(std::lround(rect.x)), static_cast<int>(std::lround(rect.y)),
            static_cast<int>(std::lround(rect.width)), static_cast<int>(std::lround(rect.height))};
}

class X11AccessibilityClientTest : public X11ClientDesktopTest {
protected:
    // Starts a test client and returns its first window once the window manager manages it.
    std::pair<TestClient*, xcb_window_t> open(const std::vector<std::string>& arguments) {
        // A failure here is recorded but does not end the calling test, since a helper that
        // returns a value cannot use ASSERT. It hands back window 0 instead, and the pointer is
        // null when the client did not start, so callers check the window against 0 before using
        // either.
        auto* testClient = start(arguments);
        const auto window = testClient ? testClient->nextManagedWindow(desktop()) : std::nullopt;
        EXPECT_TRUE(window) << "no managed window";
        return {testClient, window.value_or(0)};
    }

    // Scans until `condition` holds for the result (the window manager finishes managing a window
    // a little after it joins the client list); returns the last result.
    template <typename Condition>
    ScanResult scanUntil(Condition condition, const std::vector<WindowSnapshot>& known = {}) {
        ScanResult result;
        // The outcome of the wait is dropped on purpose: on a timeout the caller gets the last
        // scan, whose contents then fail its own checks. Callers must therefore not take the
        // condition as met.
        waitUntil([&] {
            result = client().scan(known);
            return condition(result);
        });
        return result;
    }
    // Scans with no known windows, so it succeeds only for a window that qualifies as new. A
    // window expected to be left out has to be tested by waiting for a different one.
    ScanResult scanUntilFound(xcb_window_t window) {
        return scanUntil([&](const ScanResult& r) { return find(r, window) != nullptr; });
    }

    // Installs an application entry under the session's data folder; the id is the file name
    // without ".desktop" and is what a snapshot's bundleID is compared with. The stream is a
    // temporary, so the file is written and closed when the statement ends, before a following
    // scan can look for it.
    void writeDesktopEntry(const std::string& id, const std::string& contents) {
        const auto folder = desktop().dataHome() + "/applications";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/" + id + ".desktop") << contents;
    }
};

TEST_F(X11AccessibilityClientTest, ScanReportsEveryWindowWithItsData) {
    // The entry's StartupWMClass equals the class part of the window's WM_CLASS ("notes,Notes").
    // That match is what leads from the window to the entry's id and name, as the window itself
    // carries neither.
    writeDesktopEntry("org.example.Notes",
                      "[Desktop Entry]\nType=Application\nName=Example Notes\n"
                      "StartupWMClass=Notes\nExec=notes\n");
    const auto [testClient, window] = open({"--title", "Shopping list", "--class", "notes,Notes",
                                            "--size", "400x300", "--min", "200x100"});
    ASSERT_NE(window, 0u);
    const auto result = scanUntilFound(window);
    const auto* snapshot = find(result, window);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->pid, testClient->pid());
    EXPECT_EQ(snapshot->title, "Shopping list");
    EXPECT_EQ(snapshot->bundleID, "org.example.Notes");
    EXPECT_EQ(snapshot->appName, "Example Notes");
    ASSERT_TRUE(snapshot->launchDate);
    EXPECT_EQ(snapshot->launchDate, processStartDate(testClient->pid()));
    // The client was started moments ago, so its start time must lie within a minute of the
    // present. This catches a wrong epoch or clock unit, which the comparison with
    // processStartDate() above could not show, as both sides might share the error.
    EXPECT_NEAR(snapshot->launchDate->unixSeconds(), static_cast<double>(std::time(nullptr)), 60);
    EXPECT_EQ(snapshot->document, "");
    // The harness measures the frame independently of the client under test. The client area is
    // 400x300, so whatever the outer frame has beyond that is decoration: an outer frame of
    // 402x322 means 2 and 22, and the minimum of 200x100 is then expected as 202x122.
    const auto outer = desktop().outerFrame(window);
    ASSERT_TRUE(outer);
    EXPECT_EQ(rounded(snapshot->frame), *outer);
    // The minimum size is the client's plus the decorations.
    EXPECT_EQ(snapshot->minimumSize.width, 200 + (outer->width - 400));
    EXPECT_EQ(snapshot->minimumSize.height, 100 + (outer->height - 300));
    EXPECT_FALSE(snapshot->minimized);
    EXPECT_FALSE(snapshot->fullScreen);
    EXPECT_TRUE(snapshot->canResize);
    EXPECT_TRUE(result.successfulPIDs.contains(testClient->pid()));
    EXPECT_FALSE(result.failedPIDs.contains(testClient->pid()));
    EXPECT_TRUE(result.authorized);
}

// The minimum sizes are read at the time asked (a window may change them after a scan): the
// client's own with the decorations, nothing for a window asking for none, unknown for a window
// that is gone.
TEST_F(X11AccessibilityClientTest, MinimumSizesAreReadWhenAskedWithTheDecorations) {
    const auto stubborn = open({"--size", "400x300", "--min", "200x100"}).second;
    const auto plain = open({"--size", "400x300"}).second;
    ASSERT_NE(stubborn, 0u);
    ASSERT_NE(plain, 0u);
    // Only the window opened last is waited for. Both have the same client size and ordinary
    // decorations, which is why the frame measured on the first one below also serves for the
    // limits of the second.
    scanUntilFound(plain);
    const auto outer = desktop().outerFrame(stubborn);
    ASSERT_TRUE(outer);
    // The answers come back in the order of the request, one slot per element, with an empty slot
    // for an id that names no window. Leaving such a slot out would shift the later sizes onto the
    // wrong windows.
    const auto sizes = client().minimumSizes(
        {WindowElement{stubborn}, WindowElement{plain}, WindowElement{0x1fffffff}});
    ASSERT_EQ(sizes.size(), 3u);
    ASSERT_TRUE(sizes[0]);
    EXPECT_EQ(sizes[0]->width, 200 + (outer->width - 400));
    EXPECT_EQ(sizes[0]->height, 100 + (outer->height - 300));
    ASSERT_TRUE(sizes[1]);
    // A window without a minimum of its own may still be reported with its decorations, but with
    // nothing more. With an outer frame of 402x322 the limit is 2x22, and zero passes as well.
    EXPECT_LE(sizes[1]->width, outer->width - 400);
    EXPECT_LE(sizes[1]->height, outer->height - 300);
    EXPECT_FALSE(sizes[2]);
}

TEST_F(X11AccessibilityClientTest, NamesApplicationsFromDesktopEntriesAndWmClass) {
    writeDesktopEntry("org.example.Gtk", "[Desktop Entry]\nType=Application\nName=Gtk Example\n");
    // The cases go down the sources of an identity: an application id property with a desktop
    // entry gives the entry's name; an id without an entry is kept, but the name comes from
    // WM_CLASS; WM_CLASS alone gives both; and with nothing to go by, the PID makes the id and the
    // name is a generic word.
    const struct {
        std::vector<std::string> arguments;
        std::string bundleID;  // "pid" stands for "pid." + the client's PID
        std::string appName;
    } cases[] = {
        {{"--class", "gtk,GtkClass", "--property8", "_GTK_APPLICATION_ID", "UTF8_STRING",
          hex("org.example.Gtk")},
         "org.example.Gtk",
         "Gtk Example"},
        {{"--class", "kde,KdeClass", "--property8", "_KDE_NET_WM_DESKTOP_FILE", "UTF8_STRING",
          hex("org.example.NoEntry")},
         "org.example.NoEntry",
         "KdeClass"},
        {{"--class", "plain,PlainClass"}, "PlainClass", "PlainClass"},
        {{"--delete-property", "WM_CLASS"}, "pid", "Application"},
    };
    for (const auto& c : cases) {
        const auto [testClient, window] = open(c.arguments);
        ASSERT_NE(window, 0u);
        const auto result = scanUntilFound(window);
        const auto* snapshot = find(result, window);
        ASSERT_NE(snapshot, nullptr);
        // The PID is known only once the client runs, so the table holds a marker that is replaced
        // here, giving for example "pid.4321" for process 4321.
        const auto expected =
            c.bundleID == "pid" ? "pid." + std::to_string(testClient->pid()) : c.bundleID;
        EXPECT_EQ(snapshot->bundleID, expected);
        EXPECT_EQ(snapshot->appName, c.appName) << expected;
    }
}

// Dialogs, docks and panels (a window that keeps out of the task bar, as fvwm's button panel
// does) are never the user's windows to hide and tile.
TEST_F(X11AccessibilityClientTest, DialogsDocksAndPanelsAreNotTakenAsNew) {
    // One process opens seven windows, separated by "--". The first has no window type and the
    // last is typed normal, and both must be reported; the five between them must not be. As they
    // share a process, the scan that reports the outer two has also dealt with that process's
    // other windows.
    const auto [testClient, main] = open(
        {"--title", "main",    "--",           "--title", "transient", "--transient-for-previous",
         "--",      "--title", "dialog",       "--type",  "dialog",    "--",
         "--title", "utility", "--type",       "utility", "--",        "--title",
         "dock",    "--type",  "dock",         "--",      "--title",   "panel",
         "--",      "--title", "typed normal", "--type",  "normal"});
    ASSERT_NE(main, 0u);
    std::vector<xcb_window_t> others;
    // Managed windows come in the order of the arguments, so others holds transient, dialog,
    // utility, dock, panel and typed normal at indexes 0 to 5.
    for (int i = 0; i < 6; ++i) {
        const auto window = testClient->nextManagedWindow(desktop());
        ASSERT_TRUE(window);
        others.push_back(*window);
    }
    const xcb_window_t panel = others[4];
    // The panel starts as an ordinary window and gets its mark here, before the first scan. xprop
    // writes the property directly, so the result does not depend on whether the window manager
    // honours a request for this state.
    ASSERT_TRUE(desktop().run({"xprop", "-id", idText(panel), "-f", "_NET_WM_STATE", "32a", "-set",
                               "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"}));
    const auto result = scanUntil([&](const ScanResult& r) {
        return find(r, main) != nullptr && find(r, others.back()) != nullptr;
    });
    // The bound stops one short of the end: indexes 0 to 4 must be missing, while index 5, typed
    // normal, is the one the wait above required to be present.
    for (std::size_t i = 0; i + 1 < others.size(); ++i) {
        EXPECT_EQ(find(result, others[i]), nullptr) << idText(others[i]);
    }
    // Leaving them out is not a failure: the process was read completely.
    EXPECT_TRUE(result.successfulPIDs.contains(testClient->pid()));
}

// matchbox and evilwm list no minimise in the allowed actions, and minimise all the same; so
// does openbox. Such windows are taken, and asked.
TEST_F(X11AccessibilityClientTest, AWindowThatDoesNotListMinimisingIsMinimisedAllTheSame) {
    const auto [testClient, window] = open({"--title", "unlisted"});
    ASSERT_NE(window, 0u);
    // Replaces the list the window manager published with one that names moving and closing but
    // not minimising. It has to happen before the scan, so that the scan decides on the altered
    // list.
    ASSERT_TRUE(desktop().run({"xprop", "-id", idText(window), "-f", "_NET_WM_ALLOWED_ACTIONS",
                               "32a", "-set", "_NET_WM_ALLOWED_ACTIONS",
                               "_NET_WM_ACTION_MOVE,_NET_WM_ACTION_CLOSE"}));
    const auto result = scanUntilFound(window);
    EXPECT_TRUE(result.unminimizableApplications.empty());
    // Success has to mean that the window manager has carried the request out, as the state is
    // read in the next line without waiting.
    EXPECT_EQ(client().setMinimized(WindowElement{window}, true), AXError::success);
    EXPECT_EQ(client().minimizedState(WindowElement{window}), true);
    EXPECT_EQ(client().setMinimized(WindowElement{window}, false), AXError::success);
}

TEST_F(X11AccessibilityClientTest, NarrowWindowsAreNotTakenAsNew) {
    const auto [testClient, narrow] =
        open({"--title", "narrow", "--size", "10x300", "--", "--title", "low", "--size", "300x5"});
    ASSERT_NE(narrow, 0u);
    const auto low = testClient->nextManagedWindow(desktop());
    ASSERT_TRUE(low);
    const auto narrowFrame = desktop().outerFrame(narrow);
    const auto lowFrame = desktop().outerFrame(*low);
    ASSERT_TRUE(narrowFrame && lowFrame);
    // The test means something only if the outer frames stay small, and a window manager may
    // enforce a larger size or thick decorations. A client 5 high with 25 of decorations is 30
    // high and goes on; with 26 it is 31 and the test is skipped, not failed.
    if (narrowFrame->width > 40 || lowFrame->height > 30) {
        GTEST_SKIP() << "the window manager makes the small windows " << narrowFrame->width
                     << " wide and " << lowFrame->height << " high";
    }
    // A second process supplies the window to wait for, because the small ones are expected to be
    // missing and cannot show that a scan has run. It also proves that one process being unread
    // leaves another's result alone.
    const auto [otherClient, other] = open({"--title", "ordinary"});
    const auto result = scanUntilFound(other);
    EXPECT_EQ(find(result, narrow), nullptr);
    EXPECT_EQ(find(result, *low), nullptr);
    // A new window without a usable frame leaves its process unread for this scan.
    EXPECT_TRUE(result.failedPIDs.contains(testClient->pid()));
    EXPECT_TRUE(result.successfulPIDs.contains(otherClient->pid()));
}

TEST_F(X11AccessibilityClientTest, KnownWindowKeepsItsFrameWhenItBecomesTooSmall) {
    const auto [testClient, window] = open({"--size", "300x200"});
    ASSERT_NE(window, 0u);
    auto first = scanUntilFound(window);
    // Copied out of the first result, as both the move and the final comparison need the original
    // frame.
    const auto previous = *find(first, window);
    // Shrink it below the threshold; the known window is still reported, with its old frame.
    ASSERT_EQ(client().move(WindowElement{window}, {previous.frame.x, previous.frame.y, 20, 300}),
              AXError::success);
    // The move asks for a width of 20, but the window manager may settle on another one, so the
    // test waits for the range that counts as too narrow before it scans.
    ASSERT_TRUE(waitUntil([&] { return desktop().outerFrame(window)->width <= 40; }));
    // Passing the first result as known windows is the point of the test. A new window of this
    // size would make its process count as failed; a known one is kept with its former frame, and
    // its process does not.
    const auto result = client().scan(first.windows);
    const auto* snapshot = find(result, window);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->frame, previous.frame);
    EXPECT_FALSE(result.failedPIDs.contains(testClient->pid()));
}

TEST_F(X11AccessibilityClientTest, FixedSizeWindowCannotResize) {
    // The second window accepts sizes in steps of 7 by 9. Such increments limit a resize but do
    // not forbid it, so it must not be taken for a fixed window.
    const auto [fixedClient, fixed] = open({"--size", "320x240", "--fixed"});
    const auto [freeClient, resizable] = open({"--size", "320x240", "--increment", "7x9"});
    ASSERT_NE(fixed, 0u);
    ASSERT_NE(resizable, 0u);
    const auto result = scanUntil([&](const ScanResult& r) {
        return find(r, fixed) != nullptr && find(r, resizable) != nullptr;
    });
    EXPECT_FALSE(find(result, fixed)->canResize);
    EXPECT_FALSE(client().isMovable(WindowElement{fixed}));
    EXPECT_TRUE(find(result, resizable)->canResize);
    EXPECT_TRUE(client().isMovable(WindowElement{resizable}));
}

TEST_F(X11AccessibilityClientTest, WindowsWithoutNetWmPidAreFound) {
    const auto [testClient, window] = open({"--no-pid", "--title", "anonymous"});
    ASSERT_NE(window, 0u);
    // The client list is taken before the program starts, as its window is recognised by not being
    // in it. Taken afterwards, the list might already contain the window and the wait would find
    // nothing new.
    const auto before = desktop().clientList();
    auto logo = desktop().spawn({"xlogo"});
    ASSERT_TRUE(logo);
    const auto logoWindow = desktop().waitForNewClient(before);
    ASSERT_TRUE(logoWindow);

    const auto result = scanUntil([&](const ScanResult& r) {
        return find(r, window) != nullptr && find(r, *logoWindow) != nullptr;
    });
    // X-Resource names the owning process.
    EXPECT_EQ(find(result, window)->pid, testClient->pid());
    EXPECT_EQ(find(result, window)->title, "anonymous");
    EXPECT_EQ(find(result, *logoWindow)->pid, logo->pid());
    EXPECT_EQ(find(result, *logoWindow)->bundleID, "XLogo");
    logo->terminate();
}

// The window claims PID 1 and a foreign host name, yet comes from a local process. Taking the
// property at its word would file the window under process 1.
TEST_F(X11AccessibilityClientTest, PidOfAnotherMachineIsNotTrusted) {
    // A window shown from elsewhere (ssh -X): its _NET_WM_PID names a process over there.
    const auto [testClient, window] =
        open({"--property8", "WM_CLIENT_MACHINE", "STRING", hex("far-away-host"), "--property32",
              "_NET_WM_PID", "CARDINAL", "1"});
    ASSERT_NE(window, 0u);
    const auto result = scanUntilFound(window);
    // The server knows the connection is local to it: X-Resource names the real process.
    EXPECT_EQ(find(result, window)->pid, testClient->pid());
}

TEST_F(X11AccessibilityClientTest, OwnWindowsAreNeverScanned) {
    auto* connection = desktop().connection();
    const auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    std::vector<xcb_window_t> own;
    // Two windows of the test process itself, one stating its PID and one silent. The silent one
    // can be recognised only by asking the server who owns it, so leaving own windows out must not
    // rest on _NET_WM_PID alone.
    for (const bool withPid : {true, false}) {
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        if (withPid) {
            // The property is declared as one 32-bit item, so the value needs a variable of
            // exactly that width to point at. xcb copies it into the request, so the variable may
            // go out of scope before the flush.
            const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                                desktop().atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        }
        xcb_map_window(connection, window);
        own.push_back(window);
    }
    // xcb buffers requests; flushing hands the windows to the server before the waits for them
    // start.
    xcb_flush(connection);
    for (const auto window : own) {
        ASSERT_TRUE(desktop().waitForClient(window));
    }
    // The window of another process shows that the scan really reported something, so that the
    // absence of the own windows is not just an empty result.
    const auto [testClient, other] = open({"--title", "someone else"});
    const auto result = scanUntilFound(other);
    for (const auto window : own) {
        EXPECT_EQ(find(result, window), nullptr);
    }
    EXPECT_FALSE(result.successfulPIDs.contains(getpid()));
    // These windows belong to the desktop session's connection and not to a test client, so the
    // test removes them itself.
    for (const auto window : own) {
        xcb_destroy_window(connection, window);
    }
    xcb_flush(connection);
}

// Any client may write the root's client list: a forged one (the root, repeats, ids that name no
// window, an override-redirect window, a window manager's frame) yields each managed window once.
TEST_F(X11AccessibilityClientTest, AForgedClientListYieldsEachManagedWindowOnce) {
    const auto [firstClient, first] = open({"--title", "first"});
    const auto [secondClient, second] = open({"--title", "second"});
    auto* overlayClient = start({"--override-redirect", "--title", "overlay"});
    ASSERT_NE(overlayClient, nullptr);
    // An override-redirect window bypasses the window manager and does not become managed, so the
    // test asks for the next window of either kind; waiting for a managed one would not end well.
    const auto overlay = overlayClient->nextWindow();
    ASSERT_TRUE(overlay);
    auto* connection = desktop().connection();
    // After reparenting, the client's parent in the window tree is its frame. The reply is
    // allocated by xcb and belongs to the caller, so the parent is copied out before it is freed.
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, first), nullptr);
    ASSERT_NE(tree, nullptr);
    const xcb_window_t frame = tree->parent;
    free(tree);
    ASSERT_NE(frame, desktop().root()) << "openbox reparents its clients into frames";

    const auto root = desktop().root();
    // The list has 208 entries: these seven, 100 pairs of the root and an id without a window, and
    // first once more. Two of them name managed windows, second at index 1 and first at index 3,
    // which gives the expected order of second before first: the earliest mention counts and later
    // repeats are dropped.
    std::vector<std::uint32_t> forged = {root, second, *overlay, first, second, frame, XCB_NONE};
    for (std::uint32_t i = 0; i < 100; ++i) {
        forged.push_back(root);
        forged.push_back(0x7f00000 + i);  // names no window
    }
    forged.push_back(first);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, desktop().atom("_NET_CLIENT_LIST"),
                        XCB_ATOM_WINDOW, 32, static_cast<std::uint32_t>(forged.size()),
                        forged.data());
    // The scan runs on a different connection, and the server promises no order between
    // connections. Syncing makes sure the altered list is in place before the scan reads it.
    desktop().sync();

    // There is a single scan and no retry, because the window manager may rewrite the list at its
    // next change.
    const auto result = client().scan({});
    std::vector<xcb_window_t> scanned;
    for (const auto& snapshot : result.windows) {
        scanned.push_back(snapshot.element.window);
    }
    EXPECT_EQ(scanned, (std::vector<xcb_window_t>{second, first}));
    // Ids from the list that turn out to name nothing are ignored without a trace: invalid is
    // reserved for windows the caller passed in as known, and no process is blamed for them.
    EXPECT_TRUE(result.invalidElements.empty());
    EXPECT_TRUE(result.failedPIDs.empty());
}

TEST_F(X11AccessibilityClientTest, MinimizeAndRestoreAreReadBack) {
    const auto [testClient, window] = open({"--title", "to minimise"});
    ASSERT_NE(window, 0u);
    const WindowElement element{window};
    auto first = scanUntilFound(window);
    ASSERT_EQ(client().minimizedState(element), false);

    // No wait follows, so success must mean that the new state can already be read. The raw
    // WM_STATE is checked as well, independently of the client; if the property is missing, the
    // fallback value 0 fails the comparison with 3.
    ASSERT_EQ(client().setMinimized(element, true), AXError::success);
    EXPECT_EQ(client().minimizedState(element), true);
    // ICCCM WM_STATE says Iconic.
    EXPECT_EQ(desktop().property32(window, "WM_STATE").value_or(std::vector<std::uint32_t>{0})[0],
              3u);
    // The earlier windows are passed as known, so the minimised window is found again and can keep
    // values that cannot be read well while it is iconic.
    const auto minimized = client().scan(first.windows);
    ASSERT_NE(find(minimized, window), nullptr);
    EXPECT_TRUE(find(minimized, window)->minimized);
    EXPECT_TRUE(find(minimized, window)->canResize);  // taken from the previous snapshot

    ASSERT_EQ(client().setMinimized(element, false), AXError::success);
    EXPECT_EQ(client().minimizedState(element), false);
    EXPECT_EQ(client().setMinimized(element, false), AXError::success);  // already restored
}

TEST_F(X11AccessibilityClientTest, WindowStartedIconicReadsMinimized) {
    const auto [testClient, window] = open({"--iconic", "--title", "asleep"});
    ASSERT_NE(window, 0u);
    const auto result = scanUntilFound(window);
    // A window that was minimised from the start is still taken as new, and its frame is known, as
    // the next check uses its centre. Nothing is on the screen at that point, so the lookup there
    // must come back empty.
    EXPECT_TRUE(find(result, window)->minimized);
    EXPECT_EQ(client().minimizedState(WindowElement{window}), true);
    EXPECT_EQ(
        client().windowAt({find(result, window)->frame.midX(), find(result, window)->frame.midY()}),
        std::nullopt);
}

TEST_F(X11AccessibilityClientTest, WindowOnAnotherDesktopIsNotMinimized) {
    const auto [testClient, window] = open({"--title", "elsewhere"});
    ASSERT_NE(window, 0u);
    // Creates a second desktop first; wmctrl counts desktops from 0, so "-t 1" below means the
    // second. Without it the window would have nowhere to go.
    ASSERT_TRUE(desktop().run({"wmctrl", "-n", "2"}));
    ASSERT_TRUE(desktop().run({"wmctrl", "-ir", idText(window), "-t", "1"}));
    // openbox makes such windows Iconic in WM_STATE, without _NET_WM_STATE_HIDDEN.
    ASSERT_TRUE(waitUntil([&] {
        const auto state = desktop().property32(window, "WM_STATE");
        return state && !state->empty() && (*state)[0] == 3;
    }));
    const auto result = scanUntilFound(window);
    // WM_STATE alone would say minimised here, as it is 3 (Iconic). The window counts as open
    // because it is on a desktop that exists but is not showing.
    EXPECT_FALSE(find(result, window)->minimized);
    EXPECT_EQ(client().minimizedState(WindowElement{window}), false);
    // The number of desktops belongs to the session and not to the window, so it is set back for
    // the tests that follow.
    ASSERT_TRUE(desktop().run({"wmctrl", "-n", "1"}));
}

TEST_F(X11AccessibilityClientTest, IconicWithoutTheHiddenFlagOnThisDesktopIsMinimized) {
    // As cwm and matchbox leave the windows they iconify: Iconic, with no _NET_WM_STATE at all;
    // matchbox also puts them on a desktop past the last one.
    struct Case {
        const char* what;
        const char* desktop;  // _NET_WM_DESKTOP set on the window, or none
    };
    const Case cases[] = {{"cwm", nullptr}, {"matchbox", "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [testClient, window] = open({"--title", c.what});
        ASSERT_NE(window, 0u);
        scanUntilFound(window);
        // The window manager itself makes the window Iconic first; only then is _NET_WM_STATE
        // removed. In the opposite order, minimising would write the state again and the case
        // would not arise.
        ASSERT_EQ(client().setMinimized(WindowElement{window}, true), AXError::success);
        ASSERT_TRUE(desktop().run({"xprop", "-id", idText(window), "-remove", "_NET_WM_STATE"}));
        // With one desktop in the session, the only valid index is 0, so the value 1 lies past the
        // last one. It must not be read as a window resting on another desktop, which the previous
        // test expects to be not minimised.
        if (c.desktop != nullptr) {
            ASSERT_TRUE(desktop().run({"wmctrl", "-n", "1"}));
            ASSERT_TRUE(desktop().run({"xprop", "-id", idText(window), "-f", "_NET_WM_DESKTOP",
                                       "32c", "-set", "_NET_WM_DESKTOP", c.desktop}));
        }
        EXPECT_EQ(client().minimizedState(WindowElement{window}), true);
        EXPECT_TRUE(find(scanUntilFound(window), window)->minimized);
        EXPECT_EQ(client().setMinimized(WindowElement{window}, false), AXError::success);
        // Restoring has to work from this odd state too: WM_STATE is read directly and must be
        // back at 1.
        const auto state = desktop().property32(window, "WM_STATE");
        EXPECT_TRUE(state && !state->empty() && (*state)[0] == 1);  // Normal
    }
}

// ICCCM WM_STATE decides whether a window is minimised; the EWMH hidden flag only where that is
// missing or not Normal. fvwm and JWM leave the flag on restored windows.
TEST_F(X11AccessibilityClientTest, WmStateDecidesAndTheHiddenFlagStandsInWhereItIsMissing) {
    struct Case {
        const char* what;
        bool hiddenFlag;
        bool wmStateRemoved;
        bool minimized;
    };
    // The flags say how the properties are left before reading. With WM_STATE still Normal the
    // hidden flag loses; with WM_STATE removed the flag decides, in both directions.
    const Case cases[] = {
        {"a stale hidden flag on a Normal window", true, false, false},
        {"the hidden flag without WM_STATE", true, true, true},
        {"neither", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [testClient, window] = open({"--title", c.what});
        ASSERT_NE(window, 0u);
        scanUntilFound(window);
        // As the window manager would have left them.
        if (c.hiddenFlag) {
            // Writing the property is not a request to the window manager, which takes state
            // changes as messages to the root. The window therefore stays open and WM_STATE stays
            // Normal, leaving just the stale flag.
            ASSERT_TRUE(desktop().run({"xprop", "-id", idText(window), "-f", "_NET_WM_STATE", "32a",
                                       "-set", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"}));
        }
        if (c.wmStateRemoved) {
            ASSERT_TRUE(desktop().run({"xprop", "-id", idText(window), "-remove", "WM_STATE"}));
        }
        EXPECT_EQ(client().minimizedState(WindowElement{window}), c.minimized);
        // The state is checked through the scan as well as through the direct query, as the two
        // must agree on the same window.
        const auto result = scanUntilFound(window);
        EXPECT_EQ(find(result, window)->minimized, c.minimized);
    }
}

TEST_F(X11AccessibilityClientTest, DestroyedWindowComesBackInvalid) {
    // The second window keeps the process alive and readable, so that losing one window can be
    // told apart from losing the process: the PID still counts as successful below.
    const auto [testClient, window] = open({"--count", "2"});
    ASSERT_NE(window, 0u);
    const auto second = testClient->nextManagedWindow(desktop());
    ASSERT_TRUE(second);
    const auto first = scanUntil([&](const ScanResult& r) {
        return find(r, window) != nullptr && find(r, *second) != nullptr;
    });
    ASSERT_TRUE(testClient->command("destroy " + idText(window)));
    // The command goes to another process and the window manager then updates its list, so the
    // scan has to wait for the id to disappear.
    ASSERT_TRUE(desktop().waitForClientGone(window));

    const auto result = client().scan(first.windows);
    EXPECT_TRUE(listsInvalid(result, window));
    EXPECT_EQ(find(result, window), nullptr);
    EXPECT_NE(find(result, *second), nullptr);
    EXPECT_TRUE(result.successfulPIDs.contains(testClient->pid()));
    const WindowElement gone{window};
    // Queries on a window that is gone give no value, and actions name the reason. Answering false
    // or an old frame instead would let a caller go on planning with the window.
    EXPECT_EQ(client().minimizedState(gone), std::nullopt);
    EXPECT_EQ(client().frame(gone), std::nullopt);
    EXPECT_EQ(client().move(gone, {0, 0, 300, 300}), AXError::invalidUIElement);
    EXPECT_EQ(client().setMinimized(gone, true), AXError::invalidUIElement);
    EXPECT_EQ(client().leaveFullScreen(gone), AXError::invalidUIElement);
    EXPECT_EQ(client().activate(*find(first, window)), AXError::invalidUIElement);
    EXPECT_FALSE(client().isMovable(gone));
}

TEST_F(X11AccessibilityClientTest, KilledProcessWindowsComeBackInvalid) {
    const auto [testClient, window] = open({"--count", "3"});
    ASSERT_NE(window, 0u);
    std::vector<xcb_window_t> windows{window};
    for (int i = 0; i < 2; ++i) {
        // A window that did not come is stored as 0, an id no snapshot is expected to carry, so
        // the checks below fail instead of reading an empty optional.
        windows.push_back(testClient->nextManagedWindow(desktop()).value_or(0));
    }
    const auto first = scanUntil([&](const ScanResult& r) {
        return std::all_of(windows.begin(), windows.end(),
                           [&](xcb_window_t w) { return find(r, w) != nullptr; });
    });
    // The PID is read before the kill, for the checks on the result afterwards.
    const auto pid = testClient->pid();
    testClient->kill();
    for (const auto w : windows) {
        ASSERT_TRUE(desktop().waitForClientGone(w));
    }
    const auto result = client().scan(first.windows);
    for (const auto w : windows) {
        EXPECT_TRUE(listsInvalid(result, w)) << idText(w);
    }
    EXPECT_TRUE(result.windows.empty());
    // A process that has ended is in neither set: there was nothing left to read, and it is not a
    // failure to be retried. Its windows are reported one by one as invalid.
    EXPECT_FALSE(result.successfulPIDs.contains(pid));
    EXPECT_FALSE(result.failedPIDs.contains(pid));
}

TEST_F(X11AccessibilityClientTest, MoveLandsTheOuterFrameOnThePlannedRectangle) {
    // In the third case the hints are 18 numbers. The flags 520 are 512 + 8, where 512 says that
    // the last field, the gravity, is given; its value 10 is StaticGravity. Under it a position
    // refers to the client area, so ignoring the difference would shift the frame by the
    // decorations.
    const struct {
        std::vector<std::string> arguments;
        Rect target;
    } cases[] = {
        {{"--size", "300x200"}, {100, 120, 640, 480}},
        {{"--size", "300x200", "--maximized"}, {960, 0, 960, 540}},
        // The client asks for Static gravity: the explicit NorthWest of the request wins.
        {{"--size", "300x200", "--property32", "WM_NORMAL_HINTS", "WM_SIZE_HINTS",
          "520,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,10"},
         {33, 44, 555, 333}},
    };
    for (const auto& c : cases) {
        const auto [testClient, window] = open(c.arguments);
        ASSERT_NE(window, 0u);
        scanUntilFound(window);
        EXPECT_EQ(client().move(WindowElement{window}, c.target), AXError::success);
        // The outer frame is compared with the target, so the request must have been reduced by
        // the decorations. A target of 640x480 with decorations of 2 and 22 leaves a client of
        // 638x458.
        EXPECT_TRUE(waitUntil([&] { return desktop().outerFrame(window) == rounded(c.target); }))
            << "frame " << desktop().outerFrame(window)->x << "," << desktop().outerFrame(window)->y
            << " " << desktop().outerFrame(window)->width << "x"
            << desktop().outerFrame(window)->height;
        EXPECT_EQ(client().frame(WindowElement{window}), c.target);
        // A moved window must no longer be marked as maximised, or the window manager could put it
        // back to that size later. A missing property counts as not maximised.
        const auto states = desktop().property32(window, "_NET_WM_STATE");
        EXPECT_TRUE(!states ||
                    std::find(states->begin(), states->end(),
                              desktop().atom("_NET_WM_STATE_MAXIMIZED_VERT")) == states->end());
        // Ends this case's window, so that it does not stay beneath the next one.
        testClient->kill();
    }
}

// Window managers that publish no _NET_FRAME_EXTENTS (pekwm, Blackbox, Sawfish, ctwm): the
// decorations are measured from the frame the client sits in, so frames and moves still count
// them.
TEST_F(X11AccessibilityClientTest, WithoutPublishedFrameExtentsTheFrameIsMeasuredFromTheTree) {
    const auto [testClient, window] = open({"--size", "300x200"});
    ASSERT_NE(window, 0u);
    scanUntilFound(window);
    // Measured while the published extents are still there. This is the reference that the
    // measurement from the window tree has to reproduce after the property is gone.
    const auto decorated = desktop().outerFrame(window);
    ASSERT_TRUE(decorated);
    ASSERT_GT(decorated->height, 200) << "openbox gives the window a title bar";
    ASSERT_TRUE(desktop().run({"xprop", "-id", idText(window), "-remove", "_NET_FRAME_EXTENTS"}));
    ASSERT_TRUE(waitUntil([&] { return !desktop().property32(window, "_NET_FRAME_EXTENTS"); }));

    const WindowElement element{window};
    ASSERT_TRUE(client().frame(element));
    EXPECT_EQ(rounded(*client().frame(element)), *decorated);
    const auto scanned = client().scan({});
    ASSERT_NE(find(scanned, window), nullptr);
    EXPECT_EQ(rounded(find(scanned, window)->frame), *decorated);

    // Without the property the harness sees the client alone: the move puts it inside the
    // target by the decorations' sizes.
    const auto bare = desktop().outerFrame(window);
    ASSERT_TRUE(bare);
    // The difference between the two measurements is the decoration. If the decorated frame is
    // 302x222 at 10,10 and the bare client 300x200 at 11,31, then left is 1, top 21, across 2 and
    // down 22, and the client is expected at 101,141 with 638x458.
    const int left = bare->x - decorated->x;
    const int top = bare->y - decorated->y;
    const int across = decorated->width - bare->width;
    const int down = decorated->height - bare->height;
    const Rect target{100, 120, 640, 480};
    EXPECT_EQ(client().move(element, target), AXError::success);
    const OuterFrame inside{100 + left, 120 + top, 640 - across, 480 - down};
    EXPECT_TRUE(waitUntil([&] { return desktop().outerFrame(window) == inside; }))
        << "client " << desktop().outerFrame(window)->x << "," << desktop().outerFrame(window)->y
        << " " << desktop().outerFrame(window)->width << "x"
        << desktop().outerFrame(window)->height;
    // The client still reports the whole target, decorations included, while the harness sees the
    // smaller client area. Both views describe the same window.
    EXPECT_EQ(rounded(*client().frame(element)), rounded(target));
}

TEST_F(X11AccessibilityClientTest, MoveLandsXtermWithinOneIncrement) {
    const auto before = desktop().clientList();
    auto xterm = desktop().spawn({"xterm", "-geometry", "80x24+10+10"});
    ASSERT_TRUE(xterm);
    const auto window = desktop().waitForNewClient(before);
    ASSERT_TRUE(window);
    const auto result = scanUntilFound(*window);
    EXPECT_EQ(find(result, *window)->bundleID, "XTerm");
    EXPECT_EQ(find(result, *window)->pid, xterm->pid());
    // A size that rarely fits whole character cells, so the result shows how the remainder is
    // handled.
    const Rect target{200, 150, 703, 509};
    ASSERT_EQ(client().move(WindowElement{*window}, target), AXError::success);
    // xterm's resize increments are its character cell.
    const auto hints = desktop().property32(*window, "WM_NORMAL_HINTS");
    // Fields 9 and 10 of WM_NORMAL_HINTS are the width and height increments, so at least 11
    // values are needed before they are read.
    ASSERT_TRUE(hints && hints->size() >= 11);
    const int cellWidth = static_cast<int>((*hints)[9]);
    const int cellHeight = static_cast<int>((*hints)[10]);
    // The position must be exact and the size may fall short by less than one cell, but must not
    // exceed the target. With a cell of 6x13, a width from 698 to 703 and a height from 497 to 509
    // pass.
    EXPECT_TRUE(waitUntil([&] {
        const auto frame = desktop().outerFrame(*window);
        return frame && frame->x == 200 && frame->y == 150 && frame->width <= 703 &&
               frame->width > 703 - cellWidth && frame->height <= 509 &&
               frame->height > 509 - cellHeight;
    }));
    xterm->terminate();
}

TEST_F(X11AccessibilityClientTest, MoveRefusesAbsurdRectangles) {
    const auto [testClient, window] = open({});
    ASSERT_NE(window, 0u);
    const double nan = std::nan("");
    // NaN, an empty width, a negative height, a position far beyond X's 16-bit coordinates and an
    // infinite width. They have to be refused before conversion to integers, as converting such a
    // double to an int that cannot hold it is undefined in C++.
    const Rect bad[] = {{nan, 0, 100, 100},
                        {0, 0, 0, 100},
                        {0, 0, 100, -5},
                        {1e9, 0, 100, 100},
                        {0, 0, INFINITY, 100}};
    for (const auto& rect : bad) {
        EXPECT_EQ(client().move(WindowElement{window}, rect), AXError::illegalArgument);
    }
}

TEST_F(X11AccessibilityClientTest, FullScreenWindowLeavesFullScreen) {
    EXPECT_EQ(client().frontmostFullScreenState(), false);
    const auto [testClient, window] = open({"--fullscreen"});
    ASSERT_NE(window, 0u);
    const WindowElement element{window};
    // The scan result is a temporary that lives to the end of this statement, which is long enough
    // for the snapshot passed on from it. Activation is needed because the frontmost query below
    // looks at the active window.
    ASSERT_EQ(client().activate(*find(scanUntilFound(window), window)), AXError::success);
    EXPECT_EQ(client().fullScreenState(element), true);
    EXPECT_EQ(client().frontmostFullScreenState(), true);
    EXPECT_TRUE(find(client().scan({}), window)->fullScreen);
    // The first value of a WindowState is minimised and the second full screen, so only the second
    // changes when the window leaves full screen.
    EXPECT_EQ(client().windowStates({element}), (std::vector<WindowState>{{false, true}}));

    ASSERT_EQ(client().leaveFullScreen(element), AXError::success);
    EXPECT_EQ(client().fullScreenState(element), false);
    EXPECT_EQ(client().windowStates({element}), (std::vector<WindowState>{{false, false}}));
    EXPECT_EQ(client().frontmostFullScreenState(), false);
    // Asking again for a window that has already left is a success, so callers need not check the
    // state first.
    EXPECT_EQ(client().leaveFullScreen(element), AXError::success);
}

TEST_F(X11AccessibilityClientTest, WindowLeavingFullScreenThenMovesExactly) {
    const auto [testClient, window] = open({"--fullscreen"});
    ASSERT_NE(window, 0u);
    const WindowElement element{window};
    scanUntilFound(window);
    ASSERT_EQ(client().fullScreenState(element), true);
    // The arrangement's order: leave full screen, then set the frame.
    ASSERT_EQ(client().leaveFullScreen(element), AXError::success);
    const Rect target{250, 100, 700, 500};
    // The move follows at once, without a wait. This works only because leaveFullScreen() reports
    // success after the window manager has finished; a move sent earlier could be overridden by
    // the size restored on leaving.
    ASSERT_EQ(client().move(element, target), AXError::success);
    EXPECT_TRUE(waitUntil([&] { return desktop().outerFrame(window) == rounded(target); }));
    EXPECT_EQ(client().frame(element), target);
}

TEST_F(X11AccessibilityClientTest, ActivateMakesTheWindowActive) {
    const auto [firstClient, first] = open({"--title", "first"});
    const auto [secondClient, second] = open({"--title", "second"});
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    const auto result = scanUntil([&](const ScanResult& r) {
        return find(r, first) != nullptr && find(r, second) != nullptr;
    });
    // Going back to the first window makes sure that activation also works on a window that was
    // active before and lost it.
    for (const auto window : {first, second, first}) {
        EXPECT_EQ(client().activate(*find(result, window)), AXError::success);
        EXPECT_TRUE(waitUntil([&] { return desktop().activeWindow() == window; }));
    }
    // A minimised window is restored by activation.
    ASSERT_EQ(client().setMinimized(WindowElement{second}, true), AXError::success);
    // Uses the snapshot taken before the window was minimised. Activation has to act on the
    // window's present state and not on what the snapshot says.
    EXPECT_EQ(client().activate(*find(result, second)), AXError::success);
    EXPECT_TRUE(waitUntil([&] { return client().minimizedState(WindowElement{second}) == false; }));
}

// Sees the client messages sent to the root: any client may select SubstructureNotify there
// beside the window manager's SubstructureRedirect, and a message sent with either mask reaches
// both.
class RootMessages {
public:
    // Opens a connection of its own, as event masks are kept per client: the session's own
    // selection stays as it is, and its event queue is not drained by next(). The checked request
    // waits for the server's answer, so once ready() is true the selection is in force and a
    // message sent later is not missed.
    RootMessages(const desktop::DesktopSession& session, xcb_atom_t type)
        : connection_(xcb_connect(session.display().c_str(), nullptr)), type_(type) {
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        auto* error = xcb_request_check(
            connection_, xcb_change_window_attributes_checked(connection_, session.root(),
                                                              XCB_CW_EVENT_MASK, &mask));
        ready_ = !xcb_connection_has_error(connection_) && error == nullptr;
        std::free(error);
    }
    // xcb_connect returns an object even when connecting fails, and that one has to be released
    // too, so there is no condition here.
    ~RootMessages() { xcb_disconnect(connection_); }
    // The object owns its connection; a copy would disconnect it a second time.
    RootMessages(const RootMessages&) = delete;
    RootMessages& operator=(const RootMessages&) = delete;
    bool ready() const { return ready_; }
    // The data of the first message of the type about `window`, waited for.
    std::optional<std::array<std::uint32_t, 5>> next(xcb_window_t window) {
        std::optional<std::array<std::uint32_t, 5>> found;
        waitUntil([&] {
            // Empties the queue on each try, also past the first match, so every event is freed.
            // Further matches already queued are dropped with the rest, which means a caller
            // should fetch each message before causing the next.
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                // The top bit of the type marks events sent by a client, which these are: 161 &
                // 0x7f is 33, XCB_CLIENT_MESSAGE. Without the mask no such message would be
                // recognised. The type check must come before the other fields, as they have
                // meaning only in a client message.
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && !found &&
                    message->type == type_ && message->window == window) {
                    found.emplace();
                    std::copy_n(message->data.data32, 5, found->begin());
                }
                std::free(event);
            }
            return found.has_value();
        });
        return found;
    }

private:
    xcb_connection_t* connection_;
    xcb_atom_t type_;
    bool ready_ = false;
};

// EWMH asks for the time of the user's action: 0 (CurrentTime) makes Mutter, Marco and Muffin
// warn, and lets focus-stealing prevention hold the request back.
TEST_F(X11AccessibilityClientTest, ActivationCarriesTheServersTimeAndWorks) {
    const auto [testClient, window] = open({"--title", "timed"});
    ASSERT_NE(window, 0u);
    const auto result = scanUntilFound(window);
    // Set up before the first activation, because the server delivers only what is sent after the
    // selection.
    RootMessages messages(desktop(), desktop().atom("_NET_ACTIVE_WINDOW"));
    ASSERT_TRUE(messages.ready());
    std::uint32_t earlier = XCB_CURRENT_TIME;
    // In the first round the comparison with the earlier time holds for any value, as it starts at
    // 0. The second round checks that a time is not older than the last one, so the client cannot
    // get by with a made-up constant that shrinks.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(client().activate(*find(result, window)), AXError::success);
        const auto data = messages.next(window);
        ASSERT_TRUE(data);
        EXPECT_EQ((*data)[0], 2u) << "a pager acting for the user";
        EXPECT_NE((*data)[1], static_cast<std::uint32_t>(XCB_CURRENT_TIME));
        EXPECT_GE((*data)[1], earlier) << "the server's time goes on";
        earlier = (*data)[1];
        EXPECT_TRUE(waitUntil([&] { return desktop().activeWindow() == window; }));
    }
}

TEST_F(X11AccessibilityClientTest, WindowAtReturnsTheTopmostWindowUnderThePoint) {
    const auto [lowerClient, lower] = open({"--title", "lower"});
    const auto [upperClient, upper] = open({"--title", "upper"});
    ASSERT_NE(lower, 0u);
    ASSERT_NE(upper, 0u);
    scanUntil([&](const ScanResult& r) {
        return find(r, lower) != nullptr && find(r, upper) != nullptr;
    });
    // The lower window covers x 100 to 500 and y 100 to 400, the upper one x 300 to 700 and y 200
    // to 500. They overlap from 300,200 to 500,400, which holds the point 350,250; 150,150 lies in
    // the lower one alone and 650,450 in the upper one alone.
    ASSERT_EQ(client().move(WindowElement{lower}, {100, 100, 400, 300}), AXError::success);
    ASSERT_EQ(client().move(WindowElement{upper}, {300, 200, 400, 300}), AXError::success);
    const auto result = client().scan({});
    // The stacking is set explicitly instead of relying on the order in which the windows opened.
    ASSERT_EQ(client().activate(*find(result, upper)), AXError::success);
    ASSERT_TRUE(waitUntil([&] { return desktop().activeWindow() == upper; }));

    const struct {
        Point point;
        std::optional<xcb_window_t> expected;
    } cases[] = {
        {{150, 150}, lower},          // only the lower one
        {{350, 250}, upper},          // both: the upper one
        {{650, 450}, upper},          // only the upper one
        {{1500, 900}, std::nullopt},  // neither
        {{-5, -5}, std::nullopt},
    };
    const auto check = [&](const char* when) {
        for (const auto& c : cases) {
            const auto found = client().windowAt(c.point);
            EXPECT_EQ(found ? std::optional(found->window) : std::nullopt, c.expected)
                << when << " at " << c.point.x << "," << c.point.y;
        }
    };
    check("upper on top");
    ASSERT_EQ(client().activate(*find(result, lower)), AXError::success);
    // Raising happens after activate() returns, so the test waits until the shared point changes
    // hands from the upper to the lower window.
    ASSERT_TRUE(waitUntil([&] { return client().windowAt({350, 250}) == WindowElement{lower}; }));
    // A minimised window is not under any point.
    ASSERT_EQ(client().setMinimized(WindowElement{lower}, true), AXError::success);
    // With the lower window minimised, the shared point belongs to the upper one again, and the
    // point that was the lower one's alone belongs to none.
    EXPECT_EQ(client().windowAt({350, 250}), WindowElement{upper});
    EXPECT_EQ(client().windowAt({150, 150}), std::nullopt);
}

// Property values written by other programs: every one yields a clean value, never a crash.
TEST_F(X11AccessibilityClientTest, BadPropertyValuesGiveCleanValues) {
    const std::string megabyte(1 << 20, 'x');
    // In the first title 41 and 42 are "A" and "B", while ff, fe and c0 are not valid UTF-8 and
    // become U+FFFD one by one. In the Latin-1 title e9 becomes the two bytes C3 A9. The expected
    // text is split around "B" because a hex escape would otherwise swallow that letter as another
    // digit.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string title;  // expected title; "*" accepts any valid text
        bool found;         // reported at all
    } cases[] = {
        {"non-UTF-8 title",
         {"--title-hex", "41ff fe42c0"},
         "A\xEF\xBF\xBD\xEF\xBF\xBD"
         "B"
         "\xEF\xBF\xBD",
         true},
        {"megabyte title", {"--title-length", "1048576"}, std::string(maximumTextBytes, 'x'), true},
        {"Latin-1 legacy title",
         {"--title-hex", "436166e9", "--legacy-title"},
         "Caf\xC3\xA9",
         true},
        {"absurd size hints",
         {"--property32", "WM_NORMAL_HINTS", "WM_SIZE_HINTS",
          "496,0,0,-400,-300,-100,-2147483648,2147483647,70000,0,-1,0,0,0,0,-9,-9,99"},
         "*",
         true},
        {"truncated size hints",
         {"--property32", "WM_NORMAL_HINTS", "WM_SIZE_HINTS", "16,0,0"},
         "*",
         true},
        {"PID of the wrong format", {"--property8", "_NET_WM_PID", "CARDINAL", "01"}, "*", true},
        {"absurd PID", {"--property32", "_NET_WM_PID", "CARDINAL", "-7"}, "*", true},
        {"WM_CLASS of numbers", {"--property32", "WM_CLASS", "STRING", "1,2,3"}, "*", true},
        {"window type as text", {"--property8", "_NET_WM_WINDOW_TYPE", "ATOM", "ffff"}, "*", true},
        {"unknown window type",
         {"--property32", "_NET_WM_WINDOW_TYPE", "ATOM", "999999"},
         "*",
         false},
        {"transient for garbage",
         {"--property32", "WM_TRANSIENT_FOR", "WINDOW", "305419896"},
         "*",
         false},
        {"title of the wrong type",
         {"--property32", "_NET_WM_NAME", "UTF8_STRING", "1,2"},
         "*",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A well-formed window of the same process is read in the same scans.
        auto arguments = c.arguments;
        // The extra window is well-formed and has the same owner, so it proves that one bad
        // property does not spoil the reading of the process.
        arguments.insert(arguments.end(), {"--", "--title", "reference"});
        const auto [testClient, window] = open(arguments);
        ASSERT_NE(window, 0u);
        const auto reference = testClient->nextManagedWindow(desktop());
        ASSERT_TRUE(reference);
        ScanResult result;
        // The reference must appear in every case, the odd window only where it is expected. Where
        // it is not, its absence is judged on a scan that did report its neighbour.
        const bool seen = waitUntil([&] {
            result = client().scan({});
            return find(result, *reference) != nullptr &&
                   (!c.found || find(result, window) != nullptr);
        });
        ASSERT_TRUE(seen);
        const bool found = find(result, window) != nullptr;
        EXPECT_EQ(found, c.found);
        if (found) {
            const auto* snapshot = find(result, window);
            // Cleaning an already clean text must change nothing, which shows that the title is
            // valid UTF-8 even where the case accepts any wording.
            EXPECT_EQ(sanitizedUtf8(snapshot->title), snapshot->title);
            EXPECT_LE(snapshot->title.size(), maximumTextBytes);
            if (c.title != "*") {
                EXPECT_EQ(snapshot->title, c.title);
            }
            // The absurd hints ask for a minimum width of -100, and garbage must end up in a range
            // that can be planned with: not below 0 and not above 40000.
            EXPECT_GE(snapshot->minimumSize.width, 0);
            EXPECT_LE(snapshot->minimumSize.width, 40000);
            EXPECT_GT(snapshot->frame.width, 40);
        }
        // A read answered after its deadline counts as none; on a busy machine (a megabyte title
        // in every scan) one read may come late, so the frame has to come within the wait.
        EXPECT_TRUE(waitUntil([&] { return client().frame(WindowElement{window}).has_value(); }));
        // Both windows have to be gone before the next case opens its own, so that its scans do
        // not meet leftovers.
        testClient->kill();
        ASSERT_TRUE(desktop().waitForClientGone(window));
        ASSERT_TRUE(desktop().waitForClientGone(*reference));
    }
}

TEST_F(X11AccessibilityClientTest, WindowsVanishingDuringScansNeverBreakThem) {
    const auto [testClient, first] = open({"--count", "40"});
    ASSERT_NE(first, 0u);
    std::vector<xcb_window_t> windows{first};
    for (int i = 1; i < 40; ++i) {
        windows.push_back(testClient->nextManagedWindow(desktop()).value_or(0));
    }
    auto known = scanUntil([&](const ScanResult& r) { return r.windows.size() >= 40; }).windows;
    // An id that never was a window.
    WindowSnapshot phantom = known.front();
    // The rest of the snapshot is copied from a real window, so the phantom belongs to a living
    // process and only its id is wrong.
    phantom.element = WindowElement{0x7ffff0};
    known.push_back(phantom);

    // Set before the thread starts; set by the thread itself, the loop below could see false and
    // stop before anything was destroyed.
    std::atomic<bool> destroying = true;
    std::thread destroyer([&] {
        // Destroys the windows with even indexes, 20 of the 40, and leaves the odd ones as the
        // control group.
        for (std::size_t i = 0; i < windows.size(); i += 2) {
            testClient->command("destroy " + idText(windows[i]));
        }
        destroying = false;
    });
    int scans = 0;
    // Scans for as long as windows are vanishing, and at least three times should the thread
    // finish early. What a scan finds meanwhile depends on timing, so only the access flag is
    // checked here.
    while (destroying || scans < 3) {
        const auto result = client().scan(known);
        EXPECT_TRUE(result.authorized);
        ++scans;
    }
    destroyer.join();
    for (std::size_t i = 0; i < windows.size(); i += 2) {
        ASSERT_TRUE(desktop().waitForClientGone(windows[i]));
    }
    // This scan runs after the destroyed windows have left the client list, so the outcome is
    // fixed: even indexes are invalid and not found, odd ones found and not invalid.
    const auto result = client().scan(known);
    EXPECT_TRUE(listsInvalid(result, 0x7ffff0));
    for (std::size_t i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(listsInvalid(result, windows[i]), i % 2 == 0) << i;
        EXPECT_EQ(find(result, windows[i]) != nullptr, i % 2 == 1) << i;
    }
}

TEST_F(X11AccessibilityClientTest, StalledServerMakesRepliesLateNotHung) {
    const auto [testClient, window] = open({"--count", "3"});
    ASSERT_NE(window, 0u);
    const auto known = scanUntilFound(window).windows;
    // Another client grabs the server: nothing of ours is answered until it lets go.
    auto* other = xcb_connect(desktop().display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    // A round trip before the grab proves that this second connection works.
    free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    xcb_grab_server(other);
    // The grab has no reply and sits in the buffer. The server handles a connection's requests in
    // order, so the answer to this later query shows that the grab is in force before the clock
    // starts.
    free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));

    const auto start = std::chrono::steady_clock::now();
    // Three calls in a row are timed together, and no check stands between the grab and its
    // release that could leave the test with the server still held.
    const auto stalled = client().scan(known);
    const auto frame = client().frame(WindowElement{window});
    const auto fullScreen = client().frontmostFullScreenState();
    const auto spent = std::chrono::steady_clock::now() - start;
    xcb_ungrab_server(other);
    // The release is buffered too and has to be sent before anything else on this server can go
    // on.
    xcb_flush(other);
    xcb_disconnect(other);

    EXPECT_LT(spent, std::chrono::seconds(5));
    // Not a lost permission: the server is only slow.
    EXPECT_TRUE(stalled.authorized);
    // Windows that gave no answer in time count as unread, so their process is failed, and none of
    // them is invalid. Calling them invalid would make callers forget windows that still exist.
    EXPECT_TRUE(stalled.failedPIDs.contains(testClient->pid()));
    EXPECT_TRUE(stalled.invalidElements.empty());
    EXPECT_FALSE(stalled.successfulPIDs.contains(testClient->pid()));
    EXPECT_EQ(frame, std::nullopt);
    EXPECT_EQ(fullScreen, std::nullopt);
    // Once the server answers again, so do we: the late replies were discarded.
    const auto recovered = client().scan(known);
    EXPECT_NE(find(recovered, window), nullptr);
    EXPECT_TRUE(recovered.successfulPIDs.contains(testClient->pid()));
}

TEST_F(X11AccessibilityClientTest, SnapshotsOfAnEarlierProcessWithTheSamePidComeBackInvalid) {
    const auto [testClient, window] = open({"--title", "current"});
    ASSERT_NE(window, 0u);
    auto known = scanUntilFound(window).windows;
    // The same PID with another launch date: the window of an earlier process.
    WindowSnapshot earlier = *std::find_if(
        known.begin(), known.end(), [&](const auto& s) { return s.element.window == window; });
    // The id names no window, while the PID belongs to the running client. A launch date 3600
    // seconds earlier marks it as a different process that had the same number.
    earlier.element = WindowElement{0x7fff01};
    earlier.launchDate = Instant{earlier.launchDate->secondsSince2001 - 3600};
    known.push_back(earlier);
    const auto result = client().scan(known);
    EXPECT_TRUE(listsInvalid(result, 0x7fff01));
    // The comparison is made snapshot by snapshot: the current window, with the same PID and the
    // right date, is still reported and its process still counts as read.
    EXPECT_NE(find(result, window), nullptr);
    EXPECT_TRUE(result.successfulPIDs.contains(testClient->pid()));
}

TEST_F(X11AccessibilityClientTest, WorkerAndMainThreadShareTheClient) {
    const auto [testClient, window] = open({"--count", "10"});
    ASSERT_NE(window, 0u);
    const auto known = scanUntilFound(window).windows;
    // Both threads count into this, so it is atomic; it is compared after the join, when the
    // worker can no longer change it.
    std::atomic<int> failures = 0;
    std::thread worker([&] {
        for (int i = 0; i < 30; ++i) {
            if (find(client().scan(known), window) == nullptr) {
                ++failures;
            }
        }
    });
    for (int i = 0; i < 60; ++i) {
        // Reads single frames while the worker scans over the same connection. A reply handed to
        // the wrong thread would show up as a missing frame or a missing window. The result of
        // windowAt() is not looked at; the call adds traffic.
        if (!client().frame(WindowElement{window})) {
            ++failures;
        }
        client().windowAt({150, 150});
    }
    worker.join();
    EXPECT_EQ(failures, 0);
}

TEST_F(X11AccessibilityClientTest, LostConnectionRevokesAccessWithoutCrashing) {
    const auto [testClient, window] = open({});
    ASSERT_NE(window, 0u);
    const auto known = scanUntilFound(window).windows;
    // A client of its own, so that breaking its connection leaves the fixture's client working.
    X11AccessibilityClient doomed;
    ASSERT_TRUE(doomed.isTrusted());
    // As when the X server goes away: the socket is closed under the connection.
    shutdown(xcb_get_file_descriptor(doomed.connection().raw()), SHUT_RDWR);
    EXPECT_FALSE(doomed.isTrusted());
    const auto result = doomed.scan(known);
    EXPECT_FALSE(result.authorized);
    // A lost connection says nothing about the windows, so the known ones count as unread through
    // their process. Actions answer apiDisabled, unlike the invalidUIElement of a window that is
    // gone.
    EXPECT_TRUE(result.failedPIDs.contains(testClient->pid()));
    EXPECT_EQ(doomed.move(WindowElement{window}, {0, 0, 300, 300}), AXError::apiDisabled);
    EXPECT_EQ(doomed.activate(known.front()), AXError::apiDisabled);
    EXPECT_EQ(doomed.setMinimized(WindowElement{window}, true), AXError::apiDisabled);
    EXPECT_EQ(doomed.minimizedState(WindowElement{window}), std::nullopt);
    EXPECT_EQ(doomed.frontmostFullScreenState(), std::nullopt);
}

// Uses no fixture, as it needs no desktop: the display name leads nowhere, so the client must cope
// with a connection that never existed.
TEST(X11AccessibilityClientWithoutDisplayTest, ReportsApiDisabledAndNoWindows) {
    X11AccessibilityClient client("/nonexistent/display:0");
    EXPECT_FALSE(client.isTrusted());
    WindowSnapshot known;
    known.pid = 4242;
    known.element = WindowElement{0x400001};
    const auto result = client.scan({known});
    EXPECT_FALSE(result.authorized);
    EXPECT_TRUE(result.windows.empty());
    // With nothing to ask, the failed processes are exactly those of the known windows passed in,
    // here just 4242.
    EXPECT_EQ(result.failedPIDs, std::set<std::int32_t>{4242});
    EXPECT_TRUE(result.successfulPIDs.empty());
    EXPECT_EQ(client.move(known.element, {0, 0, 100, 100}), AXError::apiDisabled);
    EXPECT_EQ(client.activate(known), AXError::apiDisabled);
    EXPECT_EQ(client.setMinimized(known.element, true), AXError::apiDisabled);
    EXPECT_EQ(client.frame(known.element), std::nullopt);
    EXPECT_EQ(client.frontmostFullScreenState(), std::nullopt);
    EXPECT_EQ(client.windowAt({1, 1}), std::nullopt);
    EXPECT_FALSE(client.isMovable(known.element));
}

}  // namespace
}  // namespace vormelo::x11
