// A window's row: its texts, its menu, and what a click or a menu item asks of the manager.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QToolButton>

#include "manager/tests/ManagerFixture.h"
#include "ui/ElidedLabel.h"
#include "ui/PlainButton.h"
#include "ui/WindowRow.h"
#include "ui/tests/ColumnsTestSupport.h"
#include "ui/tests/PixelProbe.h"

namespace vormelo::testing {
namespace {

using testing::windowValue;

// Builds window rows against a real manager that runs on a fake window system, then reads their
// labels, painted menu rows and geometry, or clicks and checks the outcome. Each test adds windows
// to `fake` (and writes rules, if it needs any) before `startManager()`, then builds rows from
// what the manager holds at that moment. Actions run through a short-lived row. `settle()` has to
// follow before the result is read from the manager or the fake, and a new row is built for the
// next step.
class WindowRowTest : public ManagerTest {
protected:
    // The row of the window of `element` as the manager knows it now.
    std::unique_ptr<WindowRow> rowOf(WindowElement element) {
        const auto* window = managed(element);
        if (window == nullptr) {
            ADD_FAILURE() << "window " << element.window << " is not managed";
            return std::make_unique<WindowRow>(*manager, testing::windowValue("missing"));
        }
        return std::make_unique<WindowRow>(*manager, *window);
    }

    // Compares the whole text exactly, so a name with an ampersand must be passed in its menu
    // form, "R&&D". Gives null when nothing matches; separators have no text and are passed over.
    static QAction* item(QMenu* menu, const QString& text) {
        for (auto* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
};

TEST_F(WindowRowTest, AWindowWithoutTitleIsNamedByItsApplicationEverywhere) {
    startManager();
    // The row is built straight from a value, with no window in `fake`: an empty title and the
    // application name "Terminal" are all these texts depend on.
    const WindowRow row(*manager, windowValue("", "Terminal"));
    EXPECT_EQ(row.titleLabel()->text(), QStringLiteral("Terminal"));
    EXPECT_EQ(row.windowButton()->toolTip(), QStringLiteral("Show Terminal"));
    EXPECT_EQ(row.windowButton()->accessibleName(), QStringLiteral("Terminal"));
    EXPECT_EQ(row.assignButton()->accessibleName(), QStringLiteral("Assign Terminal to a project"));
}

TEST_F(WindowRowTest, TitleAndSubtitleShowTheWindow) {
    const auto fixed =
        fake.addWindow({.pid = editorPID, .title = "notes.txt", .sizeSettable = false});
    startManager();
    const auto row = rowOf(fixed);
    EXPECT_EQ(row->titleLabel()->text(), QStringLiteral("notes.txt"));
    EXPECT_EQ(row->subtitleLabel()->text(), QStringLiteral("Editor · Fixed size"));
    EXPECT_EQ(row->windowButton()->toolTip(), QStringLiteral("Show notes.txt"));
    EXPECT_EQ(row->assignButton()->accessibleName(),
              QStringLiteral("Assign notes.txt to a project"));
}

// Windows minimised by Vormelo (another project is active) say "Hidden"; by the user "Minimized".
TEST_F(WindowRowTest, SubtitleTellsWhoMinimisedTheWindow) {
    writeRules();
    const auto design = fake.addWindow({.pid = terminalPID, .title = "shell"});
    const auto minimised = fake.addWindow({.pid = editorPID, .title = "old", .minimized = true});
    startManager();
    // The "Hidden" text below rests on the manager having minimised this window itself at start,
    // so the test stops here if it did not. "old" was already minimised before the start and
    // therefore counts as the user's doing.
    ASSERT_TRUE(managed(design)->isMinimizedByManager);
    EXPECT_EQ(rowOf(design)->subtitleLabel()->text(), QStringLiteral("Terminal · Hidden"));
    EXPECT_EQ(rowOf(minimised)->subtitleLabel()->text(), QStringLiteral("Editor · Minimized"));
}

TEST_F(WindowRowTest, MenuListsTheProjectsWithTheWindowsOwnChecked) {
    writeRules();
    const auto assigned = fake.addWindow({.pid = terminalPID, .title = "shell"});
    const auto unassigned = fake.addWindow({.pid = 300, .title = "free"});
    startManager();

    // One line per window: the index of the project that must be checked, or nothing, and whether
    // "Unassign window" can be used. The rules put the terminal window in project 2; the window of
    // process 300 belongs to none.
    struct Case {
        WindowElement element;
        std::optional<std::size_t> checkedProject;
        bool unassignEnabled;
    };
    for (const Case& c : {Case{assigned, 2, true}, Case{unassigned, std::nullopt, false}}) {
        const auto row = rowOf(c.element);
        const auto actions = row->assignMenu()->actions();
        // The fixed positions used below depend on this count: 0 to 2 are the projects, 3 the
        // submenu, 4 the divider, 5 unassign. ASSERT leaves the test before an index could run
        // past the end.
        ASSERT_EQ(actions.size(), 6);  // three projects, the submenu, a divider, unassign
        for (std::size_t i = 0; i < 3; ++i) {
            const auto* action = actions[static_cast<qsizetype>(i)];
            EXPECT_EQ(action->text().toStdString(), project(i).name);
            // An empty optional equals no index, so for the unassigned window each of the three
            // comparisons is false and no project may be checked.
            EXPECT_EQ(action->isChecked(), c.checkedProject == i) << project(i).name;
        }
        EXPECT_TRUE(actions[4]->isSeparator());
        EXPECT_EQ(actions[5]->text(), QStringLiteral("Unassign window"));
        EXPECT_EQ(actions[5]->isEnabled(), c.unassignEnabled);
    }
    const auto row = rowOf(assigned);
    // `menu()` is null for an action that has no submenu, hence the ASSERT before it is used. The
    // row stays in a named variable so that it outlives the menu pointer taken from it.
    auto* moveAll = row->assignMenu()->actions()[3]->menu();
    ASSERT_NE(moveAll, nullptr);
    EXPECT_EQ(moveAll->title(), QStringLiteral("Move all Terminal windows"));
    ASSERT_EQ(moveAll->actions().size(), 3);
    EXPECT_EQ(moveAll->actions()[1]->text(), QStringLiteral("Development"));
}

// Every project shows its symbol; the window's own project also shows a check mark.
TEST_F(WindowRowTest, MenuShowsEachProjectsSymbolAndChecksTheWindowsOwn) {
    writeRules();
    const auto assigned = fake.addWindow({.pid = terminalPID, .title = "shell"});
    const auto unassigned = fake.addWindow({.pid = 300, .title = "free"});
    startManager();
    // Both pairs spell out the optional's type, because the braced list needs elements of one and
    // the same type to loop over.
    for (const auto& [element, checked] : {std::pair{assigned, std::optional<std::size_t>(2)},
                                           std::pair{unassigned, std::optional<std::size_t>()}}) {
        const auto row = rowOf(element);
        QMenu* menu = row->assignMenu();
        for (std::size_t i = 0; i < 3; ++i) {
            QAction* action = menu->actions()[static_cast<qsizetype>(i)];
            SCOPED_TRACE(project(i).name);
            // The property holds which symbol belongs to the item; the probe below tells whether a
            // symbol and a check mark are really painted. Checking only one would miss an item
            // that knows its symbol but does not draw it.
            EXPECT_EQ(action->property("symbol").toString().toStdString(), project(i).symbol);
            const MenuRowPaint paint = paintedRow(*menu, action);
            EXPECT_TRUE(paint.symbol);
            EXPECT_EQ(paint.check, checked == i);
            EXPECT_FALSE(paint.red);
        }
    }
}

TEST_F(WindowRowTest, MenuItemsAssignTheWindowOrItsApplication) {
    const auto first = fake.addWindow({.pid = editorPID, .title = "one"});
    const auto second = fake.addWindow({.pid = editorPID, .title = "two"});
    const auto other = fake.addWindow({.pid = terminalPID, .title = "shell"});
    startManager();
    // No rules were written, so the window starts without a project and the assignment below is a
    // real change.
    ASSERT_FALSE(managed(first)->projectID);

    // The temporary row lives until the end of the whole statement, so it still exists while the
    // action runs.
    rowOf(first)->assignMenu()->actions()[2]->trigger();  // "Design"
    settle();
    EXPECT_EQ(managed(first)->projectID, project(2).id);
    // Assigning one window must leave the other window of the same application alone.
    EXPECT_FALSE(managed(second)->projectID);

    // Taken from a row built after the assignment, since the item is enabled only for a window
    // that has a project.
    rowOf(first)->assignMenu()->actions()[5]->trigger();  // "Unassign window"
    settle();
    EXPECT_FALSE(managed(first)->projectID);

    // Started from the second window's row, yet it must move the first one too: the submenu acts
    // on the application, not on the row's window. The terminal window belongs to another
    // application and stays unassigned.
    item(rowOf(second)->assignMenu()->actions()[3]->menu(), QStringLiteral("Personal"))->trigger();
    settle();
    EXPECT_EQ(managed(first)->projectID, project(0).id);
    EXPECT_EQ(managed(second)->projectID, project(0).id);
    EXPECT_FALSE(managed(other)->projectID);
    // Moving all windows also leaves a rule for the application, keyed by its identifier. `at`
    // throws if there is no such rule, which fails the test as well.
    EXPECT_EQ(manager->state().appRules.at("org.example.Editor"), project(0).id);
}

TEST_F(WindowRowTest, ClickShowsTheWindow) {
    const auto minimised = fake.addWindow({.pid = editorPID, .title = "notes", .minimized = true});
    fake.addWindow({.pid = terminalPID, .title = "shell"});
    startManager();
    rowOf(minimised)->windowButton()->click();
    settle();
    // Read from the fake, not the manager: the window must really be restored and active there,
    // beside a second window that could have been active instead.
    EXPECT_EQ(fake.activeWindow(), minimised);
    EXPECT_FALSE(fake.window(minimised)->minimized);
}

// Titles from other programs: control characters, right-to-left text, a huge title, a project
// name with an ampersand. The row stays one line per text, as wide as it is given.
TEST_F(WindowRowTest, HostileTitlesStayOnOneLineInTheRow) {
    // Newline and tab become spaces, while the escape character becomes U+FFFD. The "[0m" after it
    // is ordinary text and stays.
    const auto controls = fake.addWindow({.pid = editorPID, .title = "one\ntwo\tthree\x1b[0m"});
    const auto hebrew = fake.addWindow({.pid = editorPID, .title = "שלום עולם"});
    const auto huge = fake.addWindow({.pid = editorPID, .title = std::string(10000, 'W')});
    startManager();
    // Renamed before the rows are built, so their menus carry the new name. Qt takes a single
    // ampersand in an action's text as a shortcut mark; doubled, it is shown as one.
    manager->renameProject(project(0).id, "R&D");

    const auto controlRow = rowOf(controls);
    EXPECT_EQ(controlRow->titleLabel()->text(), QStringLiteral("one two three\uFFFD[0m"));
    EXPECT_EQ(controlRow->windowButton()->toolTip(), QStringLiteral("Show one two three\uFFFD[0m"));
    EXPECT_EQ(controlRow->assignMenu()->actions()[0]->text(), QStringLiteral("R&&D"));

    const auto hebrewRow = rowOf(hebrew);
    EXPECT_EQ(hebrewRow->titleLabel()->text(), QStringLiteral("שלום עולם"));
    EXPECT_EQ(hebrewRow->titleLabel()->textDirection(), Qt::RightToLeft);
    EXPECT_EQ(controlRow->titleLabel()->textDirection(), Qt::LeftToRight);

    const auto hugeRow = rowOf(huge);
    hugeRow->resize(260, hugeRow->sizeHint().height());
    hugeRow->show();
    // Showing the row and handling the pending events lets the layout run, so the geometry read
    // below is the final one.
    QApplication::processEvents();
    // The hint must not grow with the title: 10000 wide letters would otherwise ask for a row far
    // wider than a screen.
    EXPECT_LE(hugeRow->sizeHint().width(), 600);
    const auto* title = hugeRow->titleLabel();
    EXPECT_LE(title->geometry().right(), hugeRow->width());
    // `shownText()` is the shortened text, ending in an ellipsis (U+2026) once the title does not
    // fit.
    EXPECT_TRUE(title->shownText().endsWith(QChar(0x2026)));
    EXPECT_LT(title->shownText().size(), 100);
    // Exactly one line of the font: a wrapped title would make the label higher.
    EXPECT_EQ(title->height(), title->fontMetrics().height());
    EXPECT_EQ(hugeRow->height(), hugeRow->sizeHint().height());
    EXPECT_GE(hugeRow->assignButton()->geometry().left(), title->geometry().right());
}

}  // namespace
}  // namespace vormelo::testing
