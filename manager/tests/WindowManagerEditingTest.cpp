/*
 * Checks how edits to projects, rules and windows change the manager's state, its window records
 * and the fake desktop. Tests that need rules or open windows write the settings and add the
 * windows first, then start the manager, so the first scan already sees both. After an edit,
 * settle() lets the queued work run before the fake windows are inspected. Calls whose result
 * shows at once, such as adding or renaming a project, are checked without it.
 */
#include <gtest/gtest.h>

#include "manager/tests/ManagerFixture.h"

namespace vormelo::testing {
namespace {

using EditingTest = ManagerTest;

TEST_F(EditingTest, AddProjectTrimsAndEnforcesTheLimits) {
    auto& m = make();
    const auto id = m.addProject("  Work  ", "briefcase");
    ASSERT_TRUE(id);
    EXPECT_EQ(m.state().projects.back().name, "Work");
    EXPECT_EQ(m.state().projects.back().symbol, "briefcase");
    EXPECT_EQ(m.state().projects.back().layout, WindowLayout::mainAndStack);
    EXPECT_NE(m.state().activeProjectID, id) << "the active project does not change";

    // Each emoji takes four bytes in UTF-8, so this name is 256 bytes long but 64 characters.
    // Accepting it shows that the limit counts characters, not bytes.
    std::string emoji64;
    for (int i = 0; i < 64; ++i)
        emoji64 += "\U0001F600";
    EXPECT_TRUE(m.addProject(emoji64, "star"));

    const std::string addMessage =
        "Use a project name with 1\u201364 characters. Up to 12 projects are supported.";
    // One name is a single character over the limit. The other has four characters but is empty
    // once trimmed, so the length has to be checked after trimming.
    for (const std::string& bad : {std::string(65, 'x'), std::string("  \n ")}) {
        // Clearing the message first makes sure the text checked below comes from this attempt and
        // not from the one before.
        m.clearMessage();
        EXPECT_FALSE(m.addProject(bad, "star")) << bad;
        EXPECT_EQ(m.message(), addMessage);
    }
    // Three default projects, "Work" and the emoji name make five, so seven more are added here.
    // They all share one name, which shows that duplicates are allowed. The assertion also ends
    // the test if an add fails, where the loop would otherwise never finish.
    while (m.state().projects.size() < 12)
        ASSERT_TRUE(m.addProject("More", "star"));
    m.clearMessage();
    EXPECT_FALSE(m.addProject("Thirteenth", "star"));
    EXPECT_EQ(m.message(), addMessage);
    // A second store reads the file without a settle() or shutdown() before it, so the additions
    // must already be on disk when addProject returns.
    EXPECT_EQ(StateStore(settingsPath).load().value().projects.size(), 12u) << "saved";
}

TEST_F(EditingTest, RenameProject) {
    auto& m = make();
    m.renameProject(m.state().projects[0].id, " Home ");
    EXPECT_EQ(m.state().projects[0].name, "Home");
    EXPECT_FALSE(m.message());
    // The name is valid here and only the identifier is unknown, yet the message is the same as
    // for a bad name.
    m.renameProject(Identifier::random(), "Valid");
    EXPECT_EQ(m.message(), "Use a project name with 1\u201364 characters.");
    m.clearMessage();
    m.renameProject(m.state().projects[0].id, "");
    EXPECT_EQ(m.message(), "Use a project name with 1\u201364 characters.");
    EXPECT_EQ(m.state().projects[0].name, "Home");
}

TEST_F(EditingTest, DeleteProjectRepairsReferencesAndRules) {
    auto state = PersistentState();
    const auto development = state.projects[1].id, design = state.projects[2].id;
    state.appRules.insert_or_assign("org.example.Terminal", design);
    state.appRules.insert_or_assign("org.example.Editor", development);
    writeSettings(state);
    auto& m = startManager();
    // Leaving Development for no project at all makes it the previous project. That is the
    // reference the deletion below has to clear.
    m.switchProject(std::nullopt, false);
    ASSERT_EQ(m.state().previousProjectID, development);
    m.deleteProject(development);
    settle();
    EXPECT_FALSE(m.state().previousProjectID);
    // Only the rule that pointed to the deleted project goes; the one for the project at index 2
    // stays.
    EXPECT_EQ(m.state().appRules.count("org.example.Editor"), 0u);
    EXPECT_EQ(m.state().appRules.count("org.example.Terminal"), 1u);

    m.switchProject(design, false);
    // This time the active project itself is deleted, so the manager has to choose another one.
    // Two of the three defaults are then gone, which leaves the count of one checked below.
    m.deleteProject(design);
    settle();
    EXPECT_EQ(m.state().activeProjectID, m.state().projects.front().id) << "first remaining";
    const auto count = m.state().projects.size();
    ASSERT_EQ(count, 1u);
    m.deleteProject(m.state().projects[0].id);
    EXPECT_EQ(m.state().projects.size(), count) << "the last project stays";
}

TEST_F(EditingTest, DeletedProjectsWindowsComeBackAndStayUnassigned) {
    auto state = PersistentState();
    const auto design = state.projects[2].id;
    state.appRules.insert_or_assign("org.example.Terminal", design);
    writeSettings(state);
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    auto& m = startManager();
    // Without this precondition the later check that the window is back would pass even if nothing
    // had ever been hidden.
    ASSERT_TRUE(fake.window(shell)->minimized) << "hidden: it belongs to another project";

    m.deleteProject(design);
    settle();
    EXPECT_FALSE(managed(shell)->projectID);
    EXPECT_FALSE(fake.window(shell)->minimized);
    EXPECT_FALSE(managed(shell)->isMinimizedByManager);

    // Seen again as new, it is not assigned automatically.
    emit events.windowCreated(shell, terminalPID);
    settle();
    EXPECT_FALSE(managed(shell)->projectID);
}

// A window without a project is outside the manager's care in this setup, so no later arrangement
// would bring it back. The unassignment itself has to restore it.
TEST_F(EditingTest, UnassigningRestoresWhenUnassignedWindowsAreNotManaged) {
    const auto state = writeRules(/*terminalOnly=*/true);
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    auto& m = startManager();
    ASSERT_FALSE(m.state().managesUnassignedWindows);
    ASSERT_TRUE(fake.window(shell)->minimized);

    m.assignWindow(idOf(shell), std::nullopt);
    settle();
    EXPECT_FALSE(managed(shell)->projectID);
    EXPECT_FALSE(fake.window(shell)->minimized);
    EXPECT_EQ(m.originalFrames().at(idOf(shell)), managed(shell)->frame);
}

TEST_F(EditingTest, AssignAppMovesWindowsRecordsAndTheRule) {
    auto state = PersistentState();
    const auto design = state.projects[2].id;
    // The saved settings also hold a window of the same app, with a title that neither open window
    // has.
    state.windows = {{Identifier::random(), "org.example.Editor", "old", "", editorPID, Instant{1},
                      std::nullopt, false, std::nullopt}};
    writeSettings(state);
    const auto a = fake.addWindow({.pid = editorPID, .title = "a"});
    const auto b = fake.addWindow({.pid = editorPID, .title = "b"});
    auto& m = startManager();
    // One call moves both open windows and stores the rule. Passing no project further down undoes
    // both: the rule is erased and the windows lose their project.
    m.assignApp("org.example.Editor", design);
    settle();
    EXPECT_EQ(managed(a)->projectID, design);
    EXPECT_EQ(managed(b)->projectID, design);
    EXPECT_EQ(m.state().appRules.at("org.example.Editor"), design);
    m.assignApp("org.example.Editor", std::nullopt);
    settle();
    EXPECT_EQ(m.state().appRules.count("org.example.Editor"), 0u);
    EXPECT_FALSE(managed(a)->projectID);

    m.setAppRule("org.example.Other", Identifier::random());
    EXPECT_EQ(m.state().appRules.count("org.example.Other"), 0u) << "unknown project: ignored";
}

TEST_F(EditingTest, FocusingAWindowOfAHiddenProjectSwitchesToIt) {
    const auto state = writeRules();
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    const auto editor = fake.addWindow({.pid = editorPID, .title = "notes"});
    auto& m = startManager();
    m.switchProject(state.projects[1].id, false);
    settle();
    ASSERT_TRUE(fake.window(shell)->minimized);

    // Focusing has to do more than activate the window: its project becomes the active one, the
    // window is restored and made primary, and the editor, now in a hidden project, is minimised.
    m.focusWindow(idOf(shell));
    settle();
    EXPECT_EQ(m.state().activeProjectID, state.projects[2].id);
    EXPECT_FALSE(fake.window(shell)->minimized);
    EXPECT_EQ(fake.activeWindow(), shell);
    EXPECT_EQ(m.primaryWindow(), idOf(shell));
    EXPECT_TRUE(fake.window(editor)->minimized);

    // The editor is hidden at this point, so focusing it needs a restore, which now fails. The
    // message is checked without settle(), so the restore is tried within the call, and its
    // failure must keep the project switch from happening.
    fake.refuse(FakeOperation::restore, AXError::invalidUIElement);
    m.focusWindow(idOf(editor));
    EXPECT_EQ(m.message(), "Editor: The window is no longer available.");
    EXPECT_EQ(m.state().activeProjectID, state.projects[2].id) << "nothing changed";
}

// Most window managers make a window they restore the active one. Focusing a window of a hidden
// project restores its other windows too: the focused window must still end up active.
TEST_F(EditingTest, AFocusedWindowStaysActiveAfterItsProjectsOtherWindowsAreRestored) {
    // Terminal windows into Development (main and stack: every window of it is shown).
    auto state = PersistentState();
    state.appRules.insert_or_assign("org.example.Terminal", state.projects[1].id);
    writeSettings(state);
    // With this on, each restore in the fake moves the focus. If build were activated only before
    // the other two come back, one of them would end up active.
    fake.setActivatesRestoredWindows(true);
    const auto build = fake.addWindow({.pid = terminalPID, .title = "shell: build"});
    const auto logs = fake.addWindow({.pid = terminalPID, .title = "shell: logs"});
    const auto tests = fake.addWindow({.pid = terminalPID, .title = "shell: tests"});
    auto& m = startManager();
    // Moving to another project hides the terminal windows, so that focusing one of them later has
    // to restore the whole group.
    m.switchProject(state.projects[0].id, false);
    settle();
    ASSERT_TRUE(fake.window(build)->minimized);
    ASSERT_TRUE(fake.window(logs)->minimized);

    m.focusWindow(idOf(build));
    settle();
    EXPECT_EQ(m.state().activeProjectID, state.projects[1].id);
    EXPECT_FALSE(fake.window(logs)->minimized);
    EXPECT_FALSE(fake.window(tests)->minimized);
    EXPECT_EQ(fake.activeWindow(), build) << "the clicked window has the focus at the end";
}

}  // namespace
}  // namespace vormelo::testing
