// The board on a window manager over the fake window system: what it shows for the manager's
// values, and which manager call each control makes (observed through the manager's state).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "core/UnicodeText.h"
#include "manager/tests/ManagerFixture.h"
#include "notch/VormeloPanel.h"
#include "notch/fake/ManualPanelAnimator.h"
#include "ui/BoardStatusArea.h"
#include "ui/BoardStyle.h"
#include "ui/BoardToolbar.h"
#include "ui/ColumnRegion.h"
#include "ui/ColumnWidth.h"
#include "ui/ElidedLabel.h"
#include "ui/OverlayScrollBars.h"
#include "ui/PermissionCard.h"
#include "ui/PlainButton.h"
#include "ui/ProjectBoard.h"
#include "ui/ProjectColumn.h"
#include "ui/ProjectEditor.h"
#include "ui/UiColours.h"
#include "ui/UnassignedStrip.h"
#include "ui/WindowRow.h"
#include "ui/WindowText.h"
#include "ui/WrappingText.h"
#include "ui/tests/PixelProbe.h"

namespace vormelo::testing {
namespace {

using namespace std::chrono_literals;

// The process id SetUp registers for the Viewer application. Windows added with it stand for the
// unassigned ones in these tests, and their rows are expected to carry the application name
// "Viewer" from that registration.
constexpr std::int32_t viewerPID = 300;

// Runs the event loop until `condition` holds or the deadline passes.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 5s) {
    // The deadline limits the whole wait, not a single turn. The condition is tested before the
    // clock, so one that holds already returns true without running an event, and one that came
    // true during the last turn still counts even if the time ran out in that turn.
    QDeadlineTimer timer(deadline);
    while (!condition()) {
        if (timer.hasExpired())
            return false;
        // Processing ends after 10 ms or as soon as nothing is pending, whichever comes first. It
        // does not sleep for new events, so the loop polls the condition instead of blocking in
        // it.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Objects given to deleteLater are not deleted by repeated processEvents calls outside a
        // running event loop. Sending these events by hand lets a condition that waits for a
        // widget to be gone come true.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The fixture puts a real board on the manager of ManagerTest. A test adds windows to `fake`,
// starts the manager, calls showBoard, makes a change through a control or the manager, calls
// settle, and then reads the widgets. The accessors below dereference `board`, so they may be used
// only after showBoard or after a test has set the board itself.
class ProjectBoardTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        // Registered before the test body runs, so that a test can add Viewer windows without
        // further setup, whether it goes through startWithWindows or fills the fake system itself.
        fake.addApplication({.pid = viewerPID, .name = "Viewer", .bundleID = "org.example.Viewer"});
    }
    void TearDown() override {
        // The board was built on a reference to the manager, so it goes first, before the base
        // class tears down what it set up. Deletions the board left queued are carried out next,
        // while the manager's side is still untouched.
        board.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ManagerTest::TearDown();
    }

    // Editor windows in "Development" (active), Terminal windows in "Design", Viewer windows
    // unassigned.
    void startWithWindows(int editors = 1, int terminals = 1, int viewers = 2) {
        // The rules and the windows are in place before the manager starts, so the starting state
        // already has the windows sorted into projects. Tests rely on this: they read row counts
        // straight after showBoard, without a settle in between.
        writeRules();
        for (int i = 0; i < editors; ++i)
            fake.addWindow({.pid = editorPID, .title = "notes " + std::to_string(i)});
        for (int i = 0; i < terminals; ++i)
            fake.addWindow({.pid = terminalPID, .title = "shell " + std::to_string(i)});
        for (int i = 0; i < viewers; ++i)
            fake.addWindow({.pid = viewerPID, .title = "picture " + std::to_string(i)});
        // With the defaults of 1, 1 and 2 the manager starts with four windows: one in project(1),
        // one in project(2) and two that belong to no project. project(0) stays empty, which a
        // later test uses as the target for a moved window.
        startManager();
    }

    ProjectBoard& showBoard() {
        // The clock looks at `boardTime` on each reading, so a test can set or advance it before
        // or after the board exists. The new board is built before the old one is destroyed by the
        // assignment, so a test that replaces the manager as well must reset `board` first.
        board = std::make_unique<ProjectBoard>(
            *manager, nullptr, [this] { return boardTime ? *boardTime : (ticking += 1s); });
        // Many expected numbers depend on this width of 720. Three columns of at least 210 with
        // two gaps of 10 need 650 and can fit, while three unassigned rows of 260 need 780 and
        // cannot.
        board->resize(720, 480);
        board->show();
        return *board;
    }

    // The manager comes to rest, then the board catches up: it rebuilds from the event loop.
    void settle() {
        // This hides the base class's settle, so it must be called by its full name here; an
        // unqualified call would recurse. The manager has to finish first, because a rebuild run
        // before that would show the old values.
        ManagerTest::settle();
        // Delivers what is posted by now and does not wait for timers. A rebuild held back by the
        // rebuild interval, an open menu or a pressed button stays pending after this, which is
        // why such tests go on with waitUntil or qWaitFor.
        QCoreApplication::sendPostedEvents();
    }

    // These three ask the board again at each call instead of storing the part, so a test never
    // holds on to one the board might have replaced. A test that wants to prove a widget was kept
    // stores the pointer itself.
    ui::BoardToolbar& toolbar() { return *board->toolbar(); }
    ui::BoardStatusArea& status() { return *board->statusArea(); }
    ui::UnassignedStrip& strip() { return *board->unassignedStrip(); }

    // The columns come in the region's order, which the tests match against project(i) by index. A
    // widget of another type becomes a null entry instead of being dropped, so the count stays
    // true and the first test can detect it.
    std::vector<ProjectColumn*> columns() {
        std::vector<ProjectColumn*> found;
        for (QWidget* column : board->columnRegion()->columns())
            found.push_back(qobject_cast<ProjectColumn*>(column));
        return found;
    }
    std::size_t unassignedCount() {
        std::size_t count = 0;
        for (const auto& w : manager->windows())
            count += !w.projectID;
        return count;
    }

    // The fixture owns the board, with one exception: the panel test hands it over with release(),
    // after which TearDown finds nothing left to destroy.
    std::unique_ptr<ProjectBoard> board;
    // The board's clock: each reading a second after the one before, so that no change waits
    // for the rest of a rebuild interval, unless a test sets the time itself.
    std::optional<std::chrono::steady_clock::time_point> boardTime;
    // Starts at the clock's zero point and moves only when the board reads the time, so the
    // outcome does not depend on how fast the machine runs.
    std::chrono::steady_clock::time_point ticking;
};

// Reads the board in its resting state, before any change: the columns against the manager's
// projects, the strip's tiles, and the texts of the status line. The second half resizes the board
// and checks that the widths follow.
TEST_F(ProjectBoardTest, ShowsOneColumnPerProjectInOrderAndTheUnassignedWindows) {
    startWithWindows(1, 1, 2);
    showBoard();
    const auto shown = columns();
    ASSERT_EQ(shown.size(), 3u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        ASSERT_NE(shown[i], nullptr);
        EXPECT_EQ(shown[i]->project().id, project(i).id);
    }
    EXPECT_TRUE(board->permissionCard() == nullptr);
    EXPECT_EQ(strip().rows().size(), 2u);
    for (QWidget* row : strip().rows()) {
        auto* windowRow = qobject_cast<WindowRow*>(row);
        ASSERT_NE(windowRow, nullptr);
        EXPECT_EQ(windowRow->window().appName, "Viewer");
        EXPECT_EQ(row->width(), 260);
    }
    EXPECT_EQ(strip().rowsArea()->height(), 51 + ui::overlayScrollBarExtent())
        << "the rows' 51, and room for the scroll bar below them";
    EXPECT_EQ(strip().switchButton()->accessibleName(), "Switch to Unassigned, 2 windows");
    EXPECT_EQ(strip().switchButton()->toolTip(),
              "Switch to Unassigned (Alt + two-finger swipe up)");
    // One Editor, one Terminal and two Viewer windows make four. The count includes the Terminal
    // window, although its project is not the active one.
    EXPECT_EQ(status().summary()->text(), "4 windows · Ready");
    EXPECT_EQ(status().dot()->colour(), ui::green());
    // The range in the hint follows the number of projects: three here, so the digits run from 1
    // to 3, and the tool tip spells them out.
    EXPECT_EQ(status().shortcutHint()->text(), "Ctrl+Alt+1–3 to switch");
    EXPECT_EQ(status().shortcutHint()->toolTip(), "Control + Alt + 1, 2 or 3");
    EXPECT_EQ(status().refreshButton()->accessibleName(), "Refresh window list");
    EXPECT_FALSE(status().messageRow()->isVisible());
    EXPECT_GE(board->columnRegion()->height(), 220);

    // A wider board gives wider columns: three still fill the region exactly.
    for (const int width : {720, 1000, 600}) {
        board->resize(width, 480);
        // The board's margins take some of the width, so the region is narrower than the board.
        // For a board of 1000 the wait ends once the region is wider than 940.
        ASSERT_TRUE(waitUntil([&] { return board->columnRegion()->width() > width - 60; }));
        const int region = board->columnRegion()->viewport()->width();
        // Columns stand on whole pixels while columnWidth gives a fraction. A region of 700 gives
        // 226.7 for three columns, drawn as 227 or 226, hence the tolerance of one pixel.
        EXPECT_NEAR(shown[0]->width(), columnWidth(region, 3), 1) << width;
        // QRect::right() is the last pixel inside, so one is added to get the end of the row.
        // Three columns at the minimum of 210 and two gaps of 10 come to 650. A board of 600 has a
        // smaller region than that, so the row ends at 650 and scrolls; with the wider boards it
        // ends exactly at the region's edge.
        EXPECT_EQ(shown[2]->geometry().right() + 1, std::max(region, 3 * 210 + 20)) << width;
    }
}

// Follows the toolbar through both of its forms: with a project active it offers the layout menu,
// with Unassigned active it shows a note in the same role. The choice goes from the menu item
// through the manager and comes back as the button's text.
TEST_F(ProjectBoardTest, TheLayoutMenuOfTheActiveProjectOrKeepMyLayoutForUnassigned) {
    startWithWindows();
    showBoard();
    // "Development" is active, arranged "Main and stack".
    auto* layout = toolbar().layoutButton();
    ASSERT_TRUE(layout->isVisible());
    EXPECT_FALSE(toolbar().keepLayoutNote()->isVisible());
    EXPECT_EQ(layout->text(), "Main and stack");
    EXPECT_EQ(layout->accessibleName(), "Layout for Development");
    const auto items = layout->menu()->actions();
    ASSERT_EQ(items.size(), 5);
    // Every layout shows its symbol; the current one also shows a check mark.
    for (int i = 0; i < 5; ++i) {
        // The menu lists the layouts in the order of allWindowLayouts, so the index alone pairs an
        // item with its layout. Reordering that array also moves the item the test triggers below
        // by its index 2.
        const WindowLayout each = allWindowLayouts[std::size_t(i)];
        SCOPED_TRACE(displayName(each));
        EXPECT_EQ(items[i]->text().toStdString(), displayName(each));
        EXPECT_EQ(items[i]->property("symbol").toString().toStdString(), symbol(each));
        EXPECT_EQ(items[i]->isChecked(), each == WindowLayout::mainAndStack);
        // The item is judged by its pixels as well as its properties: an item can be checked and
        // still paint no mark. Rendering polishes and sizes the menu but does not open it, so no
        // popup is left behind to hold back a rebuild.
        const MenuRowPaint paint = paintedRow(*layout->menu(), items[i]);
        EXPECT_TRUE(paint.symbol);
        EXPECT_EQ(paint.check, each == WindowLayout::mainAndStack);
    }
    items[2]->trigger();  // "Grid"
    settle();
    EXPECT_EQ(project(1).layout, WindowLayout::grid);
    EXPECT_EQ(toolbar().layoutButton()->text().toStdString(), displayName(WindowLayout::grid));
    // Asked for again after the settle, because the rebuild may have replaced the menu's actions.
    // `items` from before the choice must not be used any more.
    QMenu& menu = *toolbar().layoutButton()->menu();
    EXPECT_TRUE(menu.actions()[2]->isChecked());
    EXPECT_TRUE(paintedRow(menu, menu.actions()[2]).check);
    EXPECT_FALSE(paintedRow(menu, menu.actions()[0]).check);

    // Selecting Unassigned: the switch button makes the call.
    strip().switchButton()->click();
    settle();
    // An empty active project is how the manager's state says that Unassigned is selected; there
    // is no project entry for it.
    EXPECT_EQ(manager->state().activeProjectID, std::nullopt);
    EXPECT_FALSE(toolbar().layoutButton()->isVisible());
    ASSERT_TRUE(toolbar().keepLayoutNote()->isVisible());
    const auto texts = toolbar().keepLayoutNote()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](QLabel* l) { return l->text() == "Keep my layout"; }));
    // The strip's check mark is a label that exists in both states and is shown or hidden, so
    // looking it up and asking for its visibility works either way. The mark in a project column
    // is different: there the label itself exists only while the project is active.
    EXPECT_TRUE(strip().findChild<QLabel*>("unassignedCheckmark")->isVisible());
    EXPECT_TRUE(strip().switchButton()->isChecked());
}

// Changes that come within the rebuild interval of the last rebuild are built together at its
// end; a change after a quiet spell is built at the next turn of the event loop.
TEST_F(ProjectBoardTest, ChangesWithinTheRebuildIntervalWaitForItsEnd) {
    startWithWindows();
    // Set before the board is built, so its first build is timed by this value too. From here on
    // the board's time stands still except where the test adds to it.
    boardTime = std::chrono::steady_clock::time_point() + 1h;
    showBoard();
    settle();
    // Looks up the third column again at each call, so it reports what the board shows at that
    // moment, not what a stored column once held.
    const auto shownName = [&] { return columns()[2]->project().name; };

    *boardTime += 10ms;
    // Two changes 10 ms after the last build. Delivering the posted events must not build either
    // of them, only leave a rebuild scheduled, so the old name is still shown.
    manager->renameProject(project(2).id, "Sketches");
    manager->renameProject(project(1).id, "Code");
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(board->rebuildScheduled());
    EXPECT_EQ(shownName(), "Design") << "not yet";
    // The board's own clock stays at 10 ms past the last build during this wait. The delay
    // therefore ends through the real event loop, which waitUntil keeps running, and not because
    // the test's time moves on.
    EXPECT_TRUE(waitUntil([&] { return !board->rebuildScheduled(); }));
    EXPECT_EQ(shownName(), "Sketches");
    EXPECT_EQ(columns()[1]->project().name, "Code") << "both changes in the one rebuild";

    *boardTime += 1s;
    // A full second has passed on the board's clock, so the interval is over and the change is
    // built when the posted events are sent, with nothing left scheduled.
    manager->renameProject(project(2).id, "Drawings");
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(board->rebuildScheduled());
    EXPECT_EQ(shownName(), "Drawings");
}

// The layout button's arrow sits beside its text, centred on it, not in the corner below.
TEST_F(ProjectBoardTest, TheLayoutArrowSitsBesideTheText) {
    startWithWindows();
    showBoard();
    ui::DropDownButton& button = *toolbar().layoutButton();
    const QRect arrow = button.arrowRect();
    // The icon's width plus the text's advance, without any padding or gap, is the least distance
    // at which the text can end. An arrow that starts left of it would overlap the text.
    const int textRight =
        button.iconSize().width() + button.fontMetrics().horizontalAdvance(button.text());
    EXPECT_GE(arrow.left(), textRight);
    EXPECT_LE(arrow.right(), button.width());
    // Compared in floating point, since the centre of an arrow or a button with an even height
    // falls between two pixels. One pixel of difference is allowed for rounding.
    EXPECT_NEAR(QRectF(arrow).center().y(), button.height() / 2.0, 1.0);
    const QImage image = rendered(button);
    EXPECT_GT(lightPixels(image, arrow), 0);
    // Nothing drawn under the text's right end, where a tool button puts its arrow.
    const QRect corner(textRight - 10, arrow.bottom() + 2, arrow.left() - textRight + 10,
                       button.height() - arrow.bottom() - 2);
    // The area starts 10 pixels before the text's end, stops just left of the arrow and reaches
    // from 2 pixels below the arrow to the button's bottom. With the text ending at 120, an arrow
    // from x 126 whose bottom is 18 and a height of 30, it covers x 110 to 125 and y 20 to 29.
    EXPECT_EQ(lightPixels(image, corner), 0);
}

// Tab shows where it is: project buttons, window rows and the Unassigned switch draw a ring.
TEST_F(ProjectBoardTest, ButtonsReachedWithTabShowAFocusRing) {
    startWithWindows();
    showBoard();
    board->activateWindow();
    // A widget reports focus only inside the active window. Without this wait a failure further
    // down would look like a button that draws no ring, so the test stops here instead.
    ASSERT_TRUE(waitUntil([&] { return board->isActiveWindow(); }))
        << "the platform gives the board no active window";
    struct Case {
        const char* what;
        QWidget* button;
    };
    const Case cases[] = {
        {"project button", columns()[1]->findChild<PlainButton*>(QStringLiteral("projectButton"))},
        {"window row", columns()[1]->findChild<PlainButton*>(QStringLiteral("windowButton"))},
        {"Unassigned switch", strip().switchButton()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.button, nullptr);
        EXPECT_EQ(c.button->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        // Takes the focus away from the button first, so that the count of accent pixels starts
        // from a plain button. It has to be zero, or the later count would not prove that the ring
        // was drawn.
        board->setFocus();
        EXPECT_EQ(pixelsNear(rendered(*c.button), c.button->rect(), ui::accent(), 30), 0);
        // The focus is given with the Tab reason, the one a keyboard user causes, because a button
        // may treat focus from a click differently.
        c.button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.button->hasFocus());
        const int ring = pixelsNear(rendered(*c.button), c.button->rect(), ui::accent(), 30);
        // A ring has at least one full horizontal edge, so it must bring at least as many accent
        // pixels as the button is wide. A small accent-coloured dot or icon would not reach that.
        EXPECT_GE(ring, c.button->width());
        // The ring keeps off the label: no icon or text lies under it.
        const int width = PlainButton::focusRingWidth;
        // The button's rectangle shrunk by the ring's width on each side. Visible children must
        // lie within it; hidden ones are skipped because they paint nothing.
        const QRect inside = c.button->rect().adjusted(width, width, -width, -width);
        for (QWidget* part : c.button->findChildren<QWidget*>()) {
            if (part->isVisibleTo(c.button)) {
                EXPECT_TRUE(inside.contains(part->geometry())) << part->objectName().toStdString();
            }
        }
    }
}

// Tool tips are windows of their own: they get the board's dark look too.
TEST_F(ProjectBoardTest, ToolTipsAreDark) {
    startWithWindows();
    showBoard();
    QToolTip::showText(board->mapToGlobal(QPoint(20, 20)), QStringLiteral("Settings"), board.get());
    QWidget* tip = nullptr;
    // The tip is a top-level window created by Qt, not a child of the board, so it has to be
    // searched among the application's windows. Its class is internal to Qt and can be recognised
    // only by its name.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QTipLabel") && widget->isVisible())
                tip = widget;
        }
        return tip != nullptr;
    }));
    const QImage image = rendered(*tip);
    // Sampled three pixels from the right edge at half height, inside the tip's border and beside
    // the text, so that it gives the background the text is compared with.
    const QColor ground = image.pixelColor(image.width() - 3, image.height() / 2);
    EXPECT_LT(ground.lightness(), 70);
    // A ratio of 7 is the stricter contrast level that WCAG sets for normal text. The measure
    // takes the strongest pixel, since the soft edges of letters are always weaker.
    EXPECT_GE(strongestContrast(image, image.rect(), ground), 7.0);
    // The tip belongs to the application and not to this board, so it is put away before the test
    // ends and cannot turn up in a later one.
    QToolTip::hideText();
}

TEST_F(ProjectBoardTest, AColumnClickSwitchesToItsProject) {
    startWithWindows();
    // Starts from Unassigned, so the click has to change both sides: the strip must lose its mark
    // and its checked state, and the toolbar must bring the layout button back for the chosen
    // project.
    manager->switchProject(std::nullopt, false);
    settle();
    showBoard();
    EXPECT_TRUE(strip().findChild<QLabel*>("unassignedCheckmark")->isVisible());
    auto shown = columns();
    ASSERT_EQ(shown.size(), 3u);
    shown[2]->projectButton()->click();
    settle();
    EXPECT_EQ(manager->state().activeProjectID, project(2).id);
    EXPECT_FALSE(strip().findChild<QLabel*>("unassignedCheckmark")->isVisible());
    EXPECT_FALSE(strip().switchButton()->isChecked());
    EXPECT_EQ(toolbar().layoutButton()->accessibleName(), "Layout for Design");
}

// Windows change while the user holds the mouse on a column: the click still lands when the
// button comes up, and the board catches up afterwards.
TEST_F(ProjectBoardTest, ARebuildWaitsForThePressedButtonToComeUp) {
    // The risk here is a rebuild between press and release. If it moved or replaced the button,
    // the release would land elsewhere and no click would come of it. The settle in the middle
    // gives the board the chance to rebuild, which it must not take.
    startWithWindows();
    showBoard();
    QAbstractButton* button = columns()[2]->projectButton();
    // Through the window, as the display server delivers them: the release goes to whatever is
    // under the pointer by then.
    QWindow* window = board->windowHandle();
    // The button's centre is converted to screen coordinates and back into the board's own,
    // because the events are sent to the board's window and not to the button.
    const QPoint point = board->mapFromGlobal(button->mapToGlobal(button->rect().center()));
    QTest::mousePress(window, Qt::LeftButton, {}, point);
    fake.addWindow({.pid = terminalPID, .title = "shell late"});
    manager->refreshWindows();
    settle();
    QTest::mouseRelease(window, Qt::LeftButton, {}, point);
    settle();
    // The click took effect even though a new window had been reported while the button was held
    // down. The new row is waited for separately, since the postponed rebuild comes at a later
    // turn of the event loop.
    EXPECT_EQ(manager->state().activeProjectID, project(2).id);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return columns()[2]->findChildren<WindowRow*>().size() == 2; }));
}

// Arrange is enabled only with window access and while not paused; the pause button and the
// summary follow the pause state.
TEST_F(ProjectBoardTest, EnabledStatesAndTextsFollowPermissionAndPause) {
    // One combination of window access and pause, with what the toolbar and status line should
    // show for it.
    struct Case {
        bool trusted;
        bool paused;
        bool arrangeEnabled;
        const char* pauseText;
        const char* pauseSymbol;
        const char* summary;
        QColor dot;
    };
    // The four rows cover the whole table of two by two. Arranging is possible in just one of
    // them, and a lack of window access takes over the summary and the dot whether or not the
    // manager is paused.
    const Case cases[] = {
        {true, false, true, "Pause", "pause.fill", "3 windows · Ready", ui::green()},
        {true, true, false, "Resume", "play.fill", "3 windows · Paused", ui::green()},
        {false, false, false, "Pause", "pause.fill", "Window access needed", ui::orange()},
        {false, true, false, "Resume", "play.fill", "Window access needed", ui::orange()},
    };
    writeRules();
    fake.addWindow({.pid = editorPID, .title = "notes"});
    fake.addWindow({.pid = terminalPID, .title = "shell"});
    fake.addWindow({.pid = viewerPID, .title = "picture"});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("trusted ") + (c.trusted ? "yes" : "no") + ", paused " +
                     (c.paused ? "yes" : "no"));
        // The board goes before the manager it refers to. Each case gets a new manager, while the
        // three windows and the rules stay in place from before the loop, so the count is 3 each
        // time.
        board.reset();
        manager.reset();
        // Access is set before the manager starts, so that the board is built for that state from
        // the beginning and not changed into it.
        fake.setTrusted(c.trusted);
        startManager();
        showBoard();
        if (c.paused) {
            toolbar().pauseButton()->click();  // the board's own button pauses
            settle();
        }
        // Checked for the cases without a pause as well: the third follows a paused one, so a
        // pause carried over into the new manager would be noticed here.
        EXPECT_EQ(manager->paused(), c.paused);
        EXPECT_EQ(toolbar().arrangeButton()->isEnabled(), c.arrangeEnabled);
        EXPECT_EQ(toolbar().pauseButton()->text(), c.pauseText);
        EXPECT_EQ(toolbar().pauseButton()->property("symbol"), c.pauseSymbol);
        EXPECT_EQ(status().summary()->text(), c.summary);
        EXPECT_EQ(status().dot()->colour(), c.dot);
        EXPECT_EQ(board->permissionCard() != nullptr, !c.trusted);
        // The accessor alone could be empty while an old card was still among the children, so the
        // widgets themselves are counted too.
        EXPECT_EQ(board->findChildren<PermissionCard*>().size(), c.trusted ? 0u : 1u);
    }
}

// A switch made while the board is away does not rebuild it; it shows the new state when it
// comes back.
TEST_F(ProjectBoardTest, AHiddenBoardCatchesUpWhenShown) {
    writeRules();
    fake.addWindow({.pid = editorPID, .title = "notes"});
    startManager();
    showBoard();
    // The label is kept as a pointer. Later the test compares it with the current one to show that
    // the hidden board neither replaced it nor changed its text.
    const auto* summary = status().summary();
    ASSERT_EQ(summary->text(), "1 windows · Ready");
    board->hide();
    manager->togglePause();
    // Runs the manager and the posted events to the end, so the board had its chance to rebuild.
    // What follows therefore shows that it held back and not merely that it was late.
    settle();
    ASSERT_TRUE(manager->paused());
    EXPECT_EQ(status().summary(), summary) << "not rebuilt while hidden";
    EXPECT_EQ(summary->text(), "1 windows · Ready");
    board->show();
    // No event is processed between show() and this line, so the board has to catch up inside
    // show() itself. If it waited for the event loop, the old text could appear for a moment.
    EXPECT_EQ(status().summary()->text(), "1 windows · Paused") << "caught up before painting";
    EXPECT_EQ(toolbar().pauseButton()->text(), "Resume");
}

TEST_F(ProjectBoardTest, ThePermissionCardComesAboveTheColumnsAndGoesWhenAccessWorks) {
    fake.setTrusted(false);
    startWithWindows();
    showBoard();
    QWidget* card = board->permissionCard();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->isVisible());
    // Both positions are taken in the board's coordinates, as the card and the region may have
    // different parents. Only their vertical order is compared.
    EXPECT_LT(card->mapTo(board.get(), QPoint(0, 0)).y(),
              board->columnRegion()->mapTo(board.get(), QPoint(0, 0)).y());

    fake.setTrusted(true);
    status().refreshButton()->click();  // the board's refresh rescans
    settle();
    EXPECT_TRUE(manager->isTrusted());
    EXPECT_EQ(board->permissionCard(), nullptr);
    // The board drops its reference to the card at once, but the widget itself goes by a queued
    // deletion. waitUntil sends those deletions, so this ends when no card is left among the
    // children.
    EXPECT_TRUE(waitUntil([&] { return board->findChildren<PermissionCard*>().empty(); }));
    EXPECT_EQ(status().summary()->text(), "4 windows · Ready");

    // Losing access while the board is on screen shows the card at once.
    fake.setTrusted(false);
    // The way back, with the board visible throughout: a scan that finds the access gone must
    // bring a new card that is shown right away, not one created hidden.
    manager->refreshWindows();
    settle();
    ASSERT_NE(board->permissionCard(), nullptr);
    EXPECT_TRUE(board->permissionCard()->isVisible());
}

TEST_F(ProjectBoardTest, TheRemoveConfirmationNamesTheProjectAndOnlyRemoveDeletesIt) {
    // The sentence is made without a board, from an optional name. Without a name it speaks of
    // "this project" instead, so the text stays complete.
    EXPECT_EQ(ProjectBoard::removalMessage(std::string("Design")),
              "Windows in Design will become unassigned. Select Unassigned to show them.");
    EXPECT_EQ(ProjectBoard::removalMessage(std::nullopt),
              "Windows in this project will become unassigned. Select Unassigned to show them.");

    enum class Answer { cancel, remove, escape };
    // Each answer gets a fresh manager and board. The windows of the earlier rounds stay in the
    // fake system, so their number grows by four each time; the checks below therefore count
    // projects and not windows.
    for (const Answer answer : {Answer::cancel, Answer::escape, Answer::remove}) {
        SCOPED_TRACE(static_cast<int>(answer));
        board.reset();
        manager.reset();
        startWithWindows();
        showBoard();
        // A copy of the id, because after the removal project(2) no longer exists and the state
        // still has to be asked about it.
        const Identifier design = project(2).id;
        // The column's "Remove project…" asks the board.
        auto* item = columns()[2]->manageMenu()->findChild<QAction*>("removeProject");
        ASSERT_NE(item, nullptr);
        item->trigger();
        // The board records the project in question and shows the alert, and nothing is deleted
        // yet. Both have to be cleared again on every way out, as the end of the loop checks.
        ASSERT_TRUE(board->removingProject());
        EXPECT_EQ(board->removingProject()->id, design);
        QMessageBox* alert = board->removalAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        EXPECT_EQ(alert->parentWidget(), board->window());
        EXPECT_EQ(alert->windowTitle(), "Remove project?");
        EXPECT_EQ(alert->informativeText(),
                  "Windows in Design will become unassigned. Select Unassigned to show them.");
        const auto buttons = alert->buttons();
        ASSERT_EQ(buttons.size(), 2);
        QAbstractButton* cancel = nullptr;
        QAbstractButton* remove = nullptr;
        // The two buttons are told apart by their text, because their order depends on the
        // platform's style. Whatever is not "Cancel" is taken as the removing one, and its text is
        // checked afterwards.
        for (auto* b : buttons) {
            (b->text() == "Cancel" ? cancel : remove) = b;
        }
        ASSERT_TRUE(cancel && remove);
        EXPECT_EQ(remove->text(), "Remove project");
        EXPECT_EQ(alert->buttonRole(remove), QMessageBox::DestructiveRole);

        if (answer == Answer::cancel)
            cancel->click();
        else if (answer == Answer::remove)
            remove->click();
        else
            alert->reject();  // Escape
        settle();
        EXPECT_FALSE(board->removingProject()) << "cleared however the alert closes";
        EXPECT_EQ(board->removalAlert(), nullptr);
        // Closing with Cancel or Escape leaves the project; the removing button alone takes it
        // away. The column count then follows from the rebuild: two columns instead of three.
        EXPECT_EQ(manager->state().hasProject(design), answer != Answer::remove);
        EXPECT_EQ(columns().size(), answer == Answer::remove ? 2u : 3u);
    }
}

// The confirmation is a dark frameless sheet hanging from the board's top like the editor, with
// readable texts and "Remove project" in red.
TEST_F(ProjectBoardTest, TheRemoveConfirmationIsADarkSheetLikeTheEditor) {
    startWithWindows();
    showBoard();
    // Called directly here, since the way through the column's menu is covered by the test before.
    board->confirmRemoval(project(2));
    QMessageBox* alert = board->removalAlert();
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(alert->isVisible());
    EXPECT_TRUE(alert->windowFlags() & Qt::FramelessWindowHint);
    const QRect owner = board->window()->frameGeometry();
    // The sheet hangs 36 pixels below the board's upper edge and is centred across it. The
    // tolerance of one pixel is for widths whose difference is odd.
    EXPECT_EQ(alert->y(), owner.y() + 36);
    EXPECT_NEAR(alert->geometry().center().x(), owner.center().x(), 1);

    const QImage image = rendered(*alert);
    // Four pixels from the left edge at half height there is background and no text, which gives
    // the colour the labels are measured against.
    const QColor ground = image.pixelColor(4, image.height() / 2);
    EXPECT_LT(ground.lightness(), 70);
    // These are the object names that Qt itself gives to the labels inside a QMessageBox. There is
    // no public accessor for them, so a failed lookup means that Qt's inner structure is not what
    // the test expects.
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        auto* label = alert->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_GE(strongestContrast(image, label->geometry(), ground), 7.0) << name;
    }
    QAbstractButton* remove = nullptr;
    QAbstractButton* cancel = nullptr;
    for (auto* b : alert->buttons())
        (b->text() == "Cancel" ? cancel : remove) = b;
    ASSERT_TRUE(cancel && remove);
    // Counts pixels near the warning red within one button. The button's rectangle is first mapped
    // into the alert, because the image shows the whole alert. The wide tolerance of 40 takes in
    // the blended edges of the letters.
    const auto redIn = [&](QAbstractButton* button) {
        const QRect area(button->mapTo(alert, QPoint(0, 0)), button->size());
        return pixelsNear(image, area, ui::destructiveRed(), 40);
    };
    EXPECT_GT(redIn(remove), 3);
    EXPECT_EQ(redIn(cancel), 0);
    alert->reject();
}

// In its panel, the board's sheets belong to the panel, which then stays up on outside clicks.
TEST_F(ProjectBoardTest, ThePanelSeesTheSheetsAttachedWhileTheyAreOpen) {
    startWithWindows();
    // The panel gets an animator from the test and a predicate that always answers true, so it
    // does not depend on real animation. It is a local object and so is destroyed at the end of
    // the test body, before TearDown runs.
    VormeloPanel panel({std::make_unique<ManualPanelAnimator>(), [] { return true; }});
    board = std::make_unique<ProjectBoard>(*manager);
    ProjectBoard* shown = board.get();
    // From here the board is a child inside the panel, so its window() is the panel. The sheets
    // take that window as their parent, which is how the panel can tell that one is attached.
    panel.installContent(shown);
    panel.resize(720, 480);
    panel.show();
    ASSERT_EQ(shown->window(), &panel);
    EXPECT_FALSE(panel.hasAttachedSheet());

    shown->newProjectButton()->click();
    EXPECT_TRUE(panel.hasAttachedSheet());
    shown->editorSheet()->findChild<QPushButton*>("cancelButton")->click();
    // Read without a settle in between: the panel must know at once that the sheet has closed, as
    // a click outside could follow directly.
    EXPECT_FALSE(panel.hasAttachedSheet());
    EXPECT_FALSE(shown->editor());

    // The same check for the other kind of sheet. The editor and the removal alert are opened by
    // different calls, and each has to count as attached and stop counting once it is closed.
    shown->confirmRemoval(project(0));
    EXPECT_TRUE(panel.hasAttachedSheet());
    shown->removalAlert()->reject();
    EXPECT_FALSE(panel.hasAttachedSheet());
    EXPECT_FALSE(shown->removingProject());

    // The panel owns the board from here on.
    (void)board.release();
}

TEST_F(ProjectBoardTest, CollapsingHidesTheRowsButKeepsTheCountAndTheSwitch) {
    startWithWindows(1, 1, 3);
    showBoard();
    // The same button is used from here to the end of the test, across several rebuilds. That
    // works because the strip keeps it and changes only its name and symbol.
    auto* chevron = strip().chevron();
    EXPECT_EQ(chevron->accessibleName(), "Collapse unassigned window list");
    EXPECT_EQ(chevron->property("symbol"), "chevron.down");
    EXPECT_EQ(chevron->size(), QSize(20, 20));
    ASSERT_EQ(strip().rows().size(), 3u);

    chevron->click();
    settle();
    EXPECT_FALSE(board->showUnassigned());
    EXPECT_FALSE(strip().rowsArea()->isVisible());
    // Collapsing does more than hide the area: the strip holds no rows at all, while the label
    // goes on counting the windows from the manager.
    EXPECT_TRUE(strip().rows().empty());
    EXPECT_EQ(chevron->accessibleName(), "Expand unassigned window list");
    EXPECT_EQ(chevron->property("symbol"), "chevron.right");
    EXPECT_TRUE(strip().switchButton()->isVisible());
    EXPECT_EQ(strip().findChild<QLabel*>("unassignedCount")->text(), "Unassigned windows · 3");

    // A rebuild from the manager keeps it collapsed.
    fake.addWindow({.pid = viewerPID, .title = "another"});
    manager->refreshWindows();
    settle();
    EXPECT_EQ(strip().findChild<QLabel*>("unassignedCount")->text(), "Unassigned windows · 4");
    EXPECT_FALSE(strip().rowsArea()->isVisible());

    chevron->click();
    settle();
    EXPECT_TRUE(strip().rowsArea()->isVisible());
    // Opening the list again builds rows for the present windows, including the one that arrived
    // while it was closed: three from the start and one more.
    EXPECT_EQ(strip().rows().size(), 4u);
}

TEST_F(ProjectBoardTest, AMessageIsShownUntilDismissed) {
    startWithWindows();
    showBoard();
    // A random id matches no project, so the manager refuses and leaves a message. This is the
    // shortest way to get one without touching the projects.
    manager->renameProject(Identifier::random(), "Gone");  // refused: no such project
    settle();
    ASSERT_TRUE(manager->message());
    EXPECT_TRUE(status().messageRow()->isVisible());
    EXPECT_EQ(status().messageText()->text().toStdString(), *manager->message());
    EXPECT_EQ(status().dismissButton()->accessibleName(), "Dismiss message");

    status().dismissButton()->click();
    settle();
    // Dismissing clears the message in the manager, not just the row on the board. Otherwise the
    // next rebuild would bring it back.
    EXPECT_FALSE(manager->message());
    EXPECT_FALSE(status().messageRow()->isVisible());
}

TEST_F(ProjectBoardTest, TheNewProjectSheetAddsAProjectAndAThirteenthIsRefused) {
    startWithWindows();
    showBoard();
    // An ASSERT inside this lambda ends the lambda and not the test, so the checks after each call
    // still run. A null `icon` leaves the sheet's own choice of symbol as it is.
    auto addThroughSheet = [&](const QString& name, const char* icon) {
        board->newProjectButton()->click();
        ASSERT_TRUE(board->editor());
        // An empty project id in the draft is what marks it as a new project; a rename carries the
        // id of the project it changes.
        EXPECT_FALSE(board->editor()->projectID);
        auto* sheet = qobject_cast<ProjectEditor*>(board->editorSheet());
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->parentWidget(), board->window());
        sheet->findChild<QLineEdit*>("projectNameField")->setText(name);
        if (icon)
            sheet->findChild<QAbstractButton*>(QStringLiteral("icon-") + icon)->click();
        auto* save = sheet->findChild<QPushButton*>("saveButton");
        EXPECT_EQ(save->text(), "Add project");
        save->click();
        settle();
        EXPECT_FALSE(board->editor()) << "closing the sheet clears the draft";
        EXPECT_EQ(board->editorSheet(), nullptr);
    };

    // The spaces around the name test the trimming: the project must be stored as "Work".
    addThroughSheet(QStringLiteral("  Work  "), "briefcase");
    ASSERT_EQ(manager->state().projects.size(), 4u);
    EXPECT_EQ(project(3).name, "Work");
    EXPECT_EQ(project(3).symbol, "briefcase");
    EXPECT_EQ(columns().size(), 4u);

    // Fills up from four projects to the limit of twelve. A refused project would not change the
    // count and the loop would never end, so the ASSERT also serves as its way out.
    while (manager->state().projects.size() < 12)
        ASSERT_TRUE(manager->addProject("More", "folder"));
    // The sheet closes even though the manager refuses the thirteenth project, as the lambda
    // checks. The reason therefore has to appear on the board, in the message row.
    addThroughSheet(QStringLiteral("Thirteenth"), nullptr);
    EXPECT_EQ(manager->state().projects.size(), 12u);
    const std::string refusal =
        "Use a project name with 1\u201364 characters. Up to 12 projects are supported.";
    EXPECT_EQ(manager->message(), refusal);
    EXPECT_TRUE(status().messageRow()->isVisible());
    EXPECT_EQ(status().messageText()->text().toStdString(), refusal);
}

TEST_F(ProjectBoardTest, RenameFromAColumnMenuRenamesThatProjectOnly) {
    startWithWindows();
    showBoard();
    columns()[2]->manageMenu()->findChild<QAction*>("renameProject")->trigger();
    ASSERT_TRUE(board->editor());
    EXPECT_EQ(board->editor()->projectID, project(2).id);
    // The sheet starts from the project's present name, so saving without typing would change
    // nothing.
    EXPECT_EQ(board->editor()->name, "Design");
    auto* sheet = qobject_cast<ProjectEditor*>(board->editorSheet());
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QLineEdit*>("projectNameField")->setText(QStringLiteral("Drawing"));
    sheet->findChild<QPushButton*>("saveButton")->click();
    settle();
    EXPECT_EQ(project(2).name, "Drawing");
    EXPECT_EQ(project(2).symbol, "paintbrush") << "a rename keeps the symbol";
    EXPECT_EQ(manager->state().projects.size(), 3u);
    EXPECT_FALSE(board->editor());

    // Cancel leaves everything as it was.
    columns()[0]->manageMenu()->findChild<QAction*>("renameProject")->trigger();
    // Saving closed the first sheet, so the pointer is taken again from the board before it is
    // used for the cancelled rename.
    sheet = qobject_cast<ProjectEditor*>(board->editorSheet());
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QLineEdit*>("projectNameField")->setText(QStringLiteral("Other"));
    sheet->findChild<QPushButton*>("cancelButton")->click();
    EXPECT_FALSE(board->editor());
    EXPECT_EQ(project(0).name, "Personal");
}

// Titles with control characters, right-to-left text, a 10,000-character title and name: the
// board keeps its size and every row its single line; the long name is refused with the
// manager's message and nothing is lost.
TEST_F(ProjectBoardTest, HostileTextsNeitherWidenNorBreakTheBoard) {
    writeRules();
    const std::string titles[] = {
        "tab\there\nnew line\r\x01\x1b[31mred",
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D",  // Hebrew
        "\xE2\x80\xAE"
        "reversed override",  // U+202E
        std::string(10'000, 'W'),
    };
    for (const auto& title : titles)
        fake.addWindow({.pid = viewerPID, .title = title});
    startManager();
    showBoard();
    const QSize before = board->size();
    // The smallest size is taken with the long titles already shown. If a label asked for the full
    // width of its text, the layout would demand far more than 600 here.
    const QSize minimum = board->minimumSizeHint();
    EXPECT_LE(minimum.width(), 600) << "the panel's smallest width still holds the board";
    EXPECT_LE(minimum.height(), 480);
    ASSERT_EQ(strip().rows().size(), 4u);
    // The height of one line in the font size of 11. Labels may be up to one and a half lines
    // tall: with a line of 14 that is 21, while two lines would need 28 and fail.
    const int lineHeight = QFontMetrics(ui::systemFont(11)).height();
    for (QWidget* row : strip().rows()) {
        EXPECT_EQ(row->width(), 260);
        EXPECT_LE(row->height(), 46);
        for (auto* label : row->findChildren<QLabel*>()) {
            EXPECT_LE(label->height(), lineHeight * 3 / 2) << label->text().left(40).toStdString();
        }
    }

    // The 10,000-character title is cut short with an ellipsis, on its one line.
    auto* longRow = qobject_cast<WindowRow*>(strip().rows().back());
    ASSERT_NE(longRow, nullptr);
    // Confirms that the last row really is the one with the long title, and that the window value
    // keeps the whole text. Shortening belongs to the label alone.
    ASSERT_EQ(longRow->window().title.size(), 10'000u);
    const QString shownTitle = longRow->titleLabel()->shownText();
    EXPECT_LT(shownTitle.size(), 100);
    EXPECT_TRUE(shownTitle.endsWith(QChar(0x2026))) << shownTitle.toStdString();

    // A copy of the complete list, so the later comparison covers names, symbols, layouts and
    // order and not just the number of projects.
    const auto projectsBefore = manager->state().projects;
    board->newProjectButton()->click();
    auto* sheet = board->editorSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QLineEdit*>("projectNameField")->setText(QString(10'000, QLatin1Char('n')));
    sheet->findChild<QPushButton*>("saveButton")->click();
    settle();
    EXPECT_EQ(manager->state().projects, projectsBefore) << "nothing lost, nothing added";
    ASSERT_TRUE(manager->message());
    EXPECT_TRUE(status().messageRow()->isVisible());
    // The refusal adds a message row, and the text typed was far too long. Neither may change the
    // size of the board or raise the width it needs.
    EXPECT_EQ(board->size(), before);
    EXPECT_LE(board->minimumSizeHint().width(), 600);
}

TEST_F(ProjectBoardTest, ARightToLeftNameStaysInsideTheConfirmationSentence) {
    // The two letters are written as UTF-8 bytes. In the result they stand between U+2068 and
    // U+2069, which isolate them, so the right-to-left name cannot reorder the English words and
    // the full stop around it.
    const QString message = ProjectBoard::removalMessage(std::string("\xD7\xA2\xD7\x91"));
    EXPECT_EQ(message, QStringLiteral("Windows in \u2068עב\u2069 will become unassigned. Select "
                                      "Unassigned to show them."));
}

TEST_F(ProjectBoardTest, AProjectNameIsNeverReadAsMarkup) {
    startWithWindows();
    manager->renameProject(project(2).id, "<b>Bold</b>");
    settle();
    showBoard();
    board->confirmRemoval(project(2));
    auto* informative = board->removalAlert()->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(informative, nullptr);
    // Qt guesses the format of a label's text by default and would show this name in bold. With
    // the format fixed to plain text, the brackets appear as they were typed.
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    EXPECT_TRUE(informative->text().startsWith("Windows in <b>Bold</b> will"));
}

// One notch of a mouse wheel, turned down (towards the user), with `modifiers` held.
void turnWheel(QWidget* target, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The event carries the local and the global position of the target's centre. Qt counts the
    // wheel in eighths of a degree, so 120 is a notch of 15 degrees; the pixel distance is left
    // empty, as with an ordinary mouse.
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    // Sent to the target directly, without going through the window, so the widget named in a test
    // case is the first to see it, wherever the pointer is.
    QCoreApplication::sendEvent(target, &wheel);
}

// With more projects than fit, the wheel moves the columns sideways, as it does the unassigned
// rows: over the region, with Shift or without, and with Shift over a column's list of windows
// (which scrolls up and down by itself without it).
TEST_F(ProjectBoardTest, TheWheelScrollsTheColumnsAndTheUnassignedRowsSideways) {
    startWithWindows(12, 1, 8);
    // Three projects and four more make seven. Their columns need at least 7 × 210 and 6 gaps of
    // 10, which is 1530, about twice the board's width, so the region has to scroll.
    for (int i = 0; i < 4; ++i)
        manager->addProject("Extra " + std::to_string(i), "folder");
    showBoard();
    settle();
    auto* region = board->columnRegion();
    // Development's twelve windows.
    auto* rowList = columns()[1]->findChild<QScrollArea*>(QStringLiteral("windowList"));
    ASSERT_NE(rowList, nullptr);
    struct Case {
        const char* where;
        QScrollBar* sideways;
        QWidget* target;
        Qt::KeyboardModifiers modifiers;
    };
    // Each row names the bar that should move and the widget the wheel is turned over. In the
    // third they differ: the event starts in a column's list and must end up moving the region.
    const Case cases[] = {
        {"columns", region->horizontalScrollBar(), region->viewport(), Qt::NoModifier},
        {"columns with Shift", region->horizontalScrollBar(), region->viewport(),
         Qt::ShiftModifier},
        {"a column's windows with Shift", region->horizontalScrollBar(), rowList->viewport(),
         Qt::ShiftModifier},
        {"unassigned rows", strip().rowsArea()->horizontalScrollBar(),
         strip().rowsArea()->viewport(), Qt::NoModifier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_GT(c.sideways->maximum(), 0) << "more than fits";
        // Back to the left end, because several cases share one bar and the case before has
        // already moved it. Without this a wheel that did nothing would pass.
        c.sideways->setValue(0);
        const int listScrolled = rowList->verticalScrollBar()->value();
        turnWheel(c.target, c.modifiers);
        EXPECT_GT(c.sideways->value(), 0) << "down moves right";
        EXPECT_EQ(rowList->verticalScrollBar()->value(), listScrolled);
    }
    // Without Shift a column's list scrolls itself.
    ASSERT_GT(rowList->verticalScrollBar()->maximum(), 0);
    region->horizontalScrollBar()->setValue(0);
    // The counterpart to the case with Shift: the same widget gets the same notch, and this time
    // the list takes it and the region must stay at 0.
    turnWheel(rowList->viewport());
    EXPECT_GT(rowList->verticalScrollBar()->value(), 0);
    EXPECT_EQ(region->horizontalScrollBar()->value(), 0);
}

// The unassigned rows lie clear of the strip's scroll bar, whether it shows or not, and the
// strip does not scroll up and down.
class UnassignedRowsTest : public ProjectBoardTest, public ::testing::WithParamInterface<int> {};

// Runs once for each count below. The layout differs between them because the scroll bar needs its
// room at the lower edge only when the rows are wider than the strip.
TEST_P(UnassignedRowsTest, AreNeverUnderTheStripsScrollBar) {
    const int unassigned = GetParam();
    startWithWindows(1, 1, unassigned);
    showBoard();
    settle();
    QScrollArea* area = strip().rowsArea();
    QScrollBar* bar = area->horizontalScrollBar();
    // A row is 260 wide, so three take 780 before any gap and exceed the board's 720, while a
    // single one fits easily.
    const bool scrolls = unassigned >= 3;  // three rows are wider than the board
    EXPECT_EQ(bar->maximum() > 0, scrolls);
    EXPECT_EQ(bar->isVisibleTo(area), scrolls);
    // The bar's place in the area (it floats inside a container of the area).
    const QRect barFrame(bar->mapTo(area, QPoint(0, 0)), bar->size());
    ASSERT_EQ(strip().rows().size(), std::size_t(unassigned));
    for (QWidget* row : strip().rows()) {
        const QRect rowFrame(row->mapTo(area, QPoint(0, 0)), row->size());
        // bottom() is the last pixel inside the row, so the highest allowed value is the
        // viewport's height less one.
        EXPECT_LE(rowFrame.bottom(), area->viewport()->height() - 1);
        EXPECT_GE(row->height(), row->sizeHint().height()) << "cut";
        if (scrolls) {
            EXPECT_LT(rowFrame.bottom(), barFrame.top()) << "covered by the scroll bar";
        }
    }
    // A row that was too tall for its area would give the strip a vertical range. Zero means that
    // nothing can be scrolled up or down.
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
}

// One row fits, three are just too wide, and thirty are far beyond the edge.
INSTANTIATE_TEST_SUITE_P(Counts, UnassignedRowsTest, ::testing::Values(1, 3, 30));

TEST_F(ProjectBoardTest, ANewProjectIsScrolledIntoView) {
    startWithWindows();
    for (int i = 0; i < 4; ++i)
        manager->addProject("Extra " + std::to_string(i), "folder");
    showBoard();
    settle();
    auto* region = board->columnRegion();
    // From the left end an eighth column is surely out of sight: seven columns with their gaps put
    // it at 1540 or further, outside a region of at most 720.
    region->horizontalScrollBar()->setValue(0);

    manager->addProject("Latest", "folder");
    settle();
    const auto shown = columns();
    ASSERT_EQ(shown.back()->project().name, "Latest");
    const QRect visible = region->viewport()->rect();
    // The column's place is measured in the viewport, so the scroll position is already included.
    // The whole column has to be visible, not just its edge.
    const QRect column(shown.back()->mapTo(region->viewport(), QPoint(0, 0)), shown.back()->size());
    EXPECT_TRUE(visible.contains(column))
        << "column at " << column.x() << " in " << visible.width();

    // Other changes leave the scroll position alone.
    region->horizontalScrollBar()->setValue(0);
    // A rename also causes a rebuild, but it adds no column. Scrolling on every rebuild would pull
    // the view away from what the user is looking at.
    manager->renameProject(project(0).id, "Home");
    settle();
    EXPECT_EQ(region->horizontalScrollBar()->value(), 0);
}

// What another program writes and the longest names a user can give: every text is shown on one
// line, without control characters, inside its own place, and nothing is left out.
TEST_F(ProjectBoardTest, TheLongestNamesAndTitlesStayInsideTheirPlaces) {
    // 64 characters: Hebrew, a bell, a tab and Latin letters.
    const std::string rightToLeft = "\xD7\xA4\xD7\xA8\xD7\x95\xD7\x99\xD7\xA7\xD7\x98";
    const auto longName = [&](int i) {
        // The number makes each name different. Six Hebrew letters take twelve bytes, so the
        // padding below goes by characters and not by size(), up to the limit of 64.
        std::string name = rightToLeft + "\x07\t" + std::to_string(i);
        while (graphemeCount(name) < 64)
            name += "m";
        return name;
    };
    std::string title = rightToLeft + "\x01\x1b[31m";
    while (title.size() < 4096)
        title += "title with a tab\tand an escape ";
    // The loop adds whole pieces and so may run past 4096; the rest is cut off here. The repeated
    // piece is plain ASCII, so the cut cannot split a character.
    title.resize(4096);

    writeRules();
    for (int i = 0; i < 100; ++i)
        fake.addWindow({.pid = editorPID, .title = title});
    for (int i = 0; i < 30; ++i)
        fake.addWindow({.pid = viewerPID, .title = title});
    startManager();
    // The three projects that exist already get their long names by renaming, and nine more are
    // added, which reaches the limit of twelve. The ASSERT there also shows that a name of exactly
    // 64 characters is accepted.
    for (std::size_t i = 0; i < 3; ++i)
        manager->renameProject(project(i).id, longName(int(i)));
    for (int i = 3; i < 12; ++i)
        ASSERT_TRUE(manager->addProject(longName(i), "folder")) << i;
    settle();
    showBoard();
    settle();

    const auto readable = [](const QString& text) {
        return std::none_of(text.begin(), text.end(),
                            [](QChar c) { return c.category() == QChar::Other_Control; });
    };
    // Maps a part into the coordinates of its place and asks whether it lies completely within. It
    // also holds for parts nested several levels deep, as long as `place` is one of their
    // ancestors.
    const auto inside = [](const QWidget* part, const QWidget* place) {
        return place->rect().contains(QRect(part->mapTo(place, QPoint(0, 0)), part->size()));
    };

    const auto shown = columns();
    ASSERT_EQ(shown.size(), 12u);
    for (ProjectColumn* column : shown) {
        auto* name = column->findChild<ElidedLabel*>(QStringLiteral("projectName"));
        auto* manage = column->findChild<QToolButton*>(QStringLiteral("manageButton"));
        ASSERT_TRUE(name && manage);
        EXPECT_TRUE(readable(name->shownText())) << name->shownText().toStdString();
        EXPECT_TRUE(inside(name, column));
        EXPECT_TRUE(inside(manage, column)) << "the menu button is pushed out";
        const QRect nameFrame(name->mapTo(column, QPoint(0, 0)), name->size());
        const QRect manageFrame(manage->mapTo(column, QPoint(0, 0)), manage->size());
        // Both can be inside the column and still lie on top of each other, so the name and the
        // menu button are compared with each other as well.
        EXPECT_FALSE(nameFrame.intersects(manageFrame));
    }

    // Every window has its row, each inside its list and clear of its neighbours.
    const auto checkRows = [&](const std::vector<WindowRow*>& rows, QWidget* place,
                               std::size_t count) {
        ASSERT_EQ(rows.size(), count);
        // Starts as a null rectangle, which intersects nothing, so the first row passes the check
        // against its neighbour without a special case.
        QRect previous;
        for (WindowRow* row : rows) {
            auto* text = row->findChild<ElidedLabel*>(QStringLiteral("windowTitle"));
            ASSERT_NE(text, nullptr);
            EXPECT_TRUE(readable(text->shownText()));
            EXPECT_LE(text->width(), row->width());
            const QRect frame(row->mapTo(place, QPoint(0, 0)), row->size());
            EXPECT_FALSE(frame.intersects(previous));
            EXPECT_TRUE(inside(row->assignButton(), row));
            previous = frame;
        }
    };
    auto* development = shown[1];
    auto* list = development->findChild<QScrollArea*>(QStringLiteral("windowList"));
    ASSERT_NE(list, nullptr);
    const auto listed = list->widget()->findChildren<WindowRow*>();
    // Measured against the list's content widget, which is as tall as all the rows together. Rows
    // scrolled out of view therefore still count as being inside.
    checkRows({listed.begin(), listed.end()}, list->widget(), 100);
    std::vector<WindowRow*> unassigned;
    for (QWidget* row : strip().rows())
        unassigned.push_back(qobject_cast<WindowRow*>(row));
    checkRows(unassigned, strip().rowsArea()->widget(), 30);
}

// A title of any length leaves its row's "⋯" button in the column (or the unassigned tile) and
// is cut short with an ellipsis, on one readable line.
TEST_F(ProjectBoardTest, EveryTitleElidesAndLeavesItsRowsMenuButtonReachable) {
    // Repeats a piece until the text is long enough and cuts it to `length` bytes. The Hebrew
    // piece has 9 bytes, so 240 bytes are 26 whole pieces and three letters of two bytes, and no
    // letter is cut in half.
    const auto repeated = [](std::string piece, std::size_t length) {
        std::string text;
        while (text.size() < length)
            text += piece;
        text.resize(length);
        return text;
    };
    const std::string titles[] = {
        "New Document (Draft) - Text Editor",
        repeated("Quarterly report draft ", 120),
        repeated("title with a tab\tand words ", 4096),
        // Hebrew, two bytes a letter, and a right-to-left override.
        "\xE2\x80\xAE" + repeated("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ", 240),
        "\x01\x1b[31m" + repeated("bell\x07 escape\x1b tab\t ", 200),
    };
    writeRules();
    // Each title goes to a column and to the strip, since the two places give a row different
    // widths. Each of them therefore ends up with as many rows as there are titles.
    for (const auto& title : titles) {
        fake.addWindow({.pid = editorPID, .title = title});
        fake.addWindow({.pid = viewerPID, .title = title});
    }
    startManager();
    showBoard();
    settle();
    ASSERT_EQ(board->width(), 720);

    const auto frameIn = [](const QWidget* part, const QWidget* place) {
        return QRect(part->mapTo(place, QPoint(0, 0)), part->size());
    };
    // Compares the left and right edges alone; right() is the last pixel inside, hence the strict
    // comparison with the width.
    const auto across = [](const QRect& frame, const QWidget* in) {
        return frame.left() >= 0 && frame.right() < in->width();
    };
    const auto checkRow = [&](WindowRow* row, QWidget* place) {
        const std::string title = row->window().title.substr(0, 30);
        SCOPED_TRACE(title);
        const QRect menuButton = frameIn(row->assignButton(), place);
        // Sideways only: a list's lower rows may be scrolled out of view.
        EXPECT_TRUE(across(menuButton, place))
            << "the ⋯ button at x " << menuButton.x() << " of " << place->width();
        const QRect text = frameIn(row->titleLabel(), place);
        EXPECT_LE(text.right(), menuButton.left()) << "the title runs under the ⋯ button";
        const ElidedLabel& label = *row->titleLabel();
        const QString shown = label.shownText();
        // The width inside the label's margins, which is what the text really gets. A label that
        // was squeezed to almost nothing would also avoid the button, so a least width is demanded
        // as well.
        const int room = label.contentsRect().width();
        EXPECT_GT(room, 40) << "the title keeps room to be read";
        // Cut short exactly when the whole title does not fit.
        EXPECT_EQ(shown.endsWith(QChar(0x2026)),
                  label.fontMetrics().horizontalAdvance(label.text()) > room)
            << shown.toStdString();
        // The shortened text with its ellipsis must fit too. With room for 150 pixels, a title of
        // 130 is shown whole, and one of 400 is cut so that the rest and the ellipsis take no more
        // than 150.
        EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), room);
        EXPECT_TRUE(std::none_of(shown.begin(), shown.end(),
                                 [](QChar c) { return c.category() == QChar::Other_Control; }));
    };

    auto* development = columns()[1];
    auto* list = development->findChild<QScrollArea*>(QStringLiteral("windowList"));
    ASSERT_NE(list, nullptr);
    const auto listed = list->widget()->findChildren<WindowRow*>();
    ASSERT_EQ(listed.size(), std::size(titles));
    for (WindowRow* row : listed) {
        checkRow(row, development);
        // The list's viewport can be narrower than the column, so a button within the column could
        // still be cut off by the list. Both are checked.
        EXPECT_TRUE(across(frameIn(row->assignButton(), list->viewport()), list->viewport()))
            << "the ⋯ button is outside the list's view";
    }
    ASSERT_EQ(strip().rows().size(), std::size(titles));
    for (QWidget* tile : strip().rows()) {
        auto* row = qobject_cast<WindowRow*>(tile);
        ASSERT_NE(row, nullptr);
        // A tile in the strip has no column around it, so the row serves as its own place, and the
        // button has to lie within the tile.
        checkRow(row, row);
    }
}

// The window list is drawn on the column's own fill, not on a box of its own.
TEST_F(ProjectBoardTest, TheWindowListShowsTheColumnsFill) {
    startWithWindows(1, 1, 0);
    showBoard();
    settle();
    // Grabs the whole board and not just the list, because the question is how the list's
    // background looks on top of the column's fill.
    const QImage image = board->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    auto* column = columns()[1];
    auto* list = column->findChild<QScrollArea*>(QStringLiteral("windowList"));
    ASSERT_NE(list, nullptr);
    const QRect listFrame(list->mapTo(board.get(), QPoint(0, 0)), list->size());
    const QRect columnFrame(column->mapTo(board.get(), QPoint(0, 0)), column->size());
    // There has to be free space under the single row, or the sample near the list's lower edge
    // would hit the row itself.
    ASSERT_GT(listFrame.height(), 80) << "room below the one row";
    // Below the row, left of the scroll bar; and the column's margin at the same height.
    const QColor listed = image.pixelColor(listFrame.center().x(), listFrame.bottom() - 4);
    const QColor fill = image.pixelColor(columnFrame.left() + 4, listFrame.bottom() - 4);
    // Both samples are taken at the same height, so a fill that changes from top to bottom would
    // not matter. A difference of 2 per channel is left for rounding when translucent colours are
    // blended.
    EXPECT_LE(std::abs(listed.red() - fill.red()), 2)
        << listed.name().toStdString() << " on " << fill.name().toStdString();
    EXPECT_LE(std::abs(listed.green() - fill.green()), 2);
    EXPECT_LE(std::abs(listed.blue() - fill.blue()), 2);
}

// A disabled toolbar button dims its symbol with its text: nothing of it is drawn bright.
TEST_F(ProjectBoardTest, ADisabledButtonDimsItsSymbolAsItsText) {
    startWithWindows();
    showBoard();
    settle();
    auto* arrange = toolbar().arrangeButton();
    // Counts the bright pixels of the button as it appears on the board. The picture is taken anew
    // at each call, so the same lambda serves before and after the pause.
    const auto lightInButton = [&] {
        const QImage image = board->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        return lightPixels(image,
                           QRect(arrange->mapTo(board.get(), QPoint(0, 0)), arrange->size()));
    };
    ASSERT_TRUE(arrange->isEnabled());
    EXPECT_GT(lightInButton(), 20) << "an enabled button shows its symbol and text bright";
    // Pausing is what disables the arrange button here. Its text and symbol must both fall to the
    // brightness limit of lightPixels or below, so that not one pixel counts as light.
    toolbar().pauseButton()->click();
    settle();
    ASSERT_FALSE(arrange->isEnabled());
    EXPECT_EQ(lightInButton(), 0);
}

TEST_F(ProjectBoardTest, RebuildsKeepTheScrollPositions) {
    writeRules();
    for (int i = 0; i < 6; ++i)
        fake.addWindow({.pid = viewerPID, .title = "picture " + std::to_string(i)});
    startManager();
    for (int i = 0; i < 4; ++i)
        manager->addProject("Extra " + std::to_string(i), "folder");
    showBoard();
    // Both bars are kept as pointers across the rebuilds below, so this also relies on the region
    // and the strip's area staying the same objects.
    auto* sideways = board->columnRegion()->horizontalScrollBar();
    auto* rows = strip().rowsArea()->horizontalScrollBar();
    // Seven columns need at least 1530 and six rows at least 1560. Less the board's width of 720
    // there is well over 300 and 100 to scroll, so the positions set next are not cut back.
    ASSERT_GT(sideways->maximum(), 300) << "seven columns do not fit";
    ASSERT_GT(rows->maximum(), 100) << "six rows do not fit";
    sideways->setValue(300);
    rows->setValue(100);

    fake.addWindow({.pid = editorPID, .title = "more notes"});
    manager->refreshWindows();
    settle();
    // Two different changes follow each other, one that adds a row and one that changes a
    // project's layout, and neither may move the view.
    manager->setLayout(WindowLayout::grid);
    settle();
    EXPECT_EQ(sideways->value(), 300);
    EXPECT_EQ(rows->value(), 100);
}

// Rebuilds keep the columns and rows, and delete what they replace; a row builds its menu only
// when asked, so the board's widgets follow its windows, not its history.
TEST_F(ProjectBoardTest, RebuildsLeaveNoWidgetsBehindAndRowsBuildTheirMenusWhenOpened) {
    startWithWindows(4, 4, 12);
    showBoard();
    settle();
    // Clears out widgets that were already waiting to be deleted, so that the number taken next is
    // the true starting point.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto widgets = QApplication::allWidgets().size();
    EXPECT_TRUE(board->findChildren<QMenu*>(QStringLiteral("assignMenu")).isEmpty());

    for (int i = 0; i < 5; ++i) {
        manager->renameProject(project(0).id, "Home " + std::to_string(i));
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Counts the widgets of the whole application, including windows without a parent. One
        // widget left behind per rebuild would show up in the first round, and the index in the
        // message tells when it began.
        EXPECT_EQ(QApplication::allWidgets().size(), widgets) << "after rebuild " << i;
    }
    ASSERT_EQ(columns()[0]->project().name, "Home 4");
    EXPECT_TRUE(board->findChildren<QMenu*>(QStringLiteral("assignMenu")).isEmpty());

    // The "…" button builds the menu it opens.
    ASSERT_FALSE(strip().rows().empty());
    auto* row = qobject_cast<WindowRow*>(strip().rows().front());
    ASSERT_NE(row, nullptr);
    row->assignButton()->click();
    // The menu opens without blocking the click, so the test waits until the application reports
    // an open popup.
    ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "assignMenu");
    // The row is the menu's parent, so the menu cannot outlive the row it acts on.
    EXPECT_EQ(menu->parent(), row);
    EXPECT_EQ(menu->actions().size(), 6);  // three projects, the submenu, a divider, unassign
    menu->hide();
}

TEST_F(ProjectBoardTest, ARebuildWaitsWhileAMenuIsOpen) {
    startWithWindows();
    showBoard();
    // A copy of the name, since the project in the manager is about to change while the board
    // should go on showing the old one.
    const std::string name = project(0).name;
    QMenu* menu = toolbar().layoutButton()->menu();
    // popup() returns at once, unlike exec(), so the test can go on and change the manager while
    // the menu is open.
    menu->popup(toolbar().layoutButton()->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == menu; }));

    manager->renameProject(project(0).id, "Home");
    settle();
    EXPECT_EQ(columns()[0]->project().name, name) << "the open menu's board stays as it was";
    EXPECT_EQ(menu->actions().size(), 5);

    // Closing the menu is the only thing that happens here; no further change comes from the
    // manager. The rebuild held back before has to start by itself.
    menu->hide();
    ASSERT_TRUE(waitUntil([&] { return columns()[0]->project().name == "Home"; }));

    // A menu deleted while it is open lets the rebuild go ahead as well.
    auto* other = new QMenu(board.get());
    other->addAction(QStringLiteral("Something"));
    other->popup(QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == other; }));
    manager->renameProject(project(0).id, "House");
    settle();
    EXPECT_EQ(columns()[0]->project().name, "Home");
    // The menu is deleted without being hidden first. If the board waited only for a menu to be
    // closed in the usual way, the postponed rebuild would never come.
    delete other;
    ASSERT_TRUE(waitUntil([&] { return columns()[0]->project().name == "House"; }));
}

// Choosing from the open menu: the menu closes, the manager changes, the board rebuilds the very
// button and items that were used, and nothing is touched after it is gone (ASan watches).
TEST_F(ProjectBoardTest, ChoosingFromTheOpenLayoutMenuRebuildsSafely) {
    startWithWindows();
    showBoard();
    // The second round uses the button and menu as the first rebuild left them, so it also shows
    // that they still work.
    for (const WindowLayout chosen : {WindowLayout::focus, WindowLayout::sideBySide}) {
        QMenu* menu = toolbar().layoutButton()->menu();
        menu->popup(toolbar().layoutButton()->mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == menu; }));
        const auto items = menu->actions();
        // The place in allWindowLayouts is also the place in the menu, as the layout test checks,
        // so the difference of the iterators can be used as the item's index.
        const auto index = std::find(allWindowLayouts.begin(), allWindowLayouts.end(), chosen) -
                           allWindowLayouts.begin();
        menu->setActiveAction(items[int(index)]);
        // Return triggers the active item and closes the menu, as a user's key press would. After
        // this `menu` and `items` may refer to deleted objects, so the checks below ask the
        // toolbar again.
        QTest::keyClick(menu, Qt::Key_Return);
        settle();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == nullptr; }));
        EXPECT_EQ(project(1).layout, chosen);
        EXPECT_EQ(toolbar().layoutButton()->text().toStdString(), displayName(chosen));
    }
}

TEST_F(ProjectBoardTest, ToolbarButtonsMakeTheirCalls) {
    writeRules();
    // The handle is kept because the test moves exactly this window behind the manager's back
    // later on and then looks for the write that puts it back.
    const WindowElement notes = fake.addWindow({.pid = editorPID, .title = "notes"});
    fake.addWindow({.pid = terminalPID, .title = "shell"});
    startManager();
    showBoard();
    EXPECT_EQ(toolbar().restoreButton()->toolTip(), "Restore windows hidden by Vormelo");
    EXPECT_EQ(toolbar().restoreButton()->accessibleName(), "Restore hidden windows");
    EXPECT_EQ(toolbar().settingsButton()->accessibleName(), "Settings");
    EXPECT_EQ(toolbar().quitButton()->toolTip(), "Quit Vormelo and restore hidden windows");
    EXPECT_EQ(toolbar().quitButton()->accessibleName(), "Quit Vormelo");

    // Settings: the manager's callback when set, nothing otherwise.
    toolbar().settingsButton()->click();
    // The click before this came while no callback was set and must have had no effect. The
    // counter then proves that the second click calls it exactly once.
    int shown = 0;
    manager->onShowSettings = [&] { ++shown; };
    toolbar().settingsButton()->click();
    EXPECT_EQ(shown, 1);

    // Refresh scans.
    const int scans = fake.scanCount();
    status().refreshButton()->click();
    settle();
    EXPECT_GT(fake.scanCount(), scans);

    // Arrange puts a window that the user moved back into the layout.
    const auto arranged = fake.window(notes)->frame;
    fake.updateWindow(notes, [](FakeWindow& w) { w.frame = {300, 300, 500, 400}; });
    // Forgets the writes made while the manager started, so that the moves found afterwards can
    // come only from the arrange button.
    fake.clearWrites();
    toolbar().arrangeButton()->click();
    settle();
    const auto moves = writesOf(FakeOperation::move);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().element, notes);
    // Compared with the frame noted before the window was moved. A move to any other place would
    // satisfy the checks on the write alone.
    EXPECT_EQ(fake.window(notes)->frame, arranged);

    // Restore brings back the window hidden in "Design".
    ASSERT_FALSE(manager->ownedMinimizations().empty());
    toolbar().restoreButton()->click();
    settle();
    EXPECT_TRUE(manager->ownedMinimizations().empty());
    // The manager's list could be emptied without anything being done, so the write to the window
    // system is checked as well.
    EXPECT_FALSE(writesOf(FakeOperation::restore).empty());
}

TEST_F(ProjectBoardTest, QuitEndsTheEventLoop) {
    startWithWindows();
    showBoard();
    bool timedOut = false;
    // Asking an event loop to quit has no effect before it runs. The zero timer therefore delays
    // the click until exec() has started.
    QTimer::singleShot(0, board.get(), [&] { toolbar().quitButton()->click(); });
    // A guard in case the button does not end the loop: after ten seconds it leaves with code 1
    // instead of hanging. Both timers belong to the board, so the long one goes with it in
    // TearDown and cannot write to `timedOut` later.
    QTimer::singleShot(10'000, board.get(), [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
}

// The board draws its own rounded, translucent shape; the host relies on clear corners.
TEST_F(ProjectBoardTest, PaintsARoundedDarkShapeWithClearCorners) {
    startWithWindows();
    showBoard();
    QImage image(board->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents. Starting from full transparency means that any opacity
    // found afterwards was painted by the board.
    image.fill(Qt::transparent);
    // With this flag alone the children are not drawn, so the samples below see the board's own
    // background and no button or label.
    board->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
    const QColor inside = image.pixelColor(image.width() / 2, 6);
    EXPECT_GT(inside.alpha(), 200);
    // Lightness runs from 0 to 255, so below 40 is very dark. The sample lies 6 pixels below the
    // upper edge, clear of the outline.
    EXPECT_LT(inside.lightness(), 40);
    // The 1 px outline is lighter than the fill just inside it.
    EXPECT_GT(image.pixelColor(image.width() / 2, 0).lightness(), inside.lightness());
}

// Nothing blurs what lies behind the board on this desktop: its material must hide it, so that
// the board looks the same over white windows as over black ones.
TEST_F(ProjectBoardTest, TheMaterialHidesWhatIsBehindTheBoard) {
    startWithWindows();
    showBoard();
    // Renders the background over a given colour. Whatever shines through makes the two pictures
    // differ, so comparing white with black tests the worst case.
    const auto over = [&](const QColor& behind) {
        QImage image(board->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(behind);
        board->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return image.convertToFormat(QImage::Format_ARGB32);
    };
    const QImage onWhite = over(Qt::white);
    const QImage onBlack = over(Qt::black);
    int differing = 0;
    // Inside the rounded shape (the corners are clear on purpose).
    for (int y = 16; y < onWhite.height() - 16; ++y) {
        for (int x = 16; x < onWhite.width() - 16; ++x) {
            const QColor a = onWhite.pixelColor(x, y), b = onBlack.pixelColor(x, y);
            // Takes the channel that differs most and counts the pixel if that is more than 2
            // steps, which leaves room for rounding but not for a visible shimmer.
            differing += std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                   std::abs(a.blue() - b.blue())}) > 2;
        }
    }
    EXPECT_EQ(differing, 0);

    // The other panels on the same material: the capsule's and the drop panel's darkening.
    for (const double darkening : {0.55, 0.72}) {
        QImage white(40, 40, QImage::Format_ARGB32), black(40, 40, QImage::Format_ARGB32);
        white.fill(Qt::white);
        black.fill(Qt::black);
        for (QImage* image : {&white, &black}) {
            // The painter lives for one round of the loop and so has finished with its image
            // before the pixels are read below.
            QPainter painter(image);
            ui::paintMaterial(painter, QRectF(0, 0, 40, 40), 8, darkening, 0.16);
        }
        const QColor a = white.pixelColor(20, 20), b = black.pixelColor(20, 20);
        EXPECT_LE(std::abs(a.red() - b.red()), 2) << darkening;
    }
}

// The rows a rebuild leaves, checked after each step of a sequence of manager changes: every
// window shown has exactly one row, in its project's column (or the unassigned strip), in the
// manager's order, showing its current title and subtitle; a window shown before keeps the very
// same row and a project its column; the rows of windows gone are deleted.
TEST_F(ProjectBoardTest, RebuildsKeepEachWindowsRowAndShowItsNewValue) {
    writeRules();
    std::vector<WindowElement> notes, shells, pictures;
    for (int i = 0; i < 3; ++i)
        notes.push_back(fake.addWindow({.pid = editorPID, .title = "notes " + std::to_string(i)}));
    for (int i = 0; i < 2; ++i)
        shells.push_back(
            fake.addWindow({.pid = terminalPID, .title = "shell " + std::to_string(i)}));
    for (int i = 0; i < 2; ++i) {
        pictures.push_back(
            fake.addWindow({.pid = viewerPID, .title = "picture " + std::to_string(i)}));
    }
    startManager();
    showBoard();
    settle();

    // Returns every row for an id and not just the first, so that a window shown twice is noticed
    // as well as one without a row.
    auto rowOf = [&](const Identifier& id) {
        std::vector<WindowRow*> found;
        for (auto* row : board->findChildren<WindowRow*>()) {
            if (row->window().id == id)
                found.push_back(row);
        }
        return found;
    };
    auto windowIDs = [&] {
        std::vector<Identifier> ids;
        for (const auto& window : manager->windows())
            ids.push_back(window.id);
        return ids;
    };

    // One change and its name for the trace. `reorders` marks a step that must alter the manager's
    // order of windows, which the loop then verifies before it looks at the rows.
    struct Step {
        const char* what;
        std::function<void()> change;
        bool reorders = false;
    };
    // The steps build on each other and must stay in this order. The closed notes[1] is not used
    // again, the window opened afterwards becomes notes[3], and once project(1) is deleted that
    // index means the project that followed it, the one renamed at the end.
    const Step steps[] = {
        {"nothing changes", [&] { manager->refreshWindows(); }},
        {"a project switch hides and shows windows",
         [&] { manager->switchProject(project(2).id, false); }},
        {"a title changes",
         [&] {
             fake.updateWindow(notes[0], [](FakeWindow& w) { w.title = "renamed notes"; });
             manager->refreshWindows();
         }},
        {"a window closes",
         [&] {
             fake.removeWindow(notes[1]);
             manager->refreshWindows();
         }},
        {"a window opens",
         [&] {
             notes.push_back(fake.addWindow({.pid = editorPID, .title = "notes new"}));
             manager->refreshWindows();
         }},
        {"a window moves to another project",
         [&] { manager->assignWindow(idOf(notes[0]), project(2).id); }},
        {"a window leaves its project",
         [&] { manager->assignWindow(idOf(shells[0]), std::nullopt); }},
        {"an unassigned window joins the empty project",
         [&] { manager->assignWindow(idOf(pictures[0]), project(0).id); }},
        {"the order changes",
         [&] {
             // A window brought to the front comes last in the stacking order a scan follows.
             manager->focusWindow(idOf(notes[2]));
             // The focus has to be carried out before the scan, or the scan would still find the
             // old stacking order.
             settle();
             manager->refreshWindows();
         },
         true},
        {"a project is removed, its windows become unassigned",
         [&] { manager->deleteProject(project(1).id); }},
        {"a project is added", [&] { ASSERT_TRUE(manager->addProject("Writing", "folder")); }},
        {"a project is renamed", [&] { manager->renameProject(project(1).id, "Studio"); }},
    };

    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // A QPointer turns null when its widget is deleted. That lets the test check that rows are
        // gone without touching freed memory, and a new row at the same address cannot be taken
        // for the old one.
        std::map<Identifier, QPointer<WindowRow>> rowsBefore;
        for (auto* row : board->findChildren<WindowRow*>())
            rowsBefore.emplace(row->window().id, row);
        std::map<Identifier, QPointer<ProjectColumn>> columnsBefore;
        for (auto* column : columns())
            columnsBefore.emplace(column->project().id, column);
        const auto orderBefore = windowIDs();

        step.change();
        settle();
        // Deletions come first and ordinary events after them, so that anything posted as a result
        // of a deletion is also done before the widgets are examined.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        // Guards the test itself: if the step did not change the order, the order check below
        // would prove nothing. Sorting both lists then shows that the windows are otherwise the
        // same.
        if (step.reorders) {
            auto sortedBefore = orderBefore;
            auto sortedAfter = windowIDs();
            ASSERT_NE(sortedAfter, orderBefore) << "the step must change the order";
            std::sort(sortedBefore.begin(), sortedBefore.end());
            std::sort(sortedAfter.begin(), sortedAfter.end());
            ASSERT_EQ(sortedAfter, sortedBefore) << "the same windows";
        }

        const auto shown = columns();
        ASSERT_EQ(shown.size(), manager->state().projects.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i]->project().id, project(i).id);
            // The header as a new column would show it: name, position, active mark.
            const QString name = QString::fromStdString(project(i).name);
            const bool active = manager->state().activeProjectID == project(i).id;
            EXPECT_EQ(shown[i]->findChild<ElidedLabel*>("projectName")->text(), name);
            EXPECT_EQ(shown[i]->projectButton()->toolTip(),
                      projectSwitchHelp(name, static_cast<int>(i)));
            EXPECT_EQ(shown[i]->projectButton()->isChecked(), active) << name.toStdString();
            // In a column the mark exists only while the project is active, so its presence is
            // compared and not its visibility.
            EXPECT_EQ(shown[i]->findChild<QLabel*>("activeCheckmark") != nullptr, active)
                << name.toStdString();
            const auto before = columnsBefore.find(project(i).id);
            // A project that was not there before the step has nothing to be compared with. For
            // the others the address must be the same, so the column was updated and not rebuilt.
            if (before != columnsBefore.end()) {
                EXPECT_EQ(shown[i], before->second.data()) << "the project keeps its column";
            }
        }
        // Per column, and the strip: the rows' positions along their list, in the manager's order.
        std::map<QWidget*, int> lastPlace;
        std::set<Identifier> present;
        for (const ManagedWindow& window : manager->windows()) {
            present.insert(window.id);
            const auto rows = rowOf(window.id);
            ASSERT_EQ(rows.size(), 1u) << window.title;
            WindowRow* row = rows.front();
            // A window new in this step may have a new row. One that was shown before must keep
            // its own, even when it has moved from a column to the strip or back.
            const auto before = rowsBefore.find(window.id);
            if (before != rowsBefore.end()) {
                EXPECT_EQ(row, before->second.data()) << window.title << " keeps its row";
            }
            EXPECT_TRUE(row->isVisible()) << window.title;
            EXPECT_EQ(row->titleLabel()->text(), displayTitle(window));
            EXPECT_EQ(row->subtitleLabel()->text(), windowSubtitle(window));
            EXPECT_EQ(row->windowButton()->accessibleName(), displayTitle(window));

            // The strip is the default, for windows without a project. If the window's project has
            // a column, that column replaces it.
            QWidget* place = &strip();
            for (auto* column : shown) {
                if (window.projectID == column->project().id)
                    place = column;
            }
            ASSERT_TRUE(place->isAncestorOf(row)) << window.title << " is in the wrong place";
            const QPoint corner = row->mapTo(place, QPoint(0, 0));
            // Tiles in the strip stand side by side and rows in a column below one another, so the
            // order is read from x in the one and from y in the other.
            const int along = place == &strip() ? corner.x() : corner.y();
            const auto last = lastPlace.find(place);
            if (last != lastPlace.end()) {
                EXPECT_GT(along, last->second) << window.title << " is out of order";
            }
            lastPlace[place] = along;
        }
        // Each window is known to have exactly one row by now. Equal totals therefore rule out any
        // further row for a window that no longer exists.
        EXPECT_EQ(board->findChildren<WindowRow*>().size(), qsizetype(present.size()));
        for (const auto& [id, row] : rowsBefore) {
            if (!present.contains(id)) {
                EXPECT_TRUE(row.isNull()) << "the row of a window gone is deleted";
            }
        }
    }
}

// A kept row or column acts on the current values: the assign menu a row built before lists the
// projects as they are now, and a column's rename starts from the project's current name.
TEST_F(ProjectBoardTest, KeptRowsAndColumnsActOnTheCurrentValues) {
    startWithWindows(1, 1, 1);
    showBoard();
    auto* row = qobject_cast<WindowRow*>(strip().rows().front());
    ASSERT_NE(row, nullptr);
    // Asking for the menu builds it, which is the point here: the row now holds one made from the
    // old list of projects. Its 6 entries are three projects, the submenu, a divider and the entry
    // to unassign.
    ASSERT_EQ(row->assignMenu()->actions().size(), 6);
    // Held as a QPointer so that the comparison after the rebuild is with a column that is known
    // to be alive.
    const QPointer<ProjectColumn> design = columns()[2];

    ASSERT_TRUE(manager->addProject("Writing", "folder"));
    manager->renameProject(project(2).id, "Studio");
    settle();
    // Without this check a new row would pass the test too, since it would read the current
    // projects anyway.
    ASSERT_EQ(strip().rows().front(), row);
    QStringList names;
    for (auto* action : row->assignMenu()->actions())
        names << action->text();
    // The added project makes seven entries, and the renamed one appears under its new name. The
    // empty text is the divider's.
    EXPECT_EQ(names, QStringList({"Personal", "Development", "Studio", "Writing",
                                  "Move all Viewer windows", "", "Unassign window"}));

    // The column is the same object as before the rename, so the draft below shows that its menu
    // reads the current project and not the value the column was created with.
    ASSERT_EQ(columns()[2], design.data());
    design->manageMenu()->findChild<QAction*>("renameProject")->trigger();
    ASSERT_TRUE(board->editor());
    EXPECT_EQ(board->editor()->projectID, project(2).id);
    EXPECT_EQ(board->editor()->name, "Studio");
}

}  // namespace
}  // namespace vormelo::testing
