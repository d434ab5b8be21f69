/*
 * Checks what the manager makes of the windows a scan finds: which it tracks, which project and
 * identity each gets, and what it tells the user. A test typically seeds settings and fake
 * windows, starts a manager, changes the fake or emits an event, and asks for a rescan. It then
 * calls settle() before reading the outcome through managed(), idOf() or the manager itself. The
 * order matters: windows added before the start count as found, while those announced by an event
 * after it count as new, and only new ones are expected to join the active project by themselves.
 */
#include <gtest/gtest.h>

#include "manager/tests/ManagerFixture.h"

namespace vormelo::testing {
namespace {

using ScanTest = ManagerTest;

TEST_F(ScanTest, IdentitiesProjectsAndMarksSurviveRescans) {
    auto state = PersistentState();
    // The rule has to be in the written settings before the manager starts, because the
    // expectations are about windows its first scan finds. Terminal gets no rule here, so the two
    // windows show both outcomes.
    state.appRules.insert_or_assign("org.example.Editor", state.projects[1].id);
    writeSettings(state);
    const auto editor = fake.addWindow({.pid = editorPID, .title = "notes.txt"});
    const auto untitled = fake.addWindow({.pid = terminalPID, .title = ""});
    auto& m = startManager();
    ASSERT_EQ(m.windows().size(), 2u);
    // A copy, not a reference: the comparison after the rescan needs the list as it was, and a
    // reference might follow the manager's own list and compare it with itself.
    const auto first = m.windows();
    EXPECT_EQ(managed(editor)->projectID, state.projects[1].id) << "rules apply to found windows";
    EXPECT_FALSE(managed(untitled)->projectID) << "found windows are not auto-assigned";
    EXPECT_EQ(managed(untitled)->title, "Untitled window");
    EXPECT_EQ(managed(editor)->screenID, "1");

    m.refreshWindows();
    settle();
    // Comparing the whole lists covers the order of the windows as well as their contents, so a
    // rescan may neither renumber nor reorder them.
    EXPECT_EQ(m.windows(), first);
}

// A window manager that does not minimise some windows (or any: evilwm, matchbox) leaves them
// out of the board; the user is told why, once.
TEST_F(ScanTest, WindowsTheWindowManagerCannotMinimiseAreLeftOutAndNamedOnce) {
    fake.addWindow({.pid = editorPID, .title = "notes.txt", .minimizeSettable = false});
    fake.addWindow({.pid = terminalPID, .title = "shell", .minimizeSettable = false});
    // Terminal has one window that is refused and one that is kept. Leaving out works per window,
    // while the message names the program even though it still has a tracked window.
    const auto kept = fake.addWindow({.pid = terminalPID, .title = "kept"});
    auto& m = startManager();
    ASSERT_EQ(m.windows().size(), 1u);
    EXPECT_NE(managed(kept), nullptr);
    ASSERT_TRUE(m.message());
    EXPECT_EQ(*m.message(),
              "The window manager cannot minimise windows of Editor, Terminal, so Vormelo cannot "
              "hide them and leaves them out.");

    // The message is cleared first, so one seen after the rescan could only come from that rescan.
    m.clearMessage();
    m.refreshWindows();
    settle();
    EXPECT_FALSE(m.message()) << "said once";
}

// The window manager shows its refusals one batch after the other: the message names every
// program left out so far each time another joins them, and stays quiet while none does.
TEST_F(ScanTest, TheProgramsLeftOutAreNamedAgainWheneverAnotherJoinsThem) {
    const auto notes = fake.addWindow({.pid = editorPID, .title = "notes.txt"});
    fake.addWindow({.pid = terminalPID, .title = "shell", .minimizeSettable = false});
    auto& m = startManager();
    ASSERT_TRUE(m.message());
    EXPECT_EQ(*m.message(),
              "The window manager cannot minimise windows of Terminal, so Vormelo cannot hide "
              "them and leaves them out.");

    m.clearMessage();
    // The editor's window was accepted by the first scan and now fails with an error instead of
    // reporting false. Both forms must count as a window that cannot be minimised, and a window
    // already tracked must be dropped.
    fake.failAttribute(notes, FakeAttribute::minimizedSettable, AXError::attributeUnsupported);
    m.refreshWindows();
    settle();
    ASSERT_TRUE(m.message()) << "a program joined those left out";
    // Terminal was left out first, yet Editor stands before it: the names do not follow the order
    // in which the programs were found out.
    EXPECT_EQ(*m.message(),
              "The window manager cannot minimise windows of Editor, Terminal, so Vormelo cannot "
              "hide them and leaves them out.");
    EXPECT_TRUE(m.windows().empty());

    m.clearMessage();
    m.refreshWindows();
    settle();
    EXPECT_FALSE(m.message()) << "the same programs are not named again";
}

// i3 and spectrwm show only when asked that they will not minimise: the program is named once,
// instead of a failure per window and switch, and the next scan leaves its windows out.
TEST_F(ScanTest, AMinimiseRefusedAsUnsupportedNamesTheProgramAndLeavesItsWindowsOut) {
    // No project switch is called in this test, so the minimise that gets refused must come from
    // starting the manager with Terminal's rule in place.
    writeRules(/*terminalOnly=*/true);
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    const auto notes = fake.addWindow({.pid = editorPID, .title = "notes.txt"});
    // What window access learns from the refusal: the windows cannot be minimised.
    fake.refuse(FakeOperation::minimize, AXError::attributeUnsupported, shell);
    // The attribute starts failing only once a minimise has been tried. Were it to fail from the
    // start, the first scan would leave the window out and the refusal would never be met.
    fake.setScanHook([&] {
        if (!writesOf(FakeOperation::minimize).empty())
            fake.failAttribute(shell, FakeAttribute::minimizedSettable,
                               AXError::attributeUnsupported);
    });
    auto& m = startManager();
    settle();
    ASSERT_TRUE(m.message());
    EXPECT_EQ(*m.message(),
              "The window manager cannot minimise windows of Terminal, so Vormelo cannot hide "
              "them and leaves them out.");
    EXPECT_EQ(managed(shell), nullptr);
    EXPECT_NE(managed(notes), nullptr);
}

TEST_F(ScanTest, NewWindowsFollowRulesAndAutomaticAssignment) {
    const auto state = writeRules(/*terminalOnly=*/true);
    auto& m = startManager();

    // The window is in the fake before the event announces it, so the scan that follows the event
    // can find it. Both windows are announced before the one settle().
    const auto created = fake.addWindow({.pid = editorPID, .title = "new"});
    emit events.windowCreated(created, editorPID);
    const auto ruled = fake.addWindow({.pid = terminalPID, .title = "shell"});
    emit events.windowCreated(ruled, terminalPID);
    settle();
    EXPECT_EQ(managed(created)->projectID, m.state().activeProjectID) << "auto-assigned";
    EXPECT_EQ(managed(ruled)->projectID, state.projects[2].id) << "the rule wins";

    // With no project active there is nothing to assign a new window to, so the next one must stay
    // without a project even though it is announced like the others.
    m.switchProject(std::nullopt, false);
    settle();
    const auto whileUnassigned = fake.addWindow({.pid = editorPID, .title = "later"});
    emit events.windowCreated(whileUnassigned, editorPID);
    settle();
    EXPECT_FALSE(managed(whileUnassigned)->projectID);
}

TEST_F(ScanTest, ACreatedWindowOfAnEndedProcessIsNoLongerNew) {
    auto& m = startManager();
    const auto window = fake.addWindow({.pid = terminalPID, .title = "shell"});
    emit events.windowCreated(window, terminalPID);
    // Only the event is emitted; the fake keeps the process and its window. The later scan
    // therefore still finds the window, but the end of the process must have cancelled its
    // standing as new.
    emit events.applicationTerminated(terminalPID);  // before any scan has seen the window
    settle();
    ASSERT_NE(managed(window), nullptr);
    EXPECT_FALSE(managed(window)->projectID);
    // Shows that the window was not left unassigned merely because no project was active.
    EXPECT_TRUE(m.state().activeProjectID.has_value());
}

TEST_F(ScanTest, WindowsOfALaunchedApplicationAreNew) {
    auto& m = startManager();
    fake.addApplication({.pid = 300, .name = "Viewer", .bundleID = "org.example.Viewer"});
    const auto window = fake.addWindow({.pid = 300, .title = "image.png"});
    // No windowCreated is emitted for this window: the launch of its process alone must make it
    // count as new.
    emit events.applicationLaunched(300);
    settle();
    EXPECT_EQ(managed(window)->projectID, m.state().activeProjectID);
}

TEST_F(ScanTest, ARestartRecognisesSavedWindows) {
    auto state = PersistentState();
    const auto savedID = Identifier::random();
    const auto launch = fake.application(editorPID)->launchDate;
    // The record carries the process identifier and launch date of the running editor, so it
    // describes a window of the same process. Its last three values are the project, the note that
    // the manager minimised the window, and the original frame.
    state.windows = {{savedID, "org.example.Editor", "notes.txt", "", editorPID, launch,
                      state.projects[2].id, true, Rect{5, 40, 700, 500}}};
    writeSettings(state);
    const auto editor = fake.addWindow({.pid = editorPID, .title = "notes.txt", .minimized = true});
    auto& m = startManager();
    ASSERT_EQ(idOf(editor), savedID);
    EXPECT_EQ(managed(editor)->projectID, state.projects[2].id);
    EXPECT_TRUE(managed(editor)->isMinimizedByManager);
    // The manager must take up its ownership of the minimisation again after a restart. The live
    // window is still minimised and its record says the manager did it.
    EXPECT_TRUE(m.ownedMinimizations().count(savedID));
    EXPECT_EQ(m.originalFrames().at(savedID), (Rect{5, 40, 700, 500}));
}

TEST_F(ScanTest, LookAlikesOfTwoProjectsOrRestartedWindowsAreNotMatched) {
    auto state = PersistentState();
    const auto launch = fake.application(editorPID)->launchDate;
    const auto savedID = Identifier::random();
    const auto otherTwinID = Identifier::random();
    const auto otherID = Identifier::random();
    // The two twin records agree in program, title, process and launch and differ in project, so
    // choosing either would be a guess. The third has the running terminal's process identifier
    // but another launch date, which makes it a record of an earlier process.
    state.windows = {
        {savedID, "org.example.Editor", "twin", "", editorPID, launch, state.projects[2].id, true,
         std::nullopt},
        {otherTwinID, "org.example.Editor", "twin", "", editorPID, launch, state.projects[1].id,
         false, std::nullopt},
        {otherID, "org.example.Terminal", "shell", "", terminalPID, Instant{1}, std::nullopt, true,
         std::nullopt},
    };
    writeSettings(state);
    const auto a = fake.addWindow({.pid = editorPID, .title = "twin"});
    const auto b = fake.addWindow({.pid = editorPID, .title = "twin"});
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    startManager();
    // Each live twin is checked against both records, so a match in either order would be noticed.
    for (const auto twin : {a, b}) {
        EXPECT_NE(idOf(twin), savedID);
        EXPECT_NE(idOf(twin), otherTwinID);
        EXPECT_FALSE(managed(twin)->projectID) << "nothing tells which twin was in which project";
    }
    EXPECT_NE(idOf(a), idOf(b));
    EXPECT_NE(idOf(shell), otherID) << "another launch of the process";
    const auto& unresolved = manager->unresolvedSavedWindows();
    EXPECT_TRUE(std::none_of(unresolved.begin(), unresolved.end(), [&](const SavedWindow& s) {
        return s.id == otherID;
    })) << "a reused process identifier drops the old process's records";
}

// Three live windows of one process with one title, and two saved records of theirs, both of
// one project: the first is shown, the second was hidden by us.
class LookAlikeScanTest : public ScanTest {
protected:
    // Without a mark, the first live window takes the first record and the second takes the
    // second. With the mark, the second window bears the first record's identifier and takes that
    // one, which leaves the second record for the first window.
    void expectTheRecordsTakenInOrder(bool markOnTheSecond) {
        auto state = PersistentState();
        const auto launch = fake.application(editorPID)->launchDate;
        const auto project = state.projects[2].id;
        const SavedWindow first{Identifier::random(),
                                "org.example.Editor",
                                "twin",
                                "",
                                editorPID,
                                launch,
                                project,
                                false,
                                Rect{5, 40, 700, 500}};
        const SavedWindow second{Identifier::random(),
                                 "org.example.Editor",
                                 "twin",
                                 "",
                                 editorPID,
                                 launch,
                                 project,
                                 true,
                                 Rect{60, 80, 500, 400}};
        state.windows = {first, second};
        writeSettings(state);
        // Unlike the frames in both records, so the last expectation can tell that the third
        // window's original frame was read from the window itself.
        const Rect thirdFrame{90, 90, 300, 300};
        const auto a = fake.addWindow({.pid = editorPID, .title = "twin", .minimized = true});
        const auto b = fake.addWindow(
            {.pid = editorPID,
             .title = "twin",
             .minimized = true,
             .hiddenMark = markOnTheSecond ? std::optional(first.id) : std::nullopt});
        const auto c = fake.addWindow({.pid = editorPID, .title = "twin", .frame = thirdFrame});
        auto& m = startManager();

        const auto& aRecord = markOnTheSecond ? second : first;
        const auto& bRecord = markOnTheSecond ? first : second;
        ASSERT_EQ(idOf(a), aRecord.id);
        ASSERT_EQ(idOf(b), bRecord.id);
        for (const auto& [window, record] : {std::pair{a, aRecord}, std::pair{b, bRecord}}) {
            EXPECT_EQ(managed(window)->projectID, project);
            EXPECT_EQ(m.originalFrames().at(record.id), record.originalFrame);
        }
        // Being minimised is not enough to be the manager's doing. Without the mark, the first
        // window is minimised but its record says false, so it is not claimed. With the mark, the
        // second window takes that same record, and the mark outweighs its false.
        EXPECT_EQ(managed(a)->isMinimizedByManager, aRecord.minimizedByManager);
        EXPECT_TRUE(managed(b)->isMinimizedByManager) << "its record or its mark says so";
        EXPECT_NE(idOf(c), first.id);
        EXPECT_NE(idOf(c), second.id);
        EXPECT_FALSE(managed(c)->projectID) << "no record is left for the third";
        EXPECT_EQ(m.originalFrames().at(idOf(c)), thirdFrame);
    }
};

TEST_F(LookAlikeScanTest, LookAlikesOfOneProjectTakeItsRecordsInOrder) {
    expectTheRecordsTakenInOrder(false);
}

TEST_F(LookAlikeScanTest, AHiddenMarkWinsOverTheOrderOfLookAlikes) {
    expectTheRecordsTakenInOrder(true);
}

TEST_F(ScanTest, AnApplicationThatDoesNotAnswerKeepsItsWindows) {
    const auto state = writeRules(/*terminalOnly=*/true);
    const auto terminal = fake.addWindow({.pid = terminalPID, .title = "shell"});
    const auto editor = fake.addWindow({.pid = editorPID, .title = "notes"});
    auto& m = startManager();
    // Switching to project 1 hides the terminal window, which its rule puts in project 2. The test
    // needs a window hidden by the manager before its program stops answering.
    m.switchProject(state.projects[1].id, false);
    settle();
    ASSERT_TRUE(managed(terminal)->isMinimizedByManager);
    m.clearMessage();

    fake.updateApplication(terminalPID, [](FakeApplication& a) { a.unresponsive = true; });
    m.refreshWindows();
    settle();
    ASSERT_NE(managed(terminal), nullptr);
    EXPECT_TRUE(managed(terminal)->isMinimizedByManager);
    // The terminal window was added first but is now expected last, because it is carried over
    // from before and not found by this scan.
    EXPECT_EQ(m.windows().back().id, idOf(terminal)) << "kept windows come after scanned ones";
    EXPECT_EQ(m.message(),
              "An application is not responding to window access. Its assignments and "
              "hidden-window recovery have been kept. Try Refresh when it responds.");
    EXPECT_NE(managed(editor), nullptr);
}

TEST_F(ScanTest, RepeatedIdenticalScansStillActOnWhatChangedInBetween) {
    const auto state = writeRules(/*terminalOnly=*/true);
    const auto terminal = fake.addWindow({.pid = terminalPID, .title = "shell"});
    fake.addWindow({.pid = editorPID, .title = "notes"});
    auto& m = startManager();
    m.switchProject(state.projects[1].id, false);
    settle();
    fake.updateApplication(terminalPID, [](FakeApplication& a) { a.unresponsive = true; });
    // The same scan again and again: the desktop is at rest.
    for (int round = 0; round < 4; ++round) {
        m.refreshWindows();
        settle();
    }
    ASSERT_TRUE(m.message().has_value());
    // Dismissing the message changes the manager but not what a scan returns. Skipping a scan
    // merely because it equals the last one would leave the user without the message.
    m.clearMessage();
    m.refreshWindows();
    settle();
    EXPECT_TRUE(m.message().has_value()) << "the same scan after a dismissal tells it again";
    ASSERT_NE(managed(terminal), nullptr);
    EXPECT_TRUE(managed(terminal)->isMinimizedByManager);

    // A window that answers again is reconciled at once, whatever the scans before.
    fake.updateApplication(terminalPID, [](FakeApplication& a) { a.unresponsive = false; });
    // The new title reveals whether the scan was acted on: an entry merely carried over would
    // still be saved as "shell".
    fake.updateWindow(terminal, [](FakeWindow& w) { w.title = "shell 2"; });
    m.refreshWindows();
    settle();
    const auto& saved = m.state().windows;
    const auto found = std::find_if(saved.begin(), saved.end(),
                                    [&](const SavedWindow& w) { return w.id == idOf(terminal); });
    ASSERT_NE(found, saved.end());
    EXPECT_EQ(found->title, "shell 2");
}

TEST_F(ScanTest, ClosedWindowsAndEndedProcessesLeaveNoTrace) {
    const auto editor = fake.addWindow({.pid = editorPID, .title = "notes"});
    const auto terminal = fake.addWindow({.pid = terminalPID, .title = "shell"});
    auto& m = startManager();
    // One window closes while its process lives on, the other goes with its process. No event is
    // emitted for either, so the rescan alone has to notice both.
    fake.removeWindow(editor);
    fake.terminateApplication(terminalPID);
    gone.insert(terminalPID);
    m.refreshWindows();
    settle();
    EXPECT_TRUE(m.windows().empty());
    EXPECT_TRUE(m.unresolvedSavedWindows().empty());
    EXPECT_TRUE(m.state().windows.empty());
    EXPECT_FALSE(m.windowID(terminal));
}

TEST_F(ScanTest, WindowsGoToTheDisplayHoldingMostOfThem) {
    displays.list = {{1, "Left", {0, 0, 960, 1080}, {0, 0, 960, 1080}},
                     {2, "Right", {960, 0, 960, 1080}, {960, 0, 960, 1080}}};
    // Spans x 900 to 1300 across the border at 960: 60 units lie on the left display and 340 on
    // the right, so the right one wins.
    const auto mostlyRight = fake.addWindow({.pid = editorPID, .frame = {900, 0, 400, 300}});
    // Spans x 860 to 1060, which puts exactly 100 units on each display.
    const auto even = fake.addWindow({.pid = editorPID, .title = "b", .frame = {860, 0, 200, 300}});
    startManager();
    EXPECT_EQ(managed(mostlyRight)->screenID, "2");
    EXPECT_EQ(managed(even)->screenID, "1") << "a tie goes to the display listed first";
}

TEST_F(ScanTest, WithoutPermissionNothingIsScanned) {
    fake.setTrusted(false);
    // The manager is made without being started, so its lack of permission can be read before
    // start() runs.
    auto& m = make();
    EXPECT_FALSE(m.isTrusted());
    m.start();
    settle();
    EXPECT_EQ(fake.scanCount(), 0);
    fake.setTrusted(true);
    int changes = 0;
    m.onArrangementChanged = [&] { ++changes; };
    m.refreshWindows();
    settle();
    EXPECT_TRUE(m.isTrusted());
    // The number of notifications is left open, since one refresh may report several changes; the
    // number of scans is exact.
    EXPECT_GE(changes, 1);
    EXPECT_EQ(fake.scanCount(), 1);
}

TEST_F(ScanTest, AnApplicationsIconIsReadFromAFewOfItsTrackedWindows) {
    const ArgbImage blue{1, 1, {0xff0000ff}};
    fake.addWindow({.pid = editorPID, .title = "no icon"});
    fake.addWindow({.pid = editorPID, .title = "icon", .icon = blue});
    // Five windows without an icon, more than the three reads expected below, so the limit shows.
    for (int i = 0; i < 5; ++i)
        fake.addWindow({.pid = terminalPID, .title = "shell"});
    auto& m = startManager();

    const auto editor = m.applicationWindowIcon("org.example.Editor", 16);
    EXPECT_TRUE(editor.windowTracked);
    EXPECT_EQ(editor.icon, blue) << "a window without an icon is passed over";

    // Taken after the editor's lookup, so the differences below count only the reads made for the
    // later ones.
    const int reads = fake.iconReadCount();
    const auto terminal = m.applicationWindowIcon("org.example.Terminal", 16);
    EXPECT_TRUE(terminal.windowTracked);
    EXPECT_FALSE(terminal.icon);
    EXPECT_EQ(fake.iconReadCount() - reads, 3) << "a few windows decide it";

    // Both this and Terminal yield no icon; windowTracked is what tells a program without windows
    // from one whose windows have none. The read count must not move either.
    const auto unknown = m.applicationWindowIcon("org.example.Unknown", 16);
    EXPECT_FALSE(unknown.windowTracked) << "no window yet: worth asking again";
    EXPECT_FALSE(unknown.icon);
    EXPECT_EQ(fake.iconReadCount() - reads, 3);
}

}  // namespace
}  // namespace vormelo::testing
