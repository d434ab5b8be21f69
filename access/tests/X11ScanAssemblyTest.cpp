/*
 * Runs assembleScan on hand-made input and checks the result, with no X server. A call gets the
 * applications with their window lists, the snapshots of known windows, the facts read per window,
 * and whether access is allowed. A snapshot counts for an application only if process id and
 * launch date agree, and then fills gaps in the facts. Windows end up taken, left out or invalid,
 * while a process lands in the successful or the failed set, or in neither if it is gone.
 */
#include "access/x11/X11ScanAssembly.h"

#include <gtest/gtest.h>

namespace vormelo::x11 {
namespace {

constexpr std::int32_t pid = 4242;
const Instant launched{700000000};
// Used for an older process with the same id: the launch date is what tells the two apart.
const Instant earlier{600000000};

// Facts that pass the checks for a new window unchanged, so a test alters just what it is about.
WindowFacts goodFacts(xcb_window_t window) {
    WindowFacts facts;
    facts.window = window;
    facts.minimized = false;
    facts.fullScreen = false;
    facts.frame = Rect{10, 20, 300, 200};
    facts.title = "read title";
    facts.minimumSize = Size{100, 80};
    return facts;
}

ScanApplication application(std::vector<xcb_window_t> windows) {
    ScanApplication app;
    app.pid = pid;
    app.appName = "Notes";
    app.bundleID = "org.example.Notes";
    app.launchDate = launched;
    // Without this the empty window list of some tests would count as a failed read, not as an
    // application without windows.
    app.windowListRead = true;
    for (const auto w : windows) {
        app.windows.push_back(WindowElement{w});
    }
    return app;
}

// The values differ from those of goodFacts (title, frame, minimum size, full screen), so a result
// shows whether it came from the reading or from the snapshot.
WindowSnapshot knownSnapshot(xcb_window_t window, std::optional<Instant> launchDate = launched) {
    WindowSnapshot snapshot;
    snapshot.element = WindowElement{window};
    snapshot.pid = pid;
    snapshot.launchDate = launchDate;
    snapshot.title = "old title";
    snapshot.frame = Rect{1, 2, 500, 400};
    snapshot.minimumSize = Size{50, 50};
    snapshot.fullScreen = true;
    snapshot.canResize = true;
    return snapshot;
}

std::map<WindowElement, WindowFacts> factsOf(std::vector<WindowFacts> list) {
    std::map<WindowElement, WindowFacts> facts;
    for (auto& f : list) {
        facts[WindowElement{f.window}] = f;
    }
    return facts;
}

bool has(const std::vector<WindowElement>& list, xcb_window_t window) {
    return std::find(list.begin(), list.end(), WindowElement{window}) != list.end();
}

TEST(X11ScanAssemblyTest, NewStandardWindowTakesTheApplicationsData) {
    auto facts = goodFacts(1);
    facts.minimized = true;
    // A new window has no earlier value to fall back on, so this is taken as read even though the
    // window is minimised. For a known window the earlier value wins.
    facts.resizable = false;
    const auto result = assembleScan({application({1})}, {}, factsOf({facts}), true);
    ASSERT_EQ(result.windows.size(), 1u);
    const auto& s = result.windows[0];
    EXPECT_EQ(s.element, WindowElement{1});
    EXPECT_EQ(s.pid, pid);
    EXPECT_EQ(s.appName, "Notes");
    EXPECT_EQ(s.bundleID, "org.example.Notes");
    EXPECT_EQ(s.launchDate, launched);
    EXPECT_EQ(s.title, "read title");
    EXPECT_EQ(s.frame, (Rect{10, 20, 300, 200}));
    EXPECT_EQ(s.minimumSize, (Size{100, 80}));
    EXPECT_TRUE(s.minimized);
    EXPECT_FALSE(s.canResize);
    EXPECT_EQ(result.successfulPIDs, std::set<std::int32_t>{pid});
    EXPECT_TRUE(result.failedPIDs.empty());
    EXPECT_TRUE(result.authorized);
}

// One window under the window step's rules: what it yields and what it does to the process.
TEST(X11ScanAssemblyTest, WindowStepRules) {
    // A new window has to be standard, more than 40 wide and 30 high, and able to minimise unless
    // it is minimised already. A known one skips these checks. A late title marks the process as
    // failed but costs only a new window its place; an unreadable minimised state leaves even a
    // known one out.
    enum class Outcome { taken, left, leftAndFailed, takenAndFailed, invalid };
    const struct {
        const char* name;
        bool known;
        void (*change)(WindowFacts&);
        Outcome outcome;
    } cases[] = {
        {"gone", false, [](WindowFacts& f) { f.invalid = true; }, Outcome::invalid},
        {"known and gone", true, [](WindowFacts& f) { f.invalid = true; }, Outcome::invalid},
        {"new, title late", false, [](WindowFacts& f) { f.late = f.titleLate = true; },
         Outcome::leftAndFailed},
        {"known, title late", true,
         [](WindowFacts& f) {
             f.late = f.titleLate = true;
             f.title.reset();
         },
         Outcome::takenAndFailed},
        {"minimised unreadable", false, [](WindowFacts& f) { f.minimized.reset(); },
         Outcome::leftAndFailed},
        {"known, minimised unreadable", true, [](WindowFacts& f) { f.minimized.reset(); },
         Outcome::leftAndFailed},
        {"new, 40 wide", false, [](WindowFacts& f) { f.frame->width = 40; },
         Outcome::leftAndFailed},
        {"new, 30 high", false, [](WindowFacts& f) { f.frame->height = 30; },
         Outcome::leftAndFailed},
        {"new, no frame", false, [](WindowFacts& f) { f.frame.reset(); }, Outcome::leftAndFailed},
        {"known, 40 wide", true, [](WindowFacts& f) { f.frame->width = 40; }, Outcome::taken},
        {"new dialog", false, [](WindowFacts& f) { f.standard = false; }, Outcome::left},
        {"new, cannot minimise", false, [](WindowFacts& f) { f.minimizable = false; },
         Outcome::left},
        // Blackbox allows a minimised window only to close: it is still one to give back.
        {"new, minimised, allows no minimise", false,
         [](WindowFacts& f) {
             f.minimized = true;
             f.minimizable = false;
         },
         Outcome::taken},
        {"known dialog", true, [](WindowFacts& f) { f.standard = false; }, Outcome::taken},
        {"new, 41 by 31", false,
         [](WindowFacts& f) {
             f.frame->width = 41;
             f.frame->height = 31;
         },
         Outcome::taken},
    };
    for (const auto& c : cases) {
        auto facts = goodFacts(7);
        c.change(facts);
        std::vector<WindowSnapshot> known;
        if (c.known) {
            known.push_back(knownSnapshot(7));
        }
        const auto result = assembleScan({application({7})}, known, factsOf({facts}), true);
        const bool taken = result.windows.size() == 1;
        const bool failed = result.failedPIDs.contains(pid);
        const bool invalid = has(result.invalidElements, 7);
        switch (c.outcome) {
            case Outcome::taken:
                EXPECT_TRUE(taken && !failed && !invalid) << c.name;
                break;
            case Outcome::takenAndFailed:
                EXPECT_TRUE(taken && failed && !invalid) << c.name;
                break;
            case Outcome::left:
                EXPECT_TRUE(!taken && !failed && !invalid) << c.name;
                break;
            case Outcome::leftAndFailed:
                EXPECT_TRUE(!taken && failed && !invalid) << c.name;
                break;
            case Outcome::invalid:
                EXPECT_TRUE(!taken && invalid) << c.name;
                break;
        }
        // The process is in exactly one of the two sets, also when its window turned out invalid.
        EXPECT_EQ(result.successfulPIDs.contains(pid), !failed) << c.name;
    }
}

TEST(X11ScanAssemblyTest, KnownWindowsFallBackToTheirPreviousValues) {
    auto facts = goodFacts(7);
    facts.late = facts.titleLate = true;
    facts.title.reset();
    facts.minimumSize.reset();
    facts.fullScreen.reset();
    // 12 is not above the 40 that a new window needs, and the whole previous frame comes back,
    // position included.
    facts.frame->width = 12;
    facts.minimized = true;
    facts.resizable = false;  // as some windows report while minimised
    const auto result =
        assembleScan({application({7})}, {knownSnapshot(7)}, factsOf({facts}), true);
    ASSERT_EQ(result.windows.size(), 1u);
    const auto& s = result.windows[0];
    EXPECT_EQ(s.title, "old title");
    EXPECT_EQ(s.minimumSize, (Size{50, 50}));
    EXPECT_TRUE(s.fullScreen);
    EXPECT_EQ(s.frame, (Rect{1, 2, 500, 400}));
    // Minimised now and resizable before, so the earlier true wins over the false just read.
    EXPECT_TRUE(s.canResize);
}

TEST(X11ScanAssemblyTest, ReusedProcessIdentifierInvalidatesTheOldWindows) {
    // Window 5 belonged to an earlier process with the same identifier; window 6 is this one's.
    const auto result =
        assembleScan({application({6})},
                     {knownSnapshot(5, earlier), knownSnapshot(6), knownSnapshot(8, std::nullopt)},
                     factsOf({goodFacts(5), goodFacts(6), goodFacts(8)}), true);
    // The facts for 5 and 8 are good, so only the launch date can make them invalid: 5 carries an
    // earlier one and 8 none.
    EXPECT_TRUE(has(result.invalidElements, 5));
    EXPECT_TRUE(has(result.invalidElements, 8));  // absent against present counts as different
    ASSERT_EQ(result.windows.size(), 1u);
    EXPECT_EQ(result.windows[0].element, WindowElement{6});
}

// Windows 9 and 10 match by process id and launch date but are not in the application's list.
// Their facts decide: 9 is reported invalid, 10 is taken and comes after the listed window.
TEST(X11ScanAssemblyTest, MatchingWindowsLeftOutOfTheListAreReadAgain) {
    auto gone = goodFacts(9);
    gone.invalid = true;
    const auto result = assembleScan({application({1})}, {knownSnapshot(9), knownSnapshot(10)},
                                     factsOf({goodFacts(1), gone, goodFacts(10)}), true);
    EXPECT_TRUE(has(result.invalidElements, 9));
    ASSERT_EQ(result.windows.size(), 2u);
    EXPECT_EQ(result.windows[0].element, WindowElement{1});
    EXPECT_EQ(result.windows[1].element, WindowElement{10});
}

TEST(X11ScanAssemblyTest, GoneApplicationInvalidatesItsWindowsAndIsInNeitherSet) {
    auto app = application({});
    app.gone = true;
    // The snapshots carry a launch date and the application no longer has one. They become invalid
    // even so, and the good facts do not save them.
    app.launchDate.reset();
    const auto result = assembleScan({app}, {knownSnapshot(3), knownSnapshot(4)},
                                     factsOf({goodFacts(3), goodFacts(4)}), true);
    EXPECT_TRUE(has(result.invalidElements, 3));
    EXPECT_TRUE(has(result.invalidElements, 4));
    EXPECT_TRUE(result.windows.empty());
    EXPECT_FALSE(result.failedPIDs.contains(pid));
    EXPECT_FALSE(result.successfulPIDs.contains(pid));
}

TEST(X11ScanAssemblyTest, UnreadWindowListFailsTheProcessButRereadsKnownWindows) {
    auto app = application({});
    // An unread list is not an empty one: window 3 is still taken from its facts, while the failed
    // set tells that the list could not be read.
    app.windowListRead = false;
    const auto result = assembleScan({app}, {knownSnapshot(3)}, factsOf({goodFacts(3)}), true);
    EXPECT_TRUE(result.failedPIDs.contains(pid));
    EXPECT_FALSE(result.successfulPIDs.contains(pid));
    ASSERT_EQ(result.windows.size(), 1u);
}

TEST(X11ScanAssemblyTest, PseudoApplicationsMatchSnapshotsWithoutLaunchDate) {
    auto app = application({});
    app.pid = -3;
    // For a pseudo application an absent launch date matches an absent one, so window 3 is tied to
    // it and judged by its facts.
    app.pseudo = true;
    app.launchDate.reset();
    auto snapshot = knownSnapshot(3, std::nullopt);
    snapshot.pid = -3;
    auto gone = goodFacts(3);
    gone.invalid = true;
    const auto result = assembleScan({app}, {snapshot}, factsOf({gone}), true);
    EXPECT_TRUE(has(result.invalidElements, 3));

    // An ordinary application without a launch date does not claim such snapshots.
    auto plain = application({});
    plain.launchDate.reset();
    const auto neither =
        assembleScan({plain}, {knownSnapshot(3, std::nullopt)}, factsOf({gone}), true);
    // The facts call window 3 invalid, so an empty set shows that the snapshot was not tied to
    // this application.
    EXPECT_TRUE(neither.invalidElements.empty());
    EXPECT_TRUE(neither.windows.empty());
}

TEST(X11ScanAssemblyTest, LostPermissionEmptiesTheSuccessfulProcesses) {
    const auto result = assembleScan({application({1})}, {}, factsOf({goodFacts(1)}), false);
    EXPECT_FALSE(result.authorized);
    // The window stays in the result; the process merely loses its place among the successful
    // ones, and authorized tells why.
    EXPECT_TRUE(result.successfulPIDs.empty());
    EXPECT_EQ(result.windows.size(), 1u);
}

}  // namespace
}  // namespace vormelo::x11
