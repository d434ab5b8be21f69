/*
 * Pins down how the fake window system scans, records writes and answers queries, so that code
 * tested against it can rely on those rules. The fixture registers one application; a test adds
 * windows to it, injects errors or changes state, and then reads the ScanResult. Many tests scan
 * twice: the snapshot from a first scan, or one built by hand, goes back in as a known window,
 * because known windows follow other rules than new ones. A result sorts processes into successful
 * and failed and lists the elements found invalid, and the tests check these lists as closely as
 * the windows.
 */
#include "access/fake/FakeWindowSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace vormelo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

constexpr std::int32_t editorPID = 100;

// Builds by hand a snapshot that a scan would not hand out, such as one of a dialog or of a
// background application's window. Without a launch date the snapshot cannot be tied to a process,
// so a test that needs a match has to pass the application's own date.
WindowSnapshot snapshotOf(WindowElement element, std::int32_t pid,
                          std::optional<Instant> launchDate = std::nullopt) {
    WindowSnapshot s;
    s.element = element;
    s.pid = pid;
    s.launchDate = launchDate;
    return s;
}

// Keeps the order of the input, so ElementsAre on the result also checks the order of the scan.
std::vector<std::uint32_t> ids(const std::vector<WindowSnapshot>& windows) {
    std::vector<std::uint32_t> result;
    for (const WindowSnapshot& w : windows) {
        result.push_back(w.element.window);
    }
    return result;
}

std::vector<std::uint32_t> ids(const std::vector<WindowElement>& elements) {
    std::vector<std::uint32_t> result;
    for (const WindowElement& e : elements) {
        result.push_back(e.window);
    }
    return result;
}

class FakeWindowSystemTest : public ::testing::Test {
protected:
    // The launch date is part of the setup because a scan compares it with the date in a known
    // snapshot: 1000 here against 2000 later means another process under the same PID.
    FakeWindowSystemTest() {
        fake.addApplication({.pid = editorPID,
                             .name = "Editor",
                             .bundleID = "org.example.Editor",
                             .launchDate = Instant{1000}});
    }

    // A scan that knows nothing, then the snapshot of `element` from it.
    WindowSnapshot firstSnapshot(WindowElement element) {
        // The range is a member of the returned result, which keeps the whole result alive until
        // the loop ends.
        for (const WindowSnapshot& w : fake.scan({}).windows) {
            if (w.element == element) {
                return w;
            }
        }
        // ASSERT macros need a function returning void, so the failure is only recorded here and
        // the test goes on with an empty snapshot.
        ADD_FAILURE() << "window " << element.window << " not found";
        return {};
    }

    // googletest builds a new fixture for each test, so windows, injected errors and recorded
    // writes do not carry over.
    FakeWindowSystem fake;
};

TEST_F(FakeWindowSystemTest, ScanReportsTheApplicationDataAndTheWindowValues) {
    const WindowElement w = fake.addWindow({.pid = editorPID,
                                            .title = "notes.txt",
                                            .document = "/tmp/notes.txt",
                                            .frame = {10, 20, 300, 200},
                                            .minimumSize = {100, 80},
                                            .fullScreen = true});
    fake.addWindow({.pid = 200});  // an application set up with the defaults

    const ScanResult result = fake.scan({});

    // An assertion rather than an expectation, since the lines below index both entries.
    ASSERT_EQ(result.windows.size(), 2u);
    // The first entry is the window added first; the second belongs to PID 200.
    const WindowSnapshot& s = result.windows[0];
    EXPECT_EQ(s.element, w);
    EXPECT_EQ(s.pid, editorPID);
    EXPECT_EQ(s.appName, "Editor");
    EXPECT_EQ(s.bundleID, "org.example.Editor");
    EXPECT_EQ(s.launchDate, Instant{1000});
    EXPECT_EQ(s.title, "notes.txt");
    EXPECT_EQ(s.document, "/tmp/notes.txt");
    EXPECT_EQ(s.frame, (Rect{10, 20, 300, 200}));
    EXPECT_EQ(s.minimumSize, (Size{100, 80}));
    EXPECT_TRUE(s.fullScreen);
    EXPECT_FALSE(s.minimized);
    EXPECT_TRUE(s.canResize);
    // Process 200 was never registered, so its name is the default and its bundle identifier is
    // made from the PID.
    EXPECT_EQ(result.windows[1].appName, "Application");
    EXPECT_EQ(result.windows[1].bundleID, "pid.200");
    EXPECT_THAT(result.successfulPIDs, UnorderedElementsAre(editorPID, 200));
    EXPECT_THAT(result.failedPIDs, IsEmpty());
    EXPECT_TRUE(result.authorized);
}

// What the window step does with a window it sees for the first time.
TEST_F(FakeWindowSystemTest, NewWindowRules) {
    // One new window, at most one failing read, and the three places where the outcome shows.
    struct Case {
        const char* name;
        FakeWindow window;
        // The attribute whose read fails and the error it gives; empty when every read succeeds.
        std::optional<std::pair<FakeAttribute, AXError>> failure;
        // Whether the window is among the reported ones.
        bool taken;
        // Whether the process counts as failed. This is independent of `taken`: a late full-screen
        // flag gives a window and a failed process together.
        bool processFailed;
        // Whether the element is reported as invalid, which does not make its process a failed
        // one.
        bool invalid;
    };
    // A frame has to be wider than 40 and higher than 30: 40 x 300 and 300 x 30 are refused, 41 x
    // 31 passes. Refusing a dialog or a window that cannot be minimised is a decision, so the
    // process stays successful; an unusable frame or a late title is a gap in the reading, so the
    // process fails. The late subrole case holds a dialog on purpose: the unread subrole counts as
    // none, and the window is taken although a readable one would have been refused.
    const Case cases[] = {
        {"ordinary", {.pid = editorPID}, {}, true, false, false},
        {"no subrole", {.pid = editorPID, .subrole = ""}, {}, true, false, false},
        {"dialog", {.pid = editorPID, .subrole = "AXDialog"}, {}, false, false, false},
        {"minimise not settable",
         {.pid = editorPID, .minimizeSettable = false},
         {},
         false,
         false,
         false},
        {"40 wide", {.pid = editorPID, .frame = {0, 0, 40, 300}}, {}, false, true, false},
        {"30 high", {.pid = editorPID, .frame = {0, 0, 300, 30}}, {}, false, true, false},
        {"41 x 31", {.pid = editorPID, .frame = {0, 0, 41, 31}}, {}, true, false, false},
        {"infinite", {.pid = editorPID, .frame = {0, 0, INFINITY, 300}}, {}, false, true, false},
        {"late title",
         {.pid = editorPID},
         std::pair{FakeAttribute::title, AXError::cannotComplete},
         false,
         true,
         false},
        {"late document",
         {.pid = editorPID},
         std::pair{FakeAttribute::document, AXError::cannotComplete},
         false,
         true,
         false},
        {"late full-screen flag",
         {.pid = editorPID},
         std::pair{FakeAttribute::fullScreen, AXError::cannotComplete},
         true,
         true,
         false},
        {"unreadable minimised flag",
         {.pid = editorPID},
         std::pair{FakeAttribute::minimized, AXError::noValue},
         false,
         true,
         false},
        {"late subrole counts as none",
         {.pid = editorPID, .subrole = "AXDialog"},
         std::pair{FakeAttribute::subrole, AXError::cannotComplete},
         true,
         true,
         false},
        {"vanished between two requests",
         {.pid = editorPID},
         std::pair{FakeAttribute::size, AXError::invalidUIElement},
         false,
         false,
         true},
    };
    for (const Case& c : cases) {
        // A system of its own for each case, so that the counts below can be compared with 0 or 1.
        FakeWindowSystem system;
        system.addApplication({.pid = editorPID});
        const WindowElement w = system.addWindow(c.window);
        // The error is attached to an element, so the window has to exist first.
        if (c.failure) {
            system.failAttribute(w, c.failure->first, c.failure->second);
        }
        const ScanResult result = system.scan({});
        EXPECT_EQ(result.windows.size(), c.taken ? 1u : 0u) << c.name;
        EXPECT_EQ(result.failedPIDs.contains(editorPID), c.processFailed) << c.name;
        // The process is expected in exactly one of the two sets, also when its window is invalid.
        EXPECT_EQ(result.successfulPIDs.contains(editorPID), !c.processFailed) << c.name;
        EXPECT_EQ(result.invalidElements.size(), c.invalid ? 1u : 0u) << c.name;
    }
}

TEST_F(FakeWindowSystemTest, KnownWindowFallsBackToItsPreviousSnapshot) {
    const WindowElement w = fake.addWindow({.pid = editorPID,
                                            .title = "first",
                                            .subrole = "AXDialog",
                                            .frame = {0, 0, 500, 400},
                                            .minimumSize = {50, 40}});
    // A dialog is never new, but a known one is read again.
    ASSERT_THAT(fake.scan({}).windows, IsEmpty());
    // Written by hand because the scan above does not return the dialog. The date equals the
    // fixture's, without which the snapshot would not match the process.
    WindowSnapshot previous = snapshotOf(w, editorPID, Instant{1000});
    previous.title = "first";
    previous.frame = {0, 0, 500, 400};
    previous.minimumSize = {50, 40};

    // The width of 40 is just at the limit, so the new frame is unusable. The new title differs
    // from the old one to show which of them is reported.
    fake.updateWindow(w, [](FakeWindow& win) {
        win.frame = {5, 5, 40, 300};
        win.title = "second";
    });
    fake.failAttribute(w, FakeAttribute::title, AXError::cannotComplete);
    fake.failAttribute(w, FakeAttribute::minimumSize, AXError::cannotComplete);

    const ScanResult result = fake.scan({previous});

    ASSERT_EQ(result.windows.size(), 1u);
    // Each value falls back by itself: the frame because it is too small, the title and minimum
    // size because their reads fail.
    EXPECT_EQ(result.windows[0].frame, (Rect{0, 0, 500, 400}));
    EXPECT_EQ(result.windows[0].title, "first");
    EXPECT_EQ(result.windows[0].minimumSize, (Size{50, 40}));
    // Old values fill the gaps for the window, but the process still counts as not fully read.
    EXPECT_THAT(result.failedPIDs, ElementsAre(editorPID));
    EXPECT_THAT(result.successfulPIDs, IsEmpty());
}

TEST_F(FakeWindowSystemTest, ReusedProcessIDMakesTheOldWindowsInvalid) {
    const WindowElement old = fake.addWindow({.pid = editorPID});
    // Taken before the PID is reused, so it carries the launch date 1000.
    const WindowSnapshot previous = firstSnapshot(old);

    fake.reuseProcessID(editorPID, Instant{2000});
    // Added after the reuse, so it belongs to the process launched at 2000 and is judged as a new
    // window.
    const WindowElement fresh = fake.addWindow({.pid = editorPID});
    const ScanResult result = fake.scan({previous});

    EXPECT_THAT(ids(result.invalidElements), ElementsAre(old.window));
    EXPECT_THAT(ids(result.windows), ElementsAre(fresh.window));
    EXPECT_EQ(result.windows[0].launchDate, Instant{2000});
}

TEST_F(FakeWindowSystemTest, WithoutLaunchDatesOnBothSidesASnapshotIsNeitherMatchedNorInvalid) {
    // Takes away the application's date; the snapshot below has none either, so nothing shows
    // whether both mean the same process.
    fake.updateApplication(editorPID, [](FakeApplication& a) { a.launchDate.reset(); });
    const WindowElement w = fake.addWindow({.pid = editorPID, .subrole = "AXDialog"});
    const WindowSnapshot known = snapshotOf(w, editorPID);

    const ScanResult result = fake.scan({known});

    // Unmatched, so it is tested as a new window, and a dialog is not taken.
    EXPECT_THAT(result.windows, IsEmpty());
    // Unknown dates are no proof that the process changed, so the window is not declared gone.
    EXPECT_THAT(result.invalidElements, IsEmpty());
}

TEST_F(FakeWindowSystemTest, ApplicationThatHasGoneYieldsItsKnownWindowsAsInvalid) {
    const WindowElement w = fake.addWindow({.pid = editorPID});
    const WindowSnapshot previous = firstSnapshot(w);
    // An invalid element as the answer to the window list means that the application itself has
    // gone, unlike a late answer.
    fake.updateApplication(
        editorPID, [](FakeApplication& a) { a.windowListError = AXError::invalidUIElement; });

    const ScanResult result = fake.scan({previous});

    EXPECT_THAT(result.windows, IsEmpty());
    EXPECT_THAT(ids(result.invalidElements), ElementsAre(w.window));
    // The PID is in neither set: there is no process left that could be read or fail.
    EXPECT_THAT(result.failedPIDs, IsEmpty());
    EXPECT_THAT(result.successfulPIDs, IsEmpty());
}

TEST_F(FakeWindowSystemTest, UnresponsiveApplicationIsFailedAndKeepsNoNewWindows) {
    const WindowElement w = fake.addWindow({.pid = editorPID});
    const WindowSnapshot previous = firstSnapshot(w);
    // A second window that no snapshot knows. It could only be found through the window list,
    // which the unresponsive application does not deliver.
    fake.addWindow({.pid = editorPID});
    fake.updateApplication(editorPID, [](FakeApplication& a) { a.unresponsive = true; });

    const ScanResult result = fake.scan({previous});

    // The known window is re-read through its element, but its minimised flag is late.
    EXPECT_THAT(result.windows, IsEmpty());
    EXPECT_THAT(result.failedPIDs, ElementsAre(editorPID));
    // Writes meet the same late answer as reads.
    EXPECT_EQ(fake.setMinimized(w, true), AXError::cannotComplete);
}

TEST_F(FakeWindowSystemTest, KnownWindowLeftOutOfTheListIsReadThroughItsElement) {
    const WindowElement w = fake.addWindow({.pid = editorPID});
    const WindowSnapshot previous = firstSnapshot(w);
    fake.updateWindow(w, [](FakeWindow& win) { win.listed = false; });

    EXPECT_THAT(ids(fake.scan({previous}).windows), ElementsAre(w.window));
    // The same window without its snapshot stays unseen, which shows that the first scan reached
    // it through the known element and not through the list.
    EXPECT_THAT(fake.scan({}).windows, IsEmpty());
}

TEST_F(FakeWindowSystemTest, MinimisedWindowKeepsCanResizeFromItsPreviousSnapshot) {
    const WindowElement w = fake.addWindow({.pid = editorPID, .sizeFixedWhileMinimized = true});
    // Has to be taken while the window is still open, when it reads as resizable.
    const WindowSnapshot previous = firstSnapshot(w);
    ASSERT_TRUE(previous.canResize);
    ASSERT_EQ(fake.setMinimized(w, true), AXError::success);

    const ScanResult result = fake.scan({previous});
    ASSERT_EQ(result.windows.size(), 1u);
    EXPECT_TRUE(result.windows[0].minimized);
    EXPECT_TRUE(result.windows[0].canResize);
    // This query gets no snapshot to fall back on, so it reports the fixed size the window has
    // while minimised.
    EXPECT_FALSE(fake.isMovable(w));
}

TEST_F(FakeWindowSystemTest, ScanSkipsOwnTerminatedAndBackgroundApplicationsUnlessKnown) {
    fake.addWindow({.pid = 300});
    fake.setOwnPID(300);
    fake.addApplication({.pid = 400, .regular = false});
    const WindowElement background = fake.addWindow({.pid = 400});
    fake.addApplication({.pid = 500, .terminated = true});
    fake.addWindow({.pid = 500});

    // The fixture's own application has no window, so an empty list means that PIDs 300, 400 and
    // 500 were all passed over.
    EXPECT_THAT(fake.scan({}).windows, IsEmpty());
    const WindowSnapshot known = snapshotOf(background, 400, Instant{7e8});
    // One known window is enough to bring its process into the scan although it is not a regular
    // application.
    EXPECT_THAT(ids(fake.scan({known}).windows), ElementsAre(background.window));
}

TEST_F(FakeWindowSystemTest, WithoutPermissionEveryKnownProcessFails) {
    fake.addWindow({.pid = editorPID});
    fake.setTrusted(false);

    // PID 7 belongs to no application of the fake. The failed processes are collected from the
    // snapshots alone, so it is reported too.
    const ScanResult result = fake.scan({snapshotOf({}, editorPID), snapshotOf({}, 7)});

    EXPECT_THAT(result.windows, IsEmpty());
    EXPECT_THAT(result.failedPIDs, UnorderedElementsAre(editorPID, 7));
    EXPECT_FALSE(result.authorized);
}

TEST_F(FakeWindowSystemTest, PermissionLostDuringTheScanLeavesNoSuccessfulProcess) {
    fake.addWindow({.pid = editorPID});
    fake.loseTrustDuringNextScan();

    const ScanResult result = fake.scan({});

    // What was read before the loss is still returned, but no process counts as complete, so a
    // window absent from the result must not be taken for closed.
    EXPECT_EQ(result.windows.size(), 1u);
    EXPECT_THAT(result.successfulPIDs, IsEmpty());
    EXPECT_FALSE(result.authorized);
    // The loss outlasts the scan that triggered it.
    EXPECT_FALSE(fake.isTrusted());
}

TEST_F(FakeWindowSystemTest, WritesAreRecordedInOrderAndAppliedUnlessRefused) {
    const WindowElement a = fake.addWindow({.pid = editorPID, .minimumSize = {400, 300}});
    const WindowElement b = fake.addWindow({.pid = editorPID, .fullScreen = true});
    // The refusal names b, so the same operation on a still succeeds.
    fake.refuse(FakeOperation::minimize, AXError::failure, b);

    EXPECT_EQ(fake.setMinimized(a, true), AXError::success);
    EXPECT_EQ(fake.setMinimized(b, true), AXError::failure);
    EXPECT_EQ(fake.move(a, {1, 2, 100, 100}), AXError::success);
    EXPECT_EQ(fake.leaveFullScreen(b), AXError::success);
    EXPECT_EQ(fake.activate(snapshotOf(b, editorPID)), AXError::success);
    EXPECT_EQ(fake.setMinimized(a, false), AXError::success);
    fake.removeWindow(b);
    // The removed window makes the call fail, and the failed call is still recorded as the last
    // write.
    EXPECT_EQ(fake.activate(snapshotOf(b, editorPID)), AXError::invalidUIElement);

    // A move is recorded with the rectangle asked for, 100 x 100, not with the clamped one.
    // Restoring is an operation of its own, though it goes through setMinimized too.
    EXPECT_THAT(
        fake.writes(),
        ElementsAre(FakeWrite{FakeOperation::minimize, a, {}, AXError::success},
                    FakeWrite{FakeOperation::minimize, b, {}, AXError::failure},
                    FakeWrite{FakeOperation::move, a, Rect{1, 2, 100, 100}, AXError::success},
                    FakeWrite{FakeOperation::leaveFullScreen, b, {}, AXError::success},
                    FakeWrite{FakeOperation::activate, b, {}, AXError::success},
                    FakeWrite{FakeOperation::restore, a, {}, AXError::success},
                    FakeWrite{FakeOperation::activate, b, {}, AXError::invalidUIElement}));
    // The minimum size clamps the move, as a window manager would.
    EXPECT_EQ(fake.frame(a), (Rect{1, 2, 400, 300}));
    EXPECT_EQ(fake.minimizedState(a), false);
    // A removed window has no state, which is different from not being minimised.
    EXPECT_EQ(fake.minimizedState(b), std::nullopt);
}

TEST_F(FakeWindowSystemTest, FrontmostFullScreenFollowsTheActiveWindow) {
    const WindowElement plain = fake.addWindow({.pid = editorPID});
    const WindowElement full = fake.addWindow({.pid = editorPID, .fullScreen = true});

    EXPECT_EQ(fake.frontmostFullScreenState(), false);  // nothing active
    fake.setActiveWindow(full);
    EXPECT_EQ(fake.frontmostFullScreenState(), true);
    fake.failAttribute(full, FakeAttribute::fullScreen, AXError::cannotComplete);
    // An unreadable flag gives no answer instead of false.
    EXPECT_EQ(fake.frontmostFullScreenState(), std::nullopt);
    fake.setActiveWindow(plain);
    EXPECT_EQ(fake.frontmostFullScreenState(), false);
    // The empty optional is itself the fixed answer: unknown, although the active window would
    // give false.
    fake.setFrontmostFullScreenAnswer(std::optional<bool>{});
    EXPECT_EQ(fake.frontmostFullScreenState(), std::nullopt);
}

TEST_F(FakeWindowSystemTest, WindowAtFindsTheTopmostVisibleWindow) {
    const WindowElement lower = fake.addWindow({.pid = editorPID, .frame = {0, 0, 500, 500}});
    // Overlaps the lower window from 100 to 500 on both axes, so (150, 150) lies in both, and the
    // one added later is on top.
    const WindowElement upper = fake.addWindow({.pid = editorPID, .frame = {100, 100, 500, 500}});

    EXPECT_EQ(fake.windowAt({150, 150}), upper);
    EXPECT_EQ(fake.windowAt({50, 50}), lower);
    fake.setActiveWindow(lower);  // raises it
    EXPECT_EQ(fake.windowAt({150, 150}), lower);
    fake.setMinimized(lower, true);
    // The lower window is still first in the stacking order, but it is skipped while minimised.
    EXPECT_EQ(fake.windowAt({150, 150}), upper);
    EXPECT_EQ(fake.windowAt({900, 900}), std::nullopt);
}

TEST_F(FakeWindowSystemTest, ScansOnAWorkerThreadSeeEditsMadeMeanwhile) {
    for (int i = 0; i < 20; ++i) {
        fake.addWindow({.pid = editorPID});
    }
    // Scans run here while the main thread adds and minimises windows, so the fake has to guard
    // its state. How many windows a scan sees depends on timing, so only the authorisation is
    // checked.
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) {
            const ScanResult result = fake.scan({});
            EXPECT_TRUE(result.authorized);
        }
    });
    for (int i = 0; i < 50; ++i) {
        fake.addWindow({.pid = editorPID});
        fake.setMinimized(WindowElement{0x0040'0001}, i % 2 == 0);
    }
    // Joined before counting; otherwise some of the 50 scans could still be outstanding.
    worker.join();
    EXPECT_EQ(fake.scanCount(), 50);
    // 20 windows from before the thread started and 50 added beside it make 70.
    EXPECT_EQ(fake.scan({}).windows.size(), 70u);
}

}  // namespace
}  // namespace vormelo
