// The application shell on the fake window system, with fake screens, a fake tray and a panel
// animator whose time the tests move.
#include "app/VormeloAppDelegate.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <utility>

#include "access/DesktopSpaceTransition.h"
#include "app/PanelDress.h"
#include "app/SingleInstance.h"
#include "app/update/UpdateController.h"
#include "gestures/TrackpadGestureController.h"
#include "gestures/fake/FakeGestureInput.h"
#include "manager/tests/ManagerFixture.h"
#include "notch/LocalMouseMonitor.h"
#include "notch/fake/ManualPanelAnimator.h"

namespace vormelo {
namespace {

using testing::ManualPanelAnimator;

// The offscreen platform's one screen is 800 × 600; framework y turns into Qt's y with its height.
const NotchScreen leftScreen{{0, 0, 800, 600}, {0, 0, 800, 600}, std::nullopt, std::nullopt, 0};
// Starts where the left screen ends, so x from 800 to 1599 belongs to it. The mouse position of
// FakeScreens decides which of the two the board goes to.
const NotchScreen rightScreen{
    {800, 0, 800, 600}, {800, 0, 800, 600}, std::nullopt, std::nullopt, 0};
// 720 × 480 centred on 400, hanging 18 below the top of the left screen.
const Rect leftBoardFrame{40, 102, 720, 480};

// The delegate holds this object by its base class and asks it again at each use, so a test can
// change the list, the main screen or the mouse after launch and the next call sees it.
class FakeScreens : public BoardScreens {
public:
    std::vector<NotchScreen> list{leftScreen, rightScreen};
    std::optional<NotchScreen> main = leftScreen;
    // Lies in the left screen; moving x to 1000 puts the mouse in the right one.
    Point mouse{100, 300};
    std::vector<NotchScreen> screens() const override { return list; }
    std::optional<NotchScreen> mainScreen() const override { return main; }
    Point mouseLocation() const override { return mouse; }
};

// What the delegate told its tray, kept outside the tray because the delegate owns that object.
// The record belongs to the fixture and can be read whether or not a tray exists.
struct TrayRecord {
    QIcon icon;
    QString toolTip;
    QString accessibleName;
    // Stays a null rectangle unless a test sets it. That is the case of a tray that cannot tell
    // where its icon is, which the tests of an icon of unknown place depend on.
    QRect geometry;
    // Turns null by itself when the menu is destroyed, so a comparison cannot meet a stale
    // address.
    QPointer<QMenu> menu;
    // Not owned. FakeTray sets it when made and clears it when destroyed; tests use it to report
    // clicks the way the desktop would.
    StatusTray* tray = nullptr;
};

class FakeTray : public StatusTray {
public:
    explicit FakeTray(TrayRecord& record) : record_(record) { record_.tray = this; }
    // Clears the pointer whichever tray set it. A replacement built before the old tray is gone
    // would therefore lose its entry, which is one reason to drop the old delegate before
    // launching again.
    ~FakeTray() override { record_.tray = nullptr; }
    void show(const QIcon& icon, const QString& toolTip, const QString& accessibleName) override {
        record_.icon = icon;
        record_.toolTip = toolTip;
        record_.accessibleName = accessibleName;
    }
    QRect geometry() const override { return record_.geometry; }
    void setMenu(QMenu* menu) override { record_.menu = menu; }

private:
    TrayRecord& record_;
};

// Presses "elsewhere on the desktop", some of them still on their way until deliverPending.
class FakeClickMonitor : public GlobalClickMonitor {
public:
    // Buttons are numbered as X does it: 1 is the left and 3 the right button. The tests let the
    // time rise from press to press, so that two presses are not taken for one.
    struct Press {
        QPoint position;
        int button;
        std::uint32_t time;
    };
    std::vector<Press> onTheWay;
    void deliverPending() override {
        // The list is emptied before the first callback runs. A press queued during delivery stays
        // for the next call, and the loop does not walk a vector that is changing under it.
        const auto presses = std::exchange(onTheWay, {});
        for (const Press& press : presses)
            onPress(press.position, press.button, press.time);
    }
};

// Accepts each order and moves nothing. It reports that it is not on the active space, so the
// tests end a transition themselves, with finish(true) or by quitting.
class NoAnchor : public SpaceAnchor {
public:
    void moveTo(Point) override {}
    void orderFront() override {}
    void orderOut() override {}
    AXError activateApplication() override { return AXError::success; }
    bool isOnActiveSpace() override { return false; }
};

// Drops the callback it is given, so no change of space reaches the transition during a test.
class SilentSpaceChanges : public SpaceChangeSource {
public:
    void startObserving(std::function<void()>) override {}
    void stopObserving() override {}
};

// A separator becomes an empty string. One comparison with an expected list then checks the texts,
// their order and the places of the dividers together.
std::vector<QString> titles(const QList<QAction*>& actions) {
    std::vector<QString> result;
    for (const QAction* action : actions)
        result.push_back(action->isSeparator() ? QString() : action->text());
    return result;
}

class AppDelegateTest : public testing::ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        // Nothing here may reach the developer's session: the instance socket lives in a
        // private runtime folder.
        runtime = folder / "runtime";
        std::filesystem::create_directories(runtime);
        // The XDG rules want the runtime folder open to its owner alone (mode 0700), and Qt
        // complains about other modes.
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        // The environment belongs to the whole process, so the value is put back in TearDown;
        // otherwise the tests after this one would look for sockets in a folder of this one.
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
        updates.log = [](const QString&) {};
    }
    void TearDown() override {
        // The delegate goes first: it refers to the manager, the screens and the tray record, and
        // its callbacks capture the fixture, so all of these have to be there while it is
        // destroyed.
        delegate.reset();
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        ManagerTest::TearDown();
    }

    // Builds the delegate without launching it. make() has to come first because the environment
    // takes *manager. Flags such as withClickMonitor and the instance have to be set before this
    // call or before launch(), since the factories read them when the delegate asks.
    VormeloAppDelegate& makeDelegate() {
        make();
        delegate = std::make_unique<VormeloAppDelegate>(AppDelegateEnvironment{
            .manager = *manager,
            .updates = updates,
            .gestures = gestures,
            .desktopTransition = transition,
            .screens = screens,
            .makeTray = [this] { return std::make_unique<FakeTray>(tray); },
            .makeBoardContent = [this](QWidget* parent) -> QWidget* {
                // Counts how often the content is built, which is how a test tells a kept board
                // from one made anew.
                ++boardContents;
                auto* content = new QLabel(QStringLiteral("board"), parent);
                // The name lets the launch test recognise this very widget as the panel's sliding
                // content.
                content->setObjectName(QStringLiteral("board content"));
                return content;
            },
            .makeSettingsContent = [this](QWidget* parent) -> QWidget* {
                ++settingsContents;
                return new QLabel(QStringLiteral("settings"), parent);
            },
            .log = [this](const std::string& line) { logLines.push_back(line); },
            .panelEnvironment =
                [this] {
                    auto manual = std::make_unique<ManualPanelAnimator>();
                    // Ownership moves into the panel environment on the next line; the raw pointer
                    // stays behind so that tests can end a slide with finish(). It names the
                    // animator made last and is valid as long as its panel.
                    animator = manual.get();
                    return PanelEnvironment{std::move(manual), [] { return false; }};
                },
            .compositing = [this] { return compositing; },
            .makeClickMonitor = [this]() -> std::unique_ptr<GlobalClickMonitor> {
                // Null is an allowed answer: the delegate then runs with the presses its own
                // application sees and no desktop-wide ones. Most tests here run like that.
                if (!withClickMonitor)
                    return nullptr;
                auto monitor = std::make_unique<FakeClickMonitor>();
                // The delegate owns the monitor; this pointer is good until the delegate lets go
                // of it.
                clickMonitor = monitor.get();
                return monitor;
            },
            .showWindowAccessHelp = [this](QWidget*) { ++helpShown; },
            .terminate = [this] { ++terminations; },
            .makeRidividaza =
                [this] {
                    // The controller gets the fake window system and the fixture's timers but no
                    // screens and no global monitor. The local monitor is the one source it is
                    // given, and the launch test expects hasMonitors() to be true with it.
                    return std::make_unique<RidividazaController>(RidividazaEnvironment{
                        .manager = *manager,
                        .windowAccess = fake,
                        .timers = timers,
                        .screens = [] { return std::vector<ControllerScreen>{}; },
                        .mouseLocation = nullptr,
                        .makeGlobalMonitor = nullptr,
                        .makeLocalMonitor = []() -> std::unique_ptr<MouseEventSource> {
                            return std::make_unique<LocalMouseMonitor>();
                        },
                        .panelEnvironment = nullptr,
                        .compositing = nullptr,
                        .log = nullptr,
                    });
                },
            .instance = instance.get(),
        });
        return *delegate;
    }
    // Leaves the delegate launched, its queued work done and the first slide finished, so a test
    // starts from a board at rest. The animator is used unchecked: launching must already have
    // made the board's panel, which holds even with no screen.
    VormeloAppDelegate& launch() {
        makeDelegate().applicationDidFinishLaunching();
        settle();
        animator->finish();
        return *delegate;
    }
    // Compares whole lines, so a test has to give the complete text, sizes included.
    bool logged(const std::string& line) const {
        return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
    }
    // Needs a launched delegate, because board() is dereferenced without a check.
    VormeloPanel& board() { return *delegate->board(); }

    std::filesystem::path runtime;
    QByteArray savedRuntime;
    UpdateController updates{nullptr, QVariantMap{}};
    FakeGestureInput gestureInput;
    TrackpadGestureController gestures{{gestureInput, mainThread, timers, nullptr}};
    // Read through the lambda in the transition each time it asks, so a test can launch normally
    // and turn full screen on just before a switch.
    bool fullScreen = false;
    // Has to stand before the transition, whose initialiser takes its address; members are
    // destroyed in reverse order, so it also outlives the transition.
    SilentSpaceChanges spaceChanges;
    DesktopSpaceTransition transition{{
        .frontmostFullScreenState = [this] { return std::optional<bool>(fullScreen); },
        .makeAnchor = []() -> std::unique_ptr<SpaceAnchor> { return std::make_unique<NoAnchor>(); },
        .mainScreenVisibleFrame =
            [] {
                return std::optional<Rect>(Rect{0, 0, 800, 600});
            },
        .spaceChanges = &spaceChanges,
        .scheduler = &timers,
    }};
    FakeScreens screens;
    TrayRecord tray;
    // Read when the delegate asks for its click monitor, so it has to be set before launch().
    bool withClickMonitor = false;
    FakeClickMonitor* clickMonitor = nullptr;
    ManualPanelAnimator* animator = nullptr;
    bool compositing = false;
    // Null unless a test fills it before launch(), because the environment receives the bare
    // pointer held at that moment. Declared before the delegate and so destroyed after it.
    std::unique_ptr<SingleInstance> instance;
    int boardContents = 0;
    int settingsContents = 0;
    int helpShown = 0;
    int terminations = 0;
    std::vector<std::string> logLines;
    // Declared last so that it would be destroyed first, even where TearDown has not reset it
    // already.
    std::unique_ptr<VormeloAppDelegate> delegate;
};

// --- Launch --------------------------------------------------------------------------------------

TEST_F(AppDelegateTest, LaunchShowsTheTrayIconStartsTheManagerAndShowsTheBoard) {
    // The settings are written before launch() because make() builds the manager inside it. The
    // expectation on gestures further down rests on this switch being on.
    auto state = PersistentState();
    state.settings.projectSwipeEnabled = true;
    writeSettings(state);
    launch();

    EXPECT_FALSE(tray.icon.isNull());
    EXPECT_EQ(tray.toolTip, "Vormelo");
    EXPECT_EQ(tray.accessibleName, "Vormelo projects");
    EXPECT_TRUE(manager->isMonitoring());
    EXPECT_TRUE(delegate->windowControlStarted());
    ASSERT_NE(delegate->ridividaza(), nullptr) << "window control starts the drag controller";
    EXPECT_TRUE(delegate->ridividaza()->hasMonitors());
    EXPECT_TRUE(static_cast<bool>(manager->onArrangementChanged));
    // Either result proves that a start was tried: an updater that could not start is expected to
    // leave a status instead.
    EXPECT_TRUE(updates.started() || updates.status().has_value()) << "the updater was started";
    EXPECT_EQ(gestures.status(), gesture_status::listening) << "gestures follow the state";

    ASSERT_NE(delegate->board(), nullptr);
    EXPECT_TRUE(board().isPresented());
    EXPECT_EQ(board().windowTitle(), "Vormelo Projects");
    // The frame counts y upwards from the bottom of the 600 high screen: 600 − 18 − 480 gives 102,
    // and (800 − 720) / 2 gives 40.
    EXPECT_EQ(board().restingFrame(), leftBoardFrame);
    EXPECT_EQ(board().minimumSize(), QSize(600, 400));
    EXPECT_EQ(board().maximumSize(), QSize(1000, 900));
    EXPECT_EQ(board().slidingContent()->objectName(), "board content");
    EXPECT_TRUE(board().contentView()->isAncestorOf(board().slidingContent()))
        << "the content sits in the clipping container";
    EXPECT_TRUE(logged("Vormelo UI board shown visible=1 size=720x480"));
}

// Both looks are tried on freshly launched delegates, since the look is chosen when the board is
// made. Translucency and the mask exclude each other: with a compositor the mask is empty, without
// one it is there and translucency is off.
TEST_F(AppDelegateTest, TheBoardIsTranslucentWithACompositorAndMaskedWithoutOne) {
    for (const bool withCompositor : {false, true}) {
        SCOPED_TRACE(withCompositor);
        compositing = withCompositor;
        // Ends the previous delegate before launch() makes a new manager and a new delegate. An
        // assignment alone would build the new one while the old one still exists.
        delegate.reset();
        launch();
        EXPECT_EQ(board().testAttribute(Qt::WA_TranslucentBackground), withCompositor);
        EXPECT_EQ(board().mask().isEmpty(), withCompositor);
        if (!withCompositor) {
            EXPECT_FALSE(board().mask().contains(QPoint(0, 0))) << "the corner is cut off";
        }
    }
}

TEST_F(AppDelegateTest, TheBoardIsMadeOnceAndFollowsTheMouseToTheSecondScreen) {
    launch();
    // The board has to be gone before the mouse moves: the next showBoard() then places it afresh
    // instead of finding it in front.
    board().orderOut();
    animator->finish();
    screens.mouse = {1000, 300};
    delegate->showBoard();
    animator->finish();

    EXPECT_EQ(boardContents, 1) << "the board is made on first use, then kept";
    EXPECT_EQ(board().sourceScreen(), rightScreen.frame);
    // The same place as on the left screen, moved by that screen's origin: 800 + (800 − 720) / 2
    // is 840, and y stays 600 − 18 − 480 = 102.
    EXPECT_EQ(board().restingFrame(), (Rect{840, 102, 720, 480}));
}

TEST_F(AppDelegateTest, WithoutAnyScreenTheBoardIsMadeButNotShownAndTheLineSaysSo) {
    // Both are cleared, because a remaining main screen could still serve as a place for the
    // board.
    screens.list.clear();
    screens.main.reset();
    fake.addWindow({.pid = editorPID, .title = "notes"});
    launch();
    // Taken after launch, which scans windows itself, so the comparison at the end measures what
    // showBoard() adds.
    const int scansBefore = fake.scanCount();
    delegate->showBoard();
    settle();

    ASSERT_NE(delegate->board(), nullptr);
    EXPECT_FALSE(board().isVisible());
    EXPECT_FALSE(board().isPresented());
    // The size is the panel's own and is logged although nothing is shown; visible=0 is what tells
    // the two cases apart.
    EXPECT_TRUE(logged("Vormelo UI board shown visible=0 size=720x480"));
    EXPECT_GT(fake.scanCount(), scansBefore) << "windows are refreshed all the same";
}

TEST_F(AppDelegateTest, SwipesAndSwitchPreparationsGoThroughTheDelegatesWiring) {
    const auto state = writeRules();
    fake.addWindow({.pid = editorPID, .title = "notes"});
    fake.addWindow({.pid = terminalPID, .title = "shell"});
    launch();
    ASSERT_TRUE(gestures.onSwipe);
    ASSERT_EQ(manager->state().activeProjectID, state.projects[1].id);

    // A swipe is an activating switch: with a full-screen window it waits for the transition.
    fullScreen = true;
    // One step forward from the active project at index 1 leads to index 2. The switch does not
    // happen yet: the full-screen answer makes the delegate's wiring begin a transition first.
    gestures.onSwipe(SwipeAction::horizontal(1));
    settle();
    EXPECT_TRUE(transition.inProgress());
    // The true answer lets the waiting switch go on. Nothing else would end the transition here,
    // as the anchor and the space changes are silent.
    transition.finish(true);
    settle();
    EXPECT_EQ(manager->state().activeProjectID, state.projects[2].id);
}

// --- The status item and the menus
// ----------------------------------------------------------------

// The projects of the first start, with Development active, then the commands.
std::vector<QString> expectedStatusMenu(bool paused) {
    // The empty strings are the separators, as titles() gives them. Tests trigger items by
    // position in this list: 4 shows the projects, 5 opens the settings, 7 is the pause item and
    // 10 quits. Another project or command in front moves them all.
    return {"Personal",
            "Development",
            "Design",
            "",
            "Show Projects",
            "Settings…",
            "",
            paused ? "Resume arrangement" : "Pause arrangement",
            "Restore hidden windows",
            "",
            "Quit Vormelo"};
}

// Gives one entry for each action, commands and separators included; those cannot be checked and
// count as false. A test interested in projects cuts the result to their number.
std::vector<bool> checkMarks(const QList<QAction*>& actions) {
    std::vector<bool> result;
    for (const QAction* action : actions)
        result.push_back(action->isChecked());
    return result;
}

// The menu has to be current at any moment, because a dbusmenu host reads it without opening it.
// Each round compares the whole menu and then uses the pause item to reach the state the next
// round expects.
TEST_F(AppDelegateTest, TheTrayGetsOneMenuThatFollowsThePauseAndTheActiveProject) {
    writeSettings(PersistentState());
    launch();
    QMenu* menu = delegate->statusMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(tray.menu, menu) << "the tray shows it by itself (XEmbed, dbusmenu)";
    EXPECT_LT(menu->palette().color(QPalette::Window).lightness(), 80) << "dark like the board";

    for (const bool paused : {false, true, false}) {
        SCOPED_TRACE(paused);
        ASSERT_EQ(manager->paused(), paused);
        // A dbusmenu host may read it without opening it first: it is current without a click.
        EXPECT_EQ(titles(menu->actions()), expectedStatusMenu(paused));
        for (const QAction* action : menu->actions())
            EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
        menu->actions().at(7)->trigger();  // the pause item does what it says
        settle();
    }
    // Three triggers from the unpaused start lead to paused, unpaused and paused again, so the
    // last state is paused and the item now offers to resume.
    EXPECT_TRUE(manager->paused());

    // Before it opens it is brought up to date again, even where no signal told of a change.
    const int count = int(menu->actions().size());
    // Sends the signal without opening the menu. The unchanged count shows that bringing it up to
    // date replaces entries and does not append a second set.
    emit menu->aboutToShow();
    EXPECT_EQ(int(menu->actions().size()), count);
    EXPECT_EQ(titles(menu->actions()), expectedStatusMenu(true));
    EXPECT_TRUE(board().isPresented()) << "the menu leaves the board alone";
}

TEST_F(AppDelegateTest, AProjectInTheTrayMenuSwitchesToItWithoutActivatingAWindow) {
    const auto state = writeRules();
    fake.addWindow({.pid = editorPID, .title = "notes"});
    fake.addWindow({.pid = terminalPID, .title = "shell"});
    launch();
    QMenu* menu = delegate->statusMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(manager->state().activeProjectID, state.projects[1].id);
    ASSERT_GE(menu->actions().size(), qsizetype(state.projects.size()));
    const std::size_t count = state.projects.size();
    auto marks = [&] {
        auto all = checkMarks(menu->actions());
        // The projects come first in the menu, so cutting the marks to their number drops the
        // commands.
        all.resize(count);
        return all;
    };
    std::vector<bool> expected(count, false);
    expected[1] = true;
    EXPECT_EQ(marks(), expected);

    struct Case {
        std::size_t chosen;
        const char* what;
    };
    // Choosing the active project again is a case of its own: a checkable action outside an
    // exclusive group turns its mark off when triggered, although the active project has not
    // changed and its mark has to stay.
    for (const Case c : {Case{2, "another project"}, Case{2, "the active one again"},
                         Case{0, "the first project"}}) {
        SCOPED_TRACE(c.what);
        menu->actions().at(int(c.chosen))->trigger();
        settle();
        EXPECT_EQ(manager->state().activeProjectID, state.projects[c.chosen].id);
        std::fill(expected.begin(), expected.end(), false);
        expected[c.chosen] = true;
        EXPECT_EQ(marks(), expected) << "only the active project is checked";
    }
    EXPECT_EQ(fake.activeWindow(), std::nullopt) << "as the board's buttons: no window activated";
}

TEST_F(AppDelegateTest, TheTrayMenuFollowsProjectsAddedAndRenamedAndKeepsAmpersands) {
    writeSettings(PersistentState());
    launch();
    QMenu* menu = delegate->statusMenu();
    ASSERT_NE(menu, nullptr);
    // Held by QPointer to see whether the menu is rebuilt: if the rename threw the actions away,
    // this would be null and differ from the last item.
    const QPointer<QAction> quitItem = menu->actions().back();
    auto state = manager->state();
    ASSERT_FALSE(state.projects.empty());

    manager->renameProject(state.projects[0].id, "Tom & Jerry");
    settle();
    // Qt takes a single ampersand in a menu text as the mark of a shortcut key, and a doubled one
    // as the character itself.
    EXPECT_EQ(menu->actions().at(0)->text(), "Tom && Jerry") << "no shortcut key";
    EXPECT_EQ(menu->actions().back(), quitItem.data()) << "a new name is changed in place";

    ASSERT_TRUE(manager->addProject("Research", "folder"));
    settle();
    auto expected = expectedStatusMenu(false);
    expected[0] = "Tom && Jerry";
    // Position 3 is just behind the three projects and before the first separator, so a new
    // project goes to the end of its group and the commands move down by one.
    expected.insert(expected.begin() + 3, "Research");
    EXPECT_EQ(titles(menu->actions()), expected);
}

TEST_F(AppDelegateTest, StatusMenuItemsReachTheirActions) {
    writeSettings(PersistentState());
    launch();
    QMenu* menu = delegate->statusMenu();
    ASSERT_NE(menu, nullptr);
    const auto actions = menu->actions();

    // The settings are opened first so that the next item has something to replace: Show Projects
    // has to present the board and hide the settings window as well.
    actions.at(5)->trigger();  // Settings…
    ASSERT_NE(delegate->settingsWindow(), nullptr);
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());
    actions.at(4)->trigger();  // Show Projects
    EXPECT_TRUE(board().isPresented());
    EXPECT_FALSE(delegate->settingsWindow()->isVisible());
    actions.at(10)->trigger();  // Quit Vormelo
    // The fixture's terminate just counts, so the test goes on after the quit item.
    EXPECT_EQ(terminations, 1);
}

// A tray that only reports the right click gets the menu popped up; one that opened it already
// (XEmbed) keeps it where it opened.
TEST_F(AppDelegateTest, ARightClickOpensTheMenuUnlessTheTrayHasOpenedIt) {
    launch();
    QMenu* menu = delegate->statusMenu();
    ASSERT_NE(menu, nullptr);
    tray.tray->onClick(StatusClick::right);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();

    // Stands for a tray that has opened the menu itself before it reports the click.
    menu->popup(QPoint(300, 200));
    ASSERT_TRUE(menu->isVisible());
    const QPoint opened = menu->pos();
    // The pointer is moved away from the open menu so that a second pop-up at the pointer would
    // show as a changed position.
    QCursor::setPos(QPoint(20, 20));
    tray.tray->onClick(StatusClick::right);
    EXPECT_EQ(menu->pos(), opened) << "no second pop-up";
    menu->hide();
    EXPECT_TRUE(board().isPresented());
}

TEST_F(AppDelegateTest, TheMainMenuGivesTheBoardAndTheSettingsTheirKeys) {
    launch();
    const auto& items = delegate->mainMenuActions();
    ASSERT_EQ(items.size(), 6u);
    std::vector<std::pair<QString, QKeySequence>> found;
    // A null entry in the list stands for a separator, and it is read as an empty text without a
    // shortcut.
    for (const QAction* action : items)
        found.emplace_back(action ? action->text() : QString(),
                           action ? action->shortcut() : QKeySequence());
    const std::vector<std::pair<QString, QKeySequence>> expected{
        {"Show Projects", {}},
        {"Settings…", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"", {}},
        {"Restore hidden windows", {}},
        {"", {}},
        {"Quit Vormelo", QKeySequence(Qt::CTRL | Qt::Key_Q)}};
    EXPECT_EQ(found, expected);

    // Ctrl+, in the board opens the settings; Ctrl+Q there quits.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&board()));
    // Qt matches shortcuts in the active window, hence the wait before each key press; without it
    // the key could go nowhere.
    QTest::keyClick(&board(), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_NE(delegate->settingsWindow(), nullptr);
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(delegate->settingsWindow()));
    // Escape closes the settings window (it only hides); Ctrl+Q there quits.
    QTest::keyClick(delegate->settingsWindow(), Qt::Key_Escape);
    EXPECT_FALSE(delegate->settingsWindow()->isVisible());
    delegate->showSettings();
    ASSERT_TRUE(QTest::qWaitForWindowActive(delegate->settingsWindow()));
    QTest::keyClick(delegate->settingsWindow(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(terminations, 1);
}

// isPresented() turns false as soon as the slide-out begins, whereas isVisible() stays true until
// animator->finish(). The toggle follows the first, so a click in between turns the slide round.
TEST_F(AppDelegateTest, ALeftClickTogglesTheBoardAlsoWhileItSlidesOut) {
    launch();
    ASSERT_TRUE(board().isPresented());

    tray.tray->onClick(StatusClick::left);
    EXPECT_FALSE(board().isPresented());
    EXPECT_TRUE(board().isVisible()) << "sliding out";

    tray.tray->onClick(StatusClick::left);
    EXPECT_TRUE(board().isPresented()) << "a click during the slide-out shows it again";
    animator->finish();
    EXPECT_TRUE(board().isVisible());

    manager->togglePause();
    tray.tray->onClick(StatusClick::left);
    animator->finish();
    EXPECT_FALSE(board().isVisible()) << "pausing does not change the left click";
}

// A StatusNotifierItem's rectangle is unknown: the press of a click on it is a press in
// another program, heard before the tray reports the click. Each step: the presses the desktop
// monitor hears (some only when asked for what is on its way), the left click the tray reports,
// and whether the board is shown once the slides are over.
TEST_F(AppDelegateTest, ALeftClickOnAnIconOfUnknownPlaceTogglesTheBoardOnce) {
    withClickMonitor = true;
    launch();
    ASSERT_NE(clickMonitor, nullptr);
    // The board covers x 40 to 759 and y 18 to 497 in Qt's coordinates, so this point lies outside
    // it.
    const QPoint icon(5, 590);  // nothing of ours is there
    ASSERT_EQ(QApplication::topLevelAt(icon), nullptr);
    std::uint32_t time = 1000;

    // heard reaches the delegate before the tray's click; onItsWay waits until the delegate calls
    // deliverPending() while it handles the click; none is a click without a mouse.
    enum class PressIs { heard, onItsWay, none };
    struct Step {
        const char* what;
        PressIs press;
        int button;
        bool shown;
    };
    const Step steps[] = {
        {"the press closed the board, the click keeps it closed", PressIs::heard, 1, false},
        {"a click on the icon of a closed board shows it", PressIs::heard, 1, true},
        {"the press reaches us after the click's report", PressIs::onItsWay, 1, false},
        {"and again: shown", PressIs::onItsWay, 1, true},
        {"a click without a press (the keyboard) toggles", PressIs::none, 0, false},
        {"and shows it again", PressIs::none, 0, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Each step starts from the opposite of the state it expects, so a click that did nothing
        // would fail. The order of the steps therefore matters.
        ASSERT_EQ(board().isVisible(), !step.shown);
        // The time moves on by 100 in each step, so a press cannot be mistaken for the one before.
        // In the steps with none it is built but not sent.
        const FakeClickMonitor::Press press{icon, step.button, time += 100};
        if (step.press == PressIs::heard)
            clickMonitor->onPress(press.position, press.button, press.time);
        else if (step.press == PressIs::onItsWay)
            clickMonitor->onTheWay.push_back(press);
        tray.tray->onClick(StatusClick::left);
        animator->finish();
        EXPECT_EQ(board().isVisible(), step.shown);
        // Shows that the delegate asked for presses on their way when there were some: in the
        // third step the late press closes the board during the click, and the click then leaves
        // it closed.
        EXPECT_TRUE(clickMonitor->onTheWay.empty());
    }

    // A left press elsewhere closed the board; a later click on the icon has a press of its own.
    clickMonitor->onPress(icon, 1, time += 100);
    animator->finish();
    ASSERT_FALSE(board().isVisible());
    // Finds the board closed and closes nothing. The click after it belongs to this press and not
    // to the one 100 earlier, so it shows the board.
    clickMonitor->onPress(icon, 1, time += 100);
    tray.tray->onClick(StatusClick::left);
    animator->finish();
    EXPECT_TRUE(board().isVisible());

    // A right press that closed it is no left click's: the next report shows it.
    clickMonitor->onPress(icon, 3, time += 100);
    animator->finish();
    ASSERT_FALSE(board().isVisible());
    // The last press that closed the board had button 3, and a left click cannot stem from it; the
    // click counts as a new one and toggles the closed board open.
    tray.tray->onClick(StatusClick::left);
    animator->finish();
    EXPECT_TRUE(board().isVisible());
}

// During the slide-out the board is no longer presented: a press then closes nothing, so the
// click that follows shows the board again, as a click on a known icon does.
TEST_F(AppDelegateTest, AClickOnAnIconOfUnknownPlaceDuringTheSlideOutShowsTheBoard) {
    withClickMonitor = true;
    launch();
    const QPoint icon(5, 590);
    // Starts the slide-out and leaves it running, because finish() is not called: the board is
    // still visible but no longer presented.
    tray.tray->onClick(StatusClick::left);
    ASSERT_FALSE(board().isPresented());
    ASSERT_TRUE(board().isVisible()) << "sliding out";
    clickMonitor->onPress(icon, 1, 2000);
    tray.tray->onClick(StatusClick::left);
    EXPECT_TRUE(board().isPresented());
    animator->finish();
    EXPECT_TRUE(board().isVisible());
}

// --- Outside clicks
// ---------------------------------------------------------------------------------

TEST_F(AppDelegateTest, OutsideClickRules) {
    // Set before launch so that this icon has a known place: x 700 to 723 and y 0 to 23, which
    // holds the point (710, 10) tried below.
    tray.geometry = QRect(700, 0, 24, 24);
    launch();
    const QRect boardRect = board().frameGeometry();
    auto* popup = new QWidget(&board(), Qt::Popup);
    // Overlaps the board's corner by a few pixels and reaches well beyond it. Its own bottom right
    // corner is outside the board, so the pop-up case passes on the window and not on the
    // position.
    popup->setGeometry(boardRect.right() - 10, boardRect.bottom() - 10, 100, 100);
    popup->show();
    // It is never shown. The rule gets the window as an argument, so an existing widget that does
    // not belong to the board is enough.
    auto* settings = new QWidget;  // another window of ours
    std::unique_ptr<QWidget> settingsOwner(settings);

    struct Case {
        const char* name;
        QPoint position;
        QWidget* window;
        bool staysUp;
    };
    const Case cases[] = {
        {"inside the board", boardRect.center(), &board(), true},
        {"in a pop-up of the board", popup->geometry().bottomRight(), popup, true},
        {"on the tray icon", QPoint(710, 10), nullptr, true},
        {"in another program", QPoint(5, 590), nullptr, false},
        {"in another window of ours", QPoint(5, 590), settings, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case; a dismissal logged by an earlier one would otherwise count for
        // this one.
        logLines.clear();
        // Brings the board back after a case that dismissed it, so the order of the cases does not
        // matter.
        delegate->showBoard();
        animator->finish();
        delegate->dismissBoardIfOutside(c.position, c.window);
        animator->finish();
        EXPECT_EQ(board().isVisible(), c.staysUp);
        EXPECT_EQ(logged("Vormelo UI outside dismissal"), !c.staysUp);
    }
    delete popup;
}

TEST_F(AppDelegateTest, APressInTheBoardWindowKeepsItAndOneInAnotherWindowOfOursDismissesIt) {
    launch();
    // True although the fixture gives no desktop-wide monitor here: the delegate's watch on the
    // application's own events counts too.
    ASSERT_TRUE(delegate->hasClickMonitors());
    // Through the platform, as a real press arrives: the application's filter sees it.
    QTest::mousePress(board().windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseRelease(board().windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    animator->finish();
    EXPECT_TRUE(board().isVisible());

    QWidget other;
    // Ends at x 29, left of the board's edge at 40, so the press below is outside the board by
    // position as well as by window.
    other.setGeometry(0, 0, 30, 30);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QTest::mousePress(other.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(other.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    animator->finish();
    EXPECT_FALSE(board().isVisible());
    EXPECT_TRUE(logged("Vormelo UI outside dismissal"));
}

// The desktop-wide monitor hears our own presses too, sometimes after we have handled them and
// the menu they chose from has closed, so that nothing of ours is under the pointer any more.
TEST_F(AppDelegateTest, ADesktopPressOurWindowAlreadyReceivedKeepsTheBoard) {
    launch();
    // The server time of the press, as the board's window received it.
    struct PressTime : QObject {
        std::optional<ulong> time;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonPress)
                time = static_cast<QMouseEvent*>(event)->timestamp();
            // Returning false passes the press on, so the board and the delegate handle it as if
            // nobody had looked.
            return false;
        }
    } pressTime;
    board().windowHandle()->installEventFilter(&pressTime);
    QTest::mouseClick(board().windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_TRUE(pressTime.time);
    // The monitor reports times with 32 bits while Qt keeps them in an unsigned long; the value is
    // brought to the monitor's width before it is handed over.
    const auto time = static_cast<std::uint32_t>(*pressTime.time);

    const QPoint nothingOfOurs(5, 590);
    ASSERT_EQ(QApplication::topLevelAt(nothingOfOurs), nullptr);
    // By its place this press would dismiss the board: it is outside and no window of ours is
    // there. Its time equals that of the press the board has already received, and this alone
    // makes the delegate pass over it.
    delegate->globalPress(nothingOfOurs, 1, time);
    animator->finish();
    EXPECT_TRUE(board().isVisible()) << "the same press, heard twice";

    delegate->globalPress(nothingOfOurs, 1, time + 500);
    animator->finish();
    EXPECT_FALSE(board().isVisible()) << "a press elsewhere, later";
}

TEST_F(AppDelegateTest, AClickElsewhereWithAMenuOpenWaitsForTheMenuToClose) {
    launch();
    QMenu menu(&board());  // a context menu of the board
    menu.addAction(QStringLiteral("Rename"));
    menu.popup(board().frameGeometry().center());
    ASSERT_TRUE(menu.isVisible());
    EXPECT_EQ(delegate->trackingMenuCount(), 1u) << "menus are tracked from their opening";

    delegate->dismissBoardIfOutside(QPoint(5, 590), nullptr);
    animator->finish();
    EXPECT_TRUE(board().isVisible()) << "the click belongs to the menu";
    // The dismissal is remembered, not dropped. It is carried out when the last tracked menu
    // closes, and it logs a line of its own.
    EXPECT_TRUE(delegate->dismissAfterMenuTracking());
    EXPECT_FALSE(logged("Vormelo UI outside dismissal"));

    menu.hide();
    animator->finish();
    EXPECT_EQ(delegate->trackingMenuCount(), 0u);
    EXPECT_FALSE(board().isVisible());
    EXPECT_FALSE(delegate->dismissAfterMenuTracking());
    EXPECT_TRUE(logged("Vormelo UI menu outside dismissal"));
}

TEST_F(AppDelegateTest, AClickOutsideTheOpenStatusMenuClosesItAndThenTheBoard) {
    launch();
    tray.tray->onClick(StatusClick::right);
    QPointer<QMenu> menu = delegate->statusMenu();
    ASSERT_NE(menu, nullptr);
    // The presses below go through the menu's native window, which has to be on the screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    EXPECT_EQ(delegate->trackingMenuCount(), 1u);

    // A press inside the menu is the menu's own: the board stays, nothing is pending.
    QTest::mousePress(menu->windowHandle(), Qt::LeftButton, {}, QPoint(2, 2));
    // A press within the menu must leave no dismissal waiting, or choosing an item would close the
    // board too.
    EXPECT_FALSE(delegate->dismissAfterMenuTracking());
    EXPECT_TRUE(menu->isVisible());

    // The open menu holds the pointer, so a press elsewhere is delivered to it; it closes the
    // menu, and the board goes with it.
    const QPoint elsewhere = menu->mapFromGlobal(QPoint(5, 595));
    QTest::mousePress(menu->windowHandle(), Qt::LeftButton, {}, elsewhere);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull() || !menu->isVisible(); }));
    animator->finish();
    EXPECT_FALSE(board().isVisible());
    EXPECT_TRUE(logged("Vormelo UI menu outside dismissal"));
    EXPECT_EQ(delegate->trackingMenuCount(), 0u);
}

TEST_F(AppDelegateTest, AMenuClosingWithoutAnOutsideClickLeavesTheBoard) {
    launch();
    auto* menu = new QMenu;
    menu->popup(QPoint(10, 10));
    delete menu;  // gone while open: it never reports its closing
    // The count has to drop when a menu is destroyed too. A menu counted for good would keep later
    // outside clicks waiting for a close that does not come.
    EXPECT_EQ(delegate->trackingMenuCount(), 0u);
    QMenu second;
    second.popup(QPoint(10, 10));
    second.hide();
    animator->finish();
    EXPECT_TRUE(board().isVisible());
    EXPECT_FALSE(logged("Vormelo UI menu outside dismissal"));
}

TEST_F(AppDelegateTest, ASheetOnTheBoardBlocksOutsideDismissalAndHidingForTheSettings) {
    launch();
    QDialog sheet(&board());
    // Being window-modal to the board is what makes the dialog its sheet.
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    ASSERT_TRUE(board().hasAttachedSheet());

    delegate->dismissBoardIfOutside(QPoint(5, 590), nullptr);
    // With a sheet attached the settings open beside the board. Hiding the board would take the
    // sheet away with the user's unfinished input.
    delegate->showSettings();
    animator->finish();
    EXPECT_TRUE(board().isPresented());
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());

    sheet.hide();
    delegate->showSettings();
    animator->finish();
    EXPECT_FALSE(board().isVisible()) << "without the sheet the settings replace the board";
}

// --- The settings window
// ----------------------------------------------------------------------------

TEST_F(AppDelegateTest, ClosingTheSettingsOnlyHidesThemAndTheSameWindowComesBack) {
    launch();
    delegate->showSettings();
    // Would turn null if closing destroyed the window, which is what the later check looks for.
    const QPointer<SettingsWindow> window = delegate->settingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Vormelo Settings");
    EXPECT_EQ(window->size(), QSize(560, 660));
    EXPECT_EQ(window->minimumSize(), QSize(500, 480));
    // A property set from outside survives just as long as this widget does, so finding 42 again
    // proves that the content was kept and not rebuilt.
    window->content()->setProperty("scrolled", 42);  // state of the view

    EXPECT_FALSE(window->close()) << "the close is refused";
    EXPECT_FALSE(window->isVisible());
    ASSERT_NE(window, nullptr) << "closing does not destroy it";

    delegate->showSettings();
    EXPECT_EQ(delegate->settingsWindow(), window.data());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->content()->property("scrolled").toInt(), 42);
    EXPECT_EQ(settingsContents, 1);
}

TEST_F(AppDelegateTest, ShowProjectsWithASettingsSheetBringsTheSettingsForward) {
    launch();
    delegate->showSettings();
    animator->finish();
    ASSERT_FALSE(board().isVisible());
    // Its parent is the content, but window modality works on the whole window, so the settings
    // window counts as having a sheet.
    QDialog sheet(delegate->settingsWindow()->content());
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();

    delegate->showBoard();
    animator->finish();
    EXPECT_FALSE(board().isVisible());
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());

    sheet.hide();
    delegate->showBoard();
    animator->finish();
    EXPECT_TRUE(board().isVisible());
    EXPECT_FALSE(delegate->settingsWindow()->isVisible());
}

// --- Reopen, help and quit
// ---------------------------------------------------------------------------

TEST_F(AppDelegateTest, StartingVormeloAgainShowsTheBoard) {
    // Made and claimed before launch(), because makeDelegate() hands over the pointer it finds
    // then. Its socket is in the private runtime folder.
    instance = std::make_unique<SingleInstance>();
    ASSERT_EQ(instance->claim(), SingleInstance::Role::primary);
    launch();
    board().orderOut();
    animator->finish();
    ASSERT_FALSE(board().isVisible());

    SingleInstance second;
    EXPECT_EQ(second.claim(), SingleInstance::Role::secondary);
    // The second claim reaches the first instance through the socket, so events have to run before
    // the delegate hears of it. Being presented is enough to check; the slide would need finish().
    EXPECT_TRUE(QTest::qWaitFor([&] { return board().isPresented(); }));
}

TEST_F(AppDelegateTest, TheManagersHelpRequestOpensTheWindowAccessHelp) {
    launch();
    manager->openAccessibilitySettings();
    EXPECT_EQ(helpShown, 1);
}

TEST_F(AppDelegateTest, QuitStopsGesturesEndsTheTransitionAndRestoresEveryHiddenWindow) {
    auto state = writeRules();
    state.settings.projectSwipeEnabled = true;
    writeSettings(state);
    const auto editor = fake.addWindow({.pid = editorPID, .title = "notes"});
    const auto terminal = fake.addWindow({.pid = terminalPID, .title = "shell"});
    launch();
    ASSERT_TRUE(fake.window(terminal)->minimized) << "Design is not active";
    ASSERT_FALSE(fake.window(editor)->minimized);
    ASSERT_EQ(gestures.status(), gesture_status::listening);

    // Switched on after launch, so that the launch itself runs without a transition and the next
    // begin() has to wait.
    fullScreen = true;
    bool answered = false;
    transition.begin([&](bool) { answered = true; });
    ASSERT_TRUE(transition.inProgress());

    delegate->applicationWillTerminate();
    settle();
    EXPECT_EQ(gestures.status(), gesture_status::off);
    EXPECT_FALSE(transition.inProgress());
    // An answer, even a refusal, would let the switch's callback run in the middle of quitting,
    // while hidden windows are being restored.
    EXPECT_FALSE(answered) << "the pending switch is dropped, not answered";
    EXPECT_FALSE(fake.window(terminal)->minimized);
    EXPECT_TRUE(manager->ownedMinimizations().empty());
    EXPECT_FALSE(delegate->hasClickMonitors());
    ASSERT_NE(delegate->ridividaza(), nullptr);
    EXPECT_FALSE(delegate->ridividaza()->hasMonitors()) << "the drag controller stopped";
    EXPECT_FALSE(static_cast<bool>(manager->onArrangementChanged));

    // Nothing the delegate wired acts any more.
    manager->setAppRule("org.example.Editor", std::nullopt);
    settle();
    // Changing a rule alters the manager's state, which the gestures followed while the delegate
    // was wired. They stay off, so that link is cut.
    EXPECT_EQ(gestures.status(), gesture_status::off);
}

// --- The board's dress --------------------------------------------------------------------------

TEST(PanelDressTest, WithoutACompositorTheCornersAreCutOffAtEverySize) {
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel.resize(720, 480);
    dressBoardPanel(panel, false);
    panel.show();  // a hidden widget keeps its resize events until it is shown
    EXPECT_FALSE(panel.testAttribute(Qt::WA_TranslucentBackground));
    // The second size is the real test: the mask has to be made anew on a resize, not just when
    // the panel is dressed.
    for (const QSize size : {QSize(720, 480), QSize(600, 400)}) {
        panel.resize(size);
        const QRegion mask = panel.mask();
        const int w = size.width(), h = size.height();
        EXPECT_TRUE(mask.contains(QPoint(w / 2, h / 2)));
        EXPECT_TRUE(mask.contains(QPoint(w / 2, 1)));
        for (const QPoint corner :
             {QPoint(1, 1), QPoint(w - 2, 1), QPoint(1, h - 2), QPoint(w - 2, h - 2)})
            EXPECT_FALSE(mask.contains(corner)) << corner.x() << "," << corner.y();
        // QRect's right edge is x + width − 1, so 599 is the limit for a panel 600 wide. A mask
        // left over from the 720 width would reach 719 and fail here.
        EXPECT_LE(mask.boundingRect().right(), w - 1);
    }
}

// The compositor blends the corners here, so no mask is wanted: a mask cuts whole pixels and would
// give the rounded corners a jagged edge.
TEST(PanelDressTest, WithACompositorThePanelIsTranslucentAndUnmasked) {
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel.resize(720, 480);
    dressBoardPanel(panel, true);
    EXPECT_TRUE(panel.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(panel.mask().isEmpty());
}

}  // namespace
}  // namespace vormelo
