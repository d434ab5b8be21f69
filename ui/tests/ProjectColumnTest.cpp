// A project's column: its header (help texts, colours, the manage menu), its rows, and what a
// click asks of the manager.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "manager/tests/ManagerFixture.h"
#include "ui/ElidedLabel.h"
#include "ui/PlainButton.h"
#include "ui/ProjectColumn.h"
#include "ui/UiColours.h"
#include "ui/WindowPreview.h"
#include "ui/WindowRow.h"
#include "ui/tests/ColumnsTestSupport.h"
#include "ui/tests/PixelProbe.h"

namespace vormelo::testing {
namespace {

// Columns are built directly from the running manager's project list, without the board around
// them, so startManager() has to come before columnOf().
class ProjectColumnTest : public ManagerTest {
protected:
    // The index is used twice: it picks the project, and it is handed to the column as the
    // position that its colour and shortcut help are checked against. Tests that never trigger the
    // manage menu leave both callbacks empty.
    std::unique_ptr<ProjectColumn> columnOf(std::size_t index, std::function<void()> rename = {},
                                            std::function<void()> remove = {}) {
        return std::make_unique<ProjectColumn>(*manager, project(index), static_cast<int>(index),
                                               std::move(rename), std::move(remove));
    }

    // Compares the whole visible text, ellipsis character included, and returns nullptr when no
    // entry has it.
    static QAction* item(QMenu* menu, const QString& text) {
        for (auto* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
};

// The mean colour of the drawn pixels of the project's symbol.
QColor symbolColour(const ProjectColumn& column) {
    const auto* icon = column.findChild<QLabel*>(QStringLiteral("projectSymbol"));
    // Both early returns give a default QColor, whose channels read 0. Every colour expected below
    // has a channel far above the tolerance of 12, so a missing or blank symbol fails the
    // comparison.
    if (icon == nullptr)
        return {};
    const QImage image = icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    double red = 0, green = 0, blue = 0, weight = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = QColor::fromRgba(image.pixel(x, y));
            // Pixels less than half opaque are left out, because the transparent surroundings
            // would pull the mean away from the drawn colour. Alpha 127 is skipped; alpha 128
            // counts with full weight.
            if (pixel.alpha() < 128)
                continue;
            red += pixel.red();
            green += pixel.green();
            blue += pixel.blue();
            weight += 1;
        }
    }
    // A fully transparent or empty image leaves the weight at 0, and the mean would divide by it.
    if (weight == 0)
        return {};
    return QColor(static_cast<int>(red / weight), static_cast<int>(green / weight),
                  static_cast<int>(blue / weight));
}

// The manager starts with three projects, so the added "Writing" gets index 3. There the colours
// begin again (index 3 has the colour of index 0), while the help text no longer names a shortcut.
TEST_F(ProjectColumnTest, HeaderHelpAndColourFollowThePosition) {
    startManager();
    ASSERT_TRUE(manager->addProject("Writing", "house"));
    struct Case {
        std::size_t index;
        QString help;
        QColor colour;
    };
    const Case cases[] = {
        {0, QStringLiteral("Switch to Personal (Control + Alt + 1)"), QColor(100, 210, 255)},
        {1, QStringLiteral("Switch to Development (Control + Alt + 2)"), QColor(191, 90, 242)},
        {2, QStringLiteral("Switch to Design (Control + Alt + 3)"), QColor(255, 214, 10)},
        {3, QStringLiteral("Switch to Writing"), QColor(100, 210, 255)},
    };
    for (const auto& c : cases) {
        const auto column = columnOf(c.index);
        EXPECT_EQ(column->projectButton()->toolTip(), c.help);
        const QColor drawn = symbolColour(*column);
        // The mean is cut to whole numbers and may include blended edge pixels, so each channel
        // may differ by up to 12. For index 1, red passes from 179 to 203.
        EXPECT_NEAR(drawn.red(), c.colour.red(), 12) << c.index;
        EXPECT_NEAR(drawn.green(), c.colour.green(), 12) << c.index;
        EXPECT_NEAR(drawn.blue(), c.colour.blue(), 12) << c.index;
        EXPECT_EQ(column->manageButton()->accessibleName(),
                  QStringLiteral("Manage ") + QString::fromStdString(project(c.index).name));
    }
    // The help function counts positions from 0, so 11 is the twelfth project. Calling it directly
    // avoids creating twelve projects.
    EXPECT_EQ(projectSwitchHelp(QStringLiteral("Twelfth"), 11),
              QStringLiteral("Switch to Twelfth"));
}

// Deletes from the end, so the remaining indexes stay valid: removing index 2 leaves columns 0 and
// 1, and removing index 1 leaves only column 0. Each column is built after the deletion it is
// checked against.
TEST_F(ProjectColumnTest, RemovingNeedsASecondProject) {
    startManager();
    manager->deleteProject(project(2).id);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto column = columnOf(i);
        const auto actions = column->manageMenu()->actions();
        // Stops the test on a wrong count, since the next lines index into the list.
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(actions[0]->text(), QStringLiteral("Rename…"));
        EXPECT_EQ(actions[1]->text(), QStringLiteral("Remove project…"));
        EXPECT_TRUE(actions[0]->isEnabled());
        EXPECT_TRUE(actions[1]->isEnabled()) << "two projects, column " << i;
    }
    manager->deleteProject(project(1).id);
    ASSERT_EQ(manager->state().projects.size(), 1u);
    const auto last = columnOf(0);
    EXPECT_TRUE(item(last->manageMenu(), QStringLiteral("Rename…"))->isEnabled());
    // The entry stays in the menu for the last project but is disabled; renaming is still
    // possible.
    EXPECT_FALSE(item(last->manageMenu(), QStringLiteral("Remove project…"))->isEnabled());
}

// "Remove project…" destroys something: it is drawn red, unlike "Rename…".
TEST_F(ProjectColumnTest, RemoveProjectIsMarkedAsDestructive) {
    startManager();
    const auto column = columnOf(1);
    QMenu& menu = *column->manageMenu();
    EXPECT_TRUE(paintedRow(menu, item(&menu, QStringLiteral("Remove project…"))).red);
    EXPECT_FALSE(paintedRow(menu, item(&menu, QStringLiteral("Rename…"))).red);
}

// Both counters are compared after each trigger, so an entry that calls the wrong action, or both,
// is noticed: (1, 0) after renaming, then (1, 1) after removing.
TEST_F(ProjectColumnTest, ManageMenuCallsTheBoardsActions) {
    startManager();
    int renames = 0, removes = 0;
    const auto column = columnOf(
        1, [&] { ++renames; }, [&] { ++removes; });
    item(column->manageMenu(), QStringLiteral("Rename…"))->trigger();
    EXPECT_EQ(std::pair(renames, removes), std::pair(1, 0));
    item(column->manageMenu(), QStringLiteral("Remove project…"))->trigger();
    EXPECT_EQ(std::pair(renames, removes), std::pair(1, 1));
}

TEST_F(ProjectColumnTest, ClickingTheHeaderSwitchesToTheProject) {
    writeRules();
    const auto shell = fake.addWindow({.pid = terminalPID, .title = "shell"});
    startManager();
    // Fixes the starting point: project 1 is active and the terminal window, which belongs to
    // project 2, is minimized. Only then does its return after the click show that the switch
    // moved the windows.
    ASSERT_EQ(manager->state().activeProjectID, project(1).id);
    ASSERT_TRUE(fake.window(shell)->minimized);
    const auto design = columnOf(2);
    EXPECT_FALSE(design->isActive());
    design->projectButton()->click();
    settle();
    EXPECT_EQ(manager->state().activeProjectID, project(2).id);
    EXPECT_FALSE(fake.window(shell)->minimized) << "the windows follow";
}

// Project 1 is the active one after a start, so column 1 carries the mark and column 0 serves as
// the counterexample. The checkmark label does not exist at all in an inactive column, rather than
// being hidden.
TEST_F(ProjectColumnTest, TheActiveColumnIsMarked) {
    startManager();
    const auto active = columnOf(1);
    const auto other = columnOf(0);
    EXPECT_TRUE(active->isActive());
    EXPECT_TRUE(active->projectButton()->isChecked());
    EXPECT_NE(active->findChild<QLabel*>(QStringLiteral("activeCheckmark")), nullptr);
    EXPECT_FALSE(other->isActive());
    EXPECT_FALSE(other->projectButton()->isChecked());
    EXPECT_EQ(other->findChild<QLabel*>(QStringLiteral("activeCheckmark")), nullptr);
    // A click does not change the mark by itself: the board rebuilds from the manager.
    other->projectButton()->click();
    // A checkable Qt button normally toggles itself when clicked, so the column has to hold this
    // one at the manager's state.
    EXPECT_FALSE(other->projectButton()->isChecked());
}

TEST_F(ProjectColumnTest, RowsListTheProjectsWindowsInOrder) {
    writeRules();
    const auto first = fake.addWindow({.pid = editorPID, .title = "one"});
    // Placed between the two editor windows, so the column must both leave out another project's
    // window and keep the order of its own.
    fake.addWindow({.pid = terminalPID, .title = "shell"});
    const auto second = fake.addWindow({.pid = editorPID, .title = "two"});
    startManager();

    const auto development = columnOf(1);
    // findChildren() follows the order of the object tree, so the rows have to be created in
    // window order.
    const auto rows = development->findChildren<WindowRow*>();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->window().id, idOf(first));
    EXPECT_EQ(rows[1]->window().id, idOf(second));
    EXPECT_EQ(development->findChild<QWidget*>(QStringLiteral("emptyNote")), nullptr);
    const auto* preview = development->findChild<WindowPreview*>();
    ASSERT_NE(preview, nullptr);
    // Counts the project's own windows: 2, not the 3 that exist.
    EXPECT_EQ(preview->accessibleName(), QStringLiteral("2 window positions"));
    EXPECT_EQ(preview->height(), 96);

    const auto personal = columnOf(0);
    EXPECT_TRUE(personal->findChildren<WindowRow*>().isEmpty());
    // The note stands in for the rows: a column with windows has no such widget, and one without
    // windows must have it.
    const auto* note = personal->findChild<QWidget*>(QStringLiteral("emptyNote"));
    ASSERT_NE(note, nullptr);
    QStringList texts;
    // The labels are collected in child order, so the heading has to come before the hint.
    for (const auto* label : note->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_EQ(texts, QStringList({QStringLiteral("No windows yet"),
                                  QStringLiteral("Assign a window from the list below, or drag "
                                                 "its title bar to Ridividaza, the drop target "
                                                 "at the top centre of the display.")}));
}

TEST_F(ProjectColumnTest, ALongProjectNameIsElidedInItsColumn) {
    auto state = PersistentState();
    state.projects[0].name = std::string(64, 'M');
    // The settings must be written before the start, because the manager reads them there. At 64
    // characters the name is the longest the manager accepts.
    writeSettings(state);
    startManager();
    const auto column = columnOf(0);
    // In 220 pixels each of the 64 letters would have less than 3.5 pixels, so the name cannot
    // fit.
    column->resize(220, 400);
    column->show();
    const auto* name = column->findChild<ElidedLabel*>(QStringLiteral("projectName"));
    ASSERT_NE(name, nullptr);
    // Eliding changes only what is shown; text() still returns the full name.
    EXPECT_EQ(name->text(), QString(64, QLatin1Char('M')));
    EXPECT_TRUE(name->shownText().endsWith(QChar(0x2026)));
    // The long name must give way to the manage button instead of pushing it past the column's
    // right edge.
    EXPECT_LE(column->manageButton()->geometry().right(), column->width());
}

}  // namespace
}  // namespace vormelo::testing
