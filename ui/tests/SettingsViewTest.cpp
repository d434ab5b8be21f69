/*
 * Drives the settings form the way a user would, finding widgets by object or accessible name,
 * operating them, and then checking the manager's state, the saved file and the form's texts. Data
 * runs in a loop: a control changes a value through the manager, the manager saves it, and the
 * view replaces its whole form with one built from the new state. A widget pointer may therefore
 * belong to a replaced form after the next settle, which is why the tests look widgets up again. A
 * test first writes any saved state it needs, then starts the manager, then opens the view. Fakes
 * and a local feed stand in for windows, gestures, running apps and update servers.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/update/tests/FakeUpdateDriver.h"
#include "app/update/tests/FeedDriverFixture.h"
#include "gestures/fake/FakeGestureInput.h"
#include "manager/tests/ManagerFixture.h"
#include "ui/AppIcon.h"
#include "ui/PermissionCard.h"
#include "ui/SettingsView.h"
#include "ui/UiColours.h"
#include "ui/tests/PixelProbe.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so the overloads must live in the
// namespace of the Qt types. The macros matter when Qt was built inside a custom namespace;
// otherwise they expand to nothing.
QT_BEGIN_NAMESPACE
// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
// Joins the entries with commas, so a failed comparison of a menu or a row order shows both lists
// in readable form.
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace vormelo {
namespace {

// Records the addresses QDesktopServices::openUrl is asked to open, instead of a browser.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    // Kept in the order of the calls, so back() is the page opened by the latest click.
    std::vector<QUrl> opened;

public slots:
    // Called by name: setUrlHandler receives the string "open" and invokes the slot through the
    // meta-object. Renaming it, or dropping Q_OBJECT or the moc include at the end, breaks the
    // link without a compile error at the call.
    void open(const QUrl& url) { opened.push_back(url); }
};

// Puts a SettingsView on top of the manager that ManagerTest provides. startManager() must come
// before open() and changeSettings(), because both dereference the manager. State changed before
// open() is part of the first form; state changed afterwards reaches the screen through a rebuild,
// which settle() lets happen.
class SettingsViewTest : public testing::ManagerTest {
protected:
    void SetUp() override {
        // The base is set up first and torn down last, so its parts are there for as long as the
        // members added here use them.
        ManagerTest::SetUp();
        // Desktop entries and icons are looked up under these, never in the user's own folders.
        const auto home = folder / "home";
        const auto runtime = folder / "runtime";
        // The data folder has to exist beforehand, because one test writes a desktop entry
        // straight into it and an ofstream creates no folders.
        std::filesystem::create_directories(home / "data" / "applications");
        std::filesystem::create_directories(folder / "system");
        std::filesystem::create_directories(runtime);
        // The runtime folder must be accessible to its owner alone (mode 0700); the XDG rules
        // demand it and Qt checks it.
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (folder / "system").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // Fixes the process-wide default locale, so that text which depends on it does not vary
        // with the language of the machine running the tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Takes things down from the top: the view was built over the manager, the gestures and the
    // update controller, so it goes before all of them.
    void TearDown() override {
        view.reset();
        updates.reset();
        // The controller is a member and lives on until the fixture itself is destroyed, so it is
        // stopped here while the base's thread and timers are still set up.
        gestures.stop();
        // Forms replaced by rebuilds are deleted once control is back in the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ManagerTest::TearDown();
    }

    // The view over the started manager, shown; `driver` absent: a build without updates.
    SettingsView& open(std::unique_ptr<UpdateDriving> driver = nullptr) {
        // Must be read before the move below, which leaves the pointer null.
        const bool hasDriver = driver != nullptr;
        // Replaces the former controller at once, so a test that opens a second view resets the
        // first one beforehand; otherwise the old view would outlive the controller it was built
        // over.
        updates = std::make_unique<UpdateController>(std::move(driver), QVariantMap{});
        // Without a driver the controller is never started, and the form then shows the
        // unavailable status with its update controls disabled.
        if (hasDriver)
            updates->start();
        view = std::make_unique<SettingsView>(*manager, gestures, *updates);
        // Reads the list when called, not when set, so a test can fill it any time before the form
        // asks.
        view->otherRunningApps = [this] { return others; };
        // Finds no installed app, so a rule is named after a known running app or else by its
        // bundle id. A test that wants real desktop entries replaces this and rebuilds.
        view->installedAppName = [](const std::string&) { return std::nullopt; };
        view->resize(520, 700);
        view->show();
        return *view;
    }

    // Looked up afresh on each call, since a rebuild puts another widget in its place. Tests
    // compare the pointer before and after a change to tell whether a rebuild took place.
    QWidget* content() { return view->findChild<QWidget*>("settingsContent"); }
    template <class T>
    T* find(const QString& name) {
        // Null means either no form or no such widget in it. Tests that expect a widget to be
        // absent also check one that is present, to tell the two apart.
        return content() ? content()->findChild<T*>(name) : nullptr;
    }
    // A missing label yields a text that names it, so the comparison fails with a clear message
    // instead of dereferencing null.
    QString label(const QString& name) {
        auto* l = find<QLabel>(name);
        return l ? l->text() : QStringLiteral("<missing %1>").arg(name);
    }
    // Gives the first match in child order, or null. Rule buttons are found this way because their
    // accessible name carries the app's name, which also checks what a screen reader would
    // announce.
    QWidget* byAccessibleName(const QString& name) {
        for (auto* widget : content()->findChildren<QWidget*>()) {
            if (widget->accessibleName() == name)
                return widget;
        }
        return nullptr;
    }
    QStringList labelTexts() {
        QStringList texts;
        for (auto* l : content()->findChildren<QLabel*>())
            texts << l->text();
        return texts;
    }
    // Separators become "---", so one list comparison covers the order, the grouping and the
    // absence of extra items.
    QStringList actionTexts(const QMenu* menu) {
        QStringList texts;
        for (auto* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
        return texts;
    }
    // Matches the whole text exactly, including a doubled "&" where the menu escapes one. Null if
    // nothing matches.
    QAction* action(const QMenu* menu, const QString& text) {
        for (auto* a : menu->actions()) {
            if (a->text() == text)
                return a;
        }
        return nullptr;
    }
    // findChild prefers the most direct match, so for the add button this is the outer menu and
    // not one of the submenus for single apps.
    QMenu* menuOf(const QWidget* button) { return button->findChild<QMenu*>(); }

    // The manager's work and then the form's rebuild, which waits for the event loop.
    void settle() {
        // The order matters: the manager's work is what posts the rebuild, so delivering posted
        // events first would find nothing to deliver and leave the old form in place.
        ManagerTest::settle();
        QCoreApplication::sendPostedEvents();
    }
    // Starts from a copy of the current settings and hands the whole set back, so fields the edit
    // does not touch keep their values. It settles at the end, so pointers into the form taken
    // before the call may be stale.
    void changeSettings(const std::function<void(AppSettings&)>& edit) {
        AppSettings settings = manager->state().settings;
        edit(settings);
        manager->updateSettings(settings);
        settle();
    }
    // Reads the file through a new store, so it shows what was really written and not what the
    // manager holds in memory.
    PersistentState saved() { return StateStore(settingsPath).load().value(); }

    // Declared before the controller because members are initialised in order of declaration and
    // the controller's initialiser uses it.
    FakeGestureInput input;
    TrackpadGestureController gestures{{input, mainThread, timers, nullptr}};
    // Declared before the view, so that even without TearDown the view would be destroyed first.
    std::unique_ptr<UpdateController> updates;
    std::unique_ptr<SettingsView> view;
    // The running apps the view is told about; empty unless a test fills it, usually before
    // open().
    std::vector<RunningApp> others;
};

// The label and the slider convert the same gap differently. For 10.9 the label cuts off the
// fraction and reads "10 px", while the slider rounds to 11; 40 is beyond the range, so both show
// 32.
TEST_F(SettingsViewTest, GapShowsWholePointsAndTheSliderStopsAt32) {
    startManager();
    open();
    const struct {
        double gap;
        const char* label;
        int position;
    } cases[] = {{0, "0 px", 0}, {10, "10 px", 10}, {10.9, "10 px", 11}, {40, "32 px", 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        // Bypasses the slider on purpose: values such as 10.9 or 40 cannot be entered with it, yet
        // the form must cope with them in the settings.
        changeSettings([&](AppSettings& s) { s.gap = c.gap; });
        EXPECT_EQ(label("gapValue"), c.label);
        auto* slider = find<QSlider>("gapSlider");
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->accessibleName(), "Gap between windows");
        EXPECT_EQ(slider->minimum(), 0);
        EXPECT_EQ(slider->maximum(), 32);
        EXPECT_EQ(slider->value(), c.position);
    }

    // Moving the slider writes the gap through the manager, which saves it.
    find<QSlider>("gapSlider")->setValue(7);
    settle();
    EXPECT_EQ(manager->state().settings.gap, 7);
    // Checked apart from the state in memory, because a change that is applied but not saved would
    // be lost at the next start.
    EXPECT_EQ(saved().settings.gap, 7);
    EXPECT_EQ(label("gapValue"), "7 px");
}

// Long notes wrap onto as many lines as they need: none is cut to the height of fewer lines.
TEST_F(SettingsViewTest, WrappedNotesGetTheHeightOfAllTheirLines) {
    startManager();
    open();
    settle();
    // Lets the layout run, so the labels have their final widths before heights are derived from
    // them.
    QCoreApplication::processEvents();
    int wrapped = 0;
    for (auto* label : content()->findChildren<QLabel*>()) {
        if (!label->wordWrap() || !label->isVisible())
            continue;
        // The height the text needs at the width the label really got; a narrower form means more
        // lines and a larger value.
        const int needed = label->heightForWidth(label->width());
        // Counts notes of more than two lines. With a line height of 16, a note needing 48 counts
        // and one needing 32 does not.
        if (needed > label->fontMetrics().height() * 2)
            ++wrapped;
        EXPECT_GE(label->height(), needed) << label->text().toStdString();
    }
    // Keeps the loop from passing emptily: if no long note were found, the height check would have
    // proved little.
    EXPECT_GT(wrapped, 0) << "the gesture note runs over several lines at this width";
}

TEST_F(SettingsViewTest, SwipeDistanceReadsShortMediumOrLong) {
    startManager();
    open();
    // The word is chosen from the exact threshold, the slider position from the threshold rounded
    // to hundredths. So 0.0999 and 0.1 both sit at position 10, yet the first reads Short and the
    // second Medium. Medium begins at 0.1, and 0.2 already counts as Long.
    const struct {
        double threshold;
        const char* word;
        int position;
    } cases[] = {{0.06, "Short", 6},   {0.0999, "Short", 10}, {0.1, "Medium", 10},
                 {0.12, "Medium", 12}, {0.2, "Long", 20},     {0.3, "Long", 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.threshold);
        changeSettings([&](AppSettings& s) { s.projectSwipeThreshold = c.threshold; });
        EXPECT_EQ(label("swipeDistanceValue"), c.word);
        EXPECT_EQ(find<QSlider>("swipeDistanceSlider")->value(), c.position);
    }
    auto* slider = find<QSlider>("swipeDistanceSlider");
    EXPECT_EQ(slider->accessibleName(), "Project swipe distance");
    EXPECT_EQ(slider->minimum(), 6);
    EXPECT_EQ(slider->maximum(), 30);
}

TEST_F(SettingsViewTest, SwipesOffDisableReverseAndDistanceButKeepTheirValues) {
    startManager();
    // Set before the view opens, so this checks the first form as built and not a later update of
    // it.
    changeSettings([](AppSettings& s) {
        s.projectSwipeEnabled = false;
        s.projectSwipeReversed = true;
        s.projectSwipeThreshold = 0.25;
    });
    open();
    auto* reverse = find<QCheckBox>("projectSwipeReversed");
    auto* distance = find<QSlider>("swipeDistanceSlider");
    EXPECT_FALSE(reverse->isEnabled());
    EXPECT_TRUE(reverse->isChecked());
    EXPECT_FALSE(distance->isEnabled());
    // The stored 0.25 is still shown as 25 while the slider is disabled: switching swipes off
    // hides no value and resets none.
    EXPECT_EQ(distance->value(), 25);
    EXPECT_EQ(label("swipeDistanceValue"), "Long");
    EXPECT_EQ(label("gestureStatus"), QString::fromStdString(gesture_status::off));

    find<QCheckBox>("projectSwipeEnabled")->click();
    settle();
    EXPECT_TRUE(manager->state().settings.projectSwipeEnabled);
    // Looked up again, because the click led to a rebuild and the pointers above belong to the
    // form before it.
    EXPECT_TRUE(find<QCheckBox>("projectSwipeReversed")->isEnabled());
    EXPECT_TRUE(find<QSlider>("swipeDistanceSlider")->isEnabled());
}

TEST_F(SettingsViewTest, GestureStatusFollowsTheController) {
    startManager();
    open();
    // Goes straight to the controller and touches no setting, which shows that the status line
    // follows the controller itself and not the swipe toggle.
    gestures.configure(true, 0.12, false, false);
    settle();
    EXPECT_EQ(label("gestureStatus"), QString::fromStdString(gesture_status::listening));
    gestures.configure(false, 0.12, false, false);
    settle();
    EXPECT_EQ(label("gestureStatus"), QString::fromStdString(gesture_status::off));
}

TEST_F(SettingsViewTest, ReverseSwapsTheDirectionNotes) {
    startManager();
    // The reverse toggle is disabled while swipes are off, and click() on a disabled box does
    // nothing.
    changeSettings([](AppSettings& s) { s.projectSwipeEnabled = true; });
    open();
    EXPECT_EQ(label("swipeDirectionNote"),
              "Hold Alt. Swipe left for the next project; right for the previous.");
    find<QCheckBox>("projectSwipeReversed")->click();
    settle();
    EXPECT_TRUE(manager->state().settings.projectSwipeReversed);
    EXPECT_EQ(label("swipeDirectionNote"),
              "Hold Alt. Swipe left for the previous project; right for the next.");
    // The second click returns to the first wording, so the note is derived from the setting each
    // time and not just swapped once.
    find<QCheckBox>("projectSwipeReversed")->click();
    settle();
    EXPECT_EQ(label("swipeDirectionNote"),
              "Hold Alt. Swipe left for the next project; right for the previous.");
}

TEST_F(SettingsViewTest, EachToggleChangesOneSettingThroughTheManager) {
    // Each row ties a checkbox to the member it should flip. The pointer to member lets one loop
    // read, flip and compare any of the fields.
    const struct {
        const char* name;
        bool AppSettings::*field;
    } toggles[] = {
        {"autoAssignNewWindows", &AppSettings::autoAssignNewWindows},
        {"ridividazaEnabled", &AppSettings::ridividazaEnabled},
        {"seamResizingEnabled", &AppSettings::seamResizingEnabled},
        {"projectSwipeEnabled", &AppSettings::projectSwipeEnabled},
        {"projectSwipeReversed", &AppSettings::projectSwipeReversed},
    };
    startManager();
    // Reversing is only possible while swipes are on.
    changeSettings([](AppSettings& s) { s.projectSwipeEnabled = true; });
    open();
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.name);
        // Holds the complete settings with a single field flipped. Comparing against all of it
        // also catches a toggle that changes something besides its own field.
        AppSettings expected = manager->state().settings;
        expected.*t.field = !(expected.*t.field);
        auto* box = find<QCheckBox>(t.name);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isEnabled());
        // The expected value is already flipped, so its negation is what the box must show before
        // the click.
        EXPECT_EQ(box->isChecked(), !(expected.*t.field));
        box->click();
        settle();
        EXPECT_EQ(manager->state().settings, expected);
        EXPECT_EQ(saved().settings, expected);
        EXPECT_EQ(find<QCheckBox>(t.name)->isChecked(), expected.*t.field);
        // Clicking this toggle turned swipes off, and the next row asserts that its box is
        // enabled.
        if (t.field == &AppSettings::projectSwipeEnabled) {
            // Put it back so that the reverse toggle stays enabled.
            find<QCheckBox>(t.name)->click();
            settle();
        }
    }
}

TEST_F(SettingsViewTest, StartAtLoginWritesAndRemovesTheAutostartEntryAndReadsItBack) {
    startManager();
    const auto configHome = folder / "home" / "config";
    // The autostart folder under the configuration folder is where XDG desktops look for programs
    // to start at login.
    const auto entry = configHome / "autostart" / "vormelo.desktop";
    open().loginAutostart.emplace(configHome, "/usr/bin/vormelo");
    // The autostart object was put in after the view had opened, so the form has to be built again
    // before it can take account of it.
    view->rebuild();
    settle();
    auto* box = find<QCheckBox>("startAtLogin");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Start Vormelo when you log in");
    EXPECT_FALSE(box->isChecked()) << "off by default";
    box->click();
    settle();
    EXPECT_TRUE(std::filesystem::exists(entry));
    EXPECT_TRUE(find<QCheckBox>("startAtLogin")->isChecked());

    // Another view, as after a restart, reads the file.
    view.reset();
    open().loginAutostart.emplace(configHome, "/usr/bin/vormelo");
    view->rebuild();
    settle();
    ASSERT_TRUE(find<QCheckBox>("startAtLogin")->isChecked());
    find<QCheckBox>("startAtLogin")->click();
    settle();
    // Switching off removes the file altogether; an entry left behind, whatever its content, would
    // fail here.
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(find<QCheckBox>("startAtLogin")->isChecked());
}

TEST_F(SettingsViewTest, AnAutostartEntryThatCannotBeWrittenIsSaid) {
    startManager();
    const auto configHome = folder / "home" / "blocked";
    std::filesystem::create_directories(configHome);
    // A plain file occupies the name the folder needs, so the folder cannot be created. Unlike a
    // read-only folder, this also holds when the tests run as root.
    std::ofstream(configHome / "autostart") << "a file where the folder goes";
    open().loginAutostart.emplace(configHome, "/usr/bin/vormelo");
    view->rebuild();
    settle();
    find<QCheckBox>("startAtLogin")->click();
    settle();
    // The box goes back to unchecked after the failed click, because it reports whether an entry
    // exists and not what was asked for.
    EXPECT_FALSE(find<QCheckBox>("startAtLogin")->isChecked());
    EXPECT_TRUE(label("startAtLoginError").contains("autostart"))
        << label("startAtLoginError").toStdString();
}

TEST_F(SettingsViewTest, ActiveProjectSectionEditsItsLayoutAndWidth) {
    startManager();
    open();
    EXPECT_EQ(label("activeLayoutHeader"), "Active project · Development");
    auto* picker = find<QComboBox>("layoutPicker");
    ASSERT_NE(picker, nullptr);
    QStringList names;
    // Reads the items in picker order; the comparison below therefore also fixes the order, on
    // which the index checks rely.
    for (int i = 0; i < picker->count(); ++i)
        names << picker->itemText(i);
    QStringList expected;
    for (WindowLayout layout : allWindowLayouts)
        expected << QString::fromUtf8(displayName(layout).data(),
                                      static_cast<qsizetype>(displayName(layout).size()));
    EXPECT_EQ(names, expected);
    EXPECT_EQ(picker->currentIndex(), 0) << "Development starts as Main and stack";
    EXPECT_EQ(label("mainRatioValue"), "60%");
    EXPECT_EQ(find<QSlider>("mainRatioSlider")->value(), 60);
    EXPECT_EQ(find<QSlider>("mainRatioSlider")->accessibleName(), "Main window width");

    // Emits the signal a user's choice would cause. Calling setCurrentIndex() would change the
    // picker but not emit activated().
    picker->activated(2);
    settle();
    EXPECT_EQ(project(1).layout, WindowLayout::grid);
    EXPECT_EQ(find<QComboBox>("layoutPicker")->currentIndex(), 2);

    find<QSlider>("mainRatioSlider")->setValue(45);
    settle();
    // Exact equality works here because 45 / 100.0 gives the same double as the literal 0.45.
    // Projects are counted from zero, so 1 is Development.
    EXPECT_EQ(project(1).mainRatio, 0.45);
    EXPECT_EQ(saved().projects[1].mainRatio, 0.45);
    EXPECT_EQ(label("mainRatioValue"), "45%");
}

TEST_F(SettingsViewTest, UnassignedShowsOnlyItsNote) {
    startManager();
    // An empty project stands for the Unassigned category.
    manager->switchProject(std::nullopt, false);
    settle();
    open();
    EXPECT_EQ(label("activeLayoutHeader"), "Active category · Unassigned");
    EXPECT_EQ(label("unassignedLayoutNote"),
              "Unassigned windows keep their positions. Select a project to change its layout.");
    // The controls are absent from the form, not merely disabled. The label checks above have
    // already shown that a form exists, so null really means a missing widget.
    EXPECT_EQ(find<QComboBox>("layoutPicker"), nullptr);
    EXPECT_EQ(find<QSlider>("mainRatioSlider"), nullptr);
    EXPECT_EQ(find<QLabel>("mainRatioValue"), nullptr);
}

TEST_F(SettingsViewTest, RuleRowsAreSortedAndNameTheirProject) {
    auto state = writeRules();
    state.appRules.insert_or_assign("Org.example.Upper", state.projects[0].id);
    // Has to be written before the manager starts, since that is when the saved rules are read.
    writeSettings(state);
    // The open window gives the manager a name for this app, so its rule reads "Editor" and not
    // the bundle id.
    fake.addWindow({.pid = editorPID, .title = "notes.txt"});
    startManager();
    open();

    QStringList order;
    auto* rules = find<QWidget>("appRules");
    for (auto* row : rules->findChildren<QWidget*>()) {
        // Only rule rows carry this property. An unset property gives an invalid variant, which
        // skips the labels, icons and buttons inside the rows.
        if (row->property("bundleID").isValid())
            order << row->property("bundleID").toString();
    }
    // Ordinary case-sensitive order: upper case first.
    EXPECT_EQ(order,
              (QStringList{"Org.example.Upper", "org.example.Editor", "org.example.Terminal"}));

    auto* editor = qobject_cast<QPushButton*>(byAccessibleName("Assignment rule for Editor"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Development");
    // No window, no desktop entry: the rule is named by its bundle id.
    auto* upper =
        qobject_cast<QPushButton*>(byAccessibleName("Assignment rule for Org.example.Upper"));
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->text(), "Personal");
    EXPECT_EQ(actionTexts(menuOf(editor)),
              (QStringList{"Personal", "Development", "Design", "---", "Remove rule"}));
    // A row's object name is the bundle id itself, so a row can be found without knowing the name
    // shown in it.
    EXPECT_EQ(find<QWidget>("org.example.Editor")->findChildren<AppIcon*>().size(), 1);

    // Choosing another project points the rule there.
    action(menuOf(editor), "Design")->trigger();
    settle();
    // The rule is replaced under the same bundle id, so the app still has one rule, now pointing
    // at Design.
    EXPECT_EQ(manager->state().appRules.at("org.example.Editor"), project(2).id);
    EXPECT_EQ(qobject_cast<QPushButton*>(byAccessibleName("Assignment rule for Editor"))->text(),
              "Design");
}

// The rule's menu shows each project's symbol, checks the rule's project and draws "Remove rule"
// in red.
TEST_F(SettingsViewTest, RuleMenuShowsSymbolsTheCurrentChoiceAndTheDestructiveItem) {
    writeRules();  // Editor → Development
    startManager();
    open();
    auto* editor = byAccessibleName("Assignment rule for org.example.Editor");
    ASSERT_NE(editor, nullptr);
    // The menu belongs to the button in the current form, so the reference holds as long as
    // nothing here causes a rebuild.
    QMenu& menu = *menuOf(editor);
    for (std::size_t i = 0; i < 3; ++i) {
        QAction* item = action(&menu, QString::fromStdString(project(i).name));
        ASSERT_NE(item, nullptr);
        SCOPED_TRACE(project(i).name);
        EXPECT_EQ(item->property("symbol").toString().toStdString(), project(i).symbol);
        // Only index 1, Development, is the rule's project, so one item is checked and the other
        // two are not.
        EXPECT_EQ(item->isChecked(), i == 1);
        // Looks at the painted row as well, because an item can carry the right symbol and check
        // state while the menu's drawing leaves them out.
        const testing::MenuRowPaint paint = testing::paintedRow(menu, item);
        EXPECT_TRUE(paint.symbol);
        EXPECT_EQ(paint.check, i == 1);
        EXPECT_FALSE(paint.red);
    }
    EXPECT_TRUE(testing::paintedRow(menu, action(&menu, "Remove rule")).red);
}

// At the settings window's default size no text is cut: every label, button and toggle gets
// the width its text needs, and the layout picker shows each layout's whole name.
TEST_F(SettingsViewTest, NoTextIsCutAtTheDefaultSize) {
    writeRules();
    startManager();
    open();
    view->resize(560, 660);  // the settings window's default size
    // Goes through every layout because the width the picker needs depends on the name it
    // currently shows.
    for (const WindowLayout layout : allWindowLayouts) {
        SCOPED_TRACE(displayName(layout));
        manager->setLayout(layout);
        settle();
        QCoreApplication::processEvents();

        auto* picker = find<QComboBox>("layoutPicker");
        ASSERT_NE(picker, nullptr);
        // The option is filled in by hand, since QComboBox keeps its own initStyleOption()
        // protected. It must match what the picker draws, or the rectangle below would belong to a
        // different box.
        QStyleOptionComboBox option;
        option.initFrom(picker);
        option.editable = false;
        option.currentText = picker->currentText();
        option.currentIcon = picker->itemIcon(picker->currentIndex());
        option.iconSize = picker->iconSize();
        const QRect field = picker->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                            QStyle::SC_ComboBoxEditField, picker);
        // Text has what is left of the field after the icon and 4 more pixels. With a field of 150
        // and an icon of 16, a name may be up to 130 wide.
        EXPECT_GE(field.width() - picker->iconSize().width() - 4,
                  picker->fontMetrics().horizontalAdvance(picker->currentText()));
        // The open list shows every name whole: it never shortens one, and is as wide as each
        // needs.
        picker->showPopup();
        QAbstractItemView* list = picker->view();
        // Showing a popup may take some passes of the event loop, and widths read before it is
        // visible need not be final.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 5000));
        EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
        for (int row = 0; row < picker->count(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            EXPECT_GE(list->viewport()->width(), list->sizeHintForIndex(index).width())
                << picker->itemText(row).toStdString();
        }
        picker->hidePopup();

        for (auto* label : content()->findChildren<QLabel*>()) {
            // Wrapped labels are left out because they may be narrower than their text; their
            // height is tested separately. isVisibleTo() also includes labels that are scrolled
            // out of sight.
            if (label->wordWrap() || label->text().isEmpty() || !label->isVisibleTo(view.get()))
                continue;
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString();
        }
        for (auto* button : content()->findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(view.get()) || button->text().isEmpty())
                continue;
            // A button is held to its size hint, not to its text width, because the hint also
            // includes the frame and, for a checkbox, the indicator.
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
    }
}

TEST_F(SettingsViewTest, RemoveRuleRemovesIt) {
    writeRules();
    startManager();
    open();
    auto* terminal = byAccessibleName("Assignment rule for org.example.Terminal");
    ASSERT_NE(terminal, nullptr);
    action(menuOf(terminal), "Remove rule")->trigger();
    settle();
    EXPECT_FALSE(manager->state().appRules.contains("org.example.Terminal"));
    EXPECT_FALSE(saved().appRules.contains("org.example.Terminal"));
    EXPECT_EQ(byAccessibleName("Assignment rule for org.example.Terminal"), nullptr);
    // The other rule must survive, so removal is tied to the one bundle id.
    EXPECT_NE(byAccessibleName("Assignment rule for org.example.Editor"), nullptr);
}

TEST_F(SettingsViewTest, RuleNamesComeFromDesktopEntriesWhenNoWindowIsOpen) {
    auto state = PersistentState();
    state.appRules.insert_or_assign("org.example.Viewer", state.projects[0].id);
    writeSettings(state);
    // Written under the folder that SetUp made the user's data folder. The file is named after the
    // bundle id, which is how the lookup finds it.
    std::ofstream(folder / "home" / "data" / "applications" / "org.example.Viewer.desktop")
        << "[Desktop Entry]\nType=Application\nName=Image Viewer\nExec=viewer\n";
    startManager();
    open();
    view->installedAppName = desktopEntryName;
    // rebuild() takes effect at once, unlike a rebuild caused by a change of state, so the checks
    // follow without a settle.
    view->rebuild();
    EXPECT_NE(byAccessibleName("Assignment rule for Image Viewer"), nullptr);
    EXPECT_TRUE(labelTexts().contains("Image Viewer"));
}

TEST_F(SettingsViewTest, AddAppRuleOffersRunningAppsSortedIncludingOneThatQuit) {
    fake.addApplication({.pid = 300, .name = "zeta", .bundleID = "org.example.zeta"});
    fake.addWindow({.pid = 300, .title = "z"});
    fake.addWindow({.pid = editorPID, .title = "notes.txt"});
    startManager();
    // The editor's process has quit; its window is still listed.
    gone.insert(editorPID);
    // The list includes the program itself, and the expected menu below does not: an app must not
    // be offered a rule for its own windows.
    others = {{"org.example.Alpha", "Alpha"}, {ownBundleID, "Vormelo"}};
    open();

    auto* add = find<QPushButton>("addAppRule");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), "Add app rule");
    QStringList titles;
    QStringList ids;
    for (auto* a : menuOf(add)->actions()) {
        titles << a->text();
        // Each app's submenu carries its bundle id as object name. An entry without a submenu
        // would give an empty string and fail the comparison.
        ids << (a->menu() ? a->menu()->objectName() : QString());
    }
    EXPECT_EQ(titles, (QStringList{"Alpha", "Editor", "zeta"}));
    EXPECT_EQ(ids, (QStringList{"org.example.Alpha", "org.example.Editor", "org.example.zeta"}));

    QMenu* editor = menuOf(add)->actions()[1]->menu();
    // No "Remove rule" here, unlike the menu of an existing rule, as there is nothing to remove
    // yet.
    EXPECT_EQ(actionTexts(editor), (QStringList{"Personal", "Development", "Design"}));
    action(editor, "Design")->trigger();
    settle();
    EXPECT_EQ(manager->state().appRules.at("org.example.Editor"), project(2).id);
    EXPECT_NE(byAccessibleName("Assignment rule for Editor"), nullptr);
}

TEST_F(SettingsViewTest, AddAppRuleWithNothingRunningSaysSo) {
    startManager();
    open();
    auto* menu = menuOf(find<QPushButton>("addAppRule"));
    // With no apps there is still one entry, a disabled hint, so the button does not open an empty
    // menu.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Open an app to add a rule");
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
}

TEST_F(SettingsViewTest, PermissionCardAndAccessLabelFollowTrust) {
    const struct {
        bool trusted;
        bool card;
        const char* label;
    } cases[] = {{true, false, "Window access enabled"}, {false, true, "Window access needed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trusted);
        // Set before the manager starts, so each case covers the form as it looks on launch with
        // that access.
        fake.setTrusted(c.trusted);
        startManager();
        open();
        EXPECT_EQ(manager->isTrusted(), c.trusted);
        EXPECT_EQ(content()->findChildren<PermissionCard*>().size(), c.card ? 1 : 0);
        EXPECT_EQ(label("accessState"), c.label);
        const QColor shown = find<QLabel>("accessState")->palette().color(QPalette::WindowText);
        EXPECT_EQ(shown, c.trusted ? ui::green() : ui::orange());
        // The view goes before the manager it was built over. Both must be gone before the next
        // case starts a new manager.
        view.reset();
        manager.reset();
    }
}

TEST_F(SettingsViewTest, CardVanishesWhenCheckAgainFindsAccess) {
    fake.setTrusted(false);
    startManager();
    open();
    ASSERT_EQ(content()->findChildren<PermissionCard*>().size(), 1);
    fake.setTrusted(true);
    find<QPushButton>("checkAgain")->click();
    // The clicked button is part of the form its click replaces. The rebuild waits for the event
    // loop, so the button is not replaced while its own click is still being handled.
    settle();
    EXPECT_TRUE(content()->findChildren<PermissionCard*>().isEmpty());
    EXPECT_EQ(label("accessState"), "Window access enabled");
}

TEST_F(SettingsViewTest, WindowAccessButtonsCallTheManager) {
    // The terminal's rule alone is written, pointing at Design. Since Design is not active, the
    // manager minimises that window and the restore button has something to work on.
    writeRules(/*terminalOnly=*/true);
    const auto terminal = fake.addWindow({.pid = terminalPID, .title = "shell"});
    startManager();
    ASSERT_TRUE(managed(terminal)->isMinimizedByManager) << "Design is not the active project";
    open();

    QSignalSpy help(manager.get(), &WindowManager::accessibilityHelpRequested);
    find<QPushButton>("openSystemSettings")->click();
    // No settle is needed: the signal is emitted while the click is being handled.
    EXPECT_EQ(help.count(), 1);

    const int scans = fake.scanCount();
    find<QPushButton>("checkAgain")->click();
    settle();
    // Asks for more scans, not exactly one more, because settling may add scans of its own.
    EXPECT_GT(fake.scanCount(), scans);

    // Drops the writes made so far, among them the minimising at the start, so that what is
    // counted below comes from the button.
    fake.clearWrites();
    find<QPushButton>("restoreHidden")->click();
    settle();
    ASSERT_EQ(writesOf(FakeOperation::restore).size(), 1u);
    EXPECT_EQ(writesOf(FakeOperation::restore)[0].element, terminal);
}

TEST_F(SettingsViewTest, UpdatesUnavailableInThisBuild) {
    startManager();
    open();
    // With no driver passed to open(), both controls stay visible but disabled, and the status
    // line explains why.
    auto* automatic = find<QCheckBox>("automaticUpdates");
    EXPECT_EQ(automatic->text(), "Auto Updates");
    EXPECT_FALSE(automatic->isEnabled());
    EXPECT_EQ(label("updateStatus"), UpdateController::unavailableStatus);
    EXPECT_FALSE(find<QPushButton>("checkForUpdates")->isEnabled());
}

TEST_F(SettingsViewTest, StartedUpdaterIsSwitchedAndCheckedFromTheForm) {
    testing::FakeUpdateDriver::Record record;
    startManager();
    open(std::make_unique<testing::FakeUpdateDriver>(record));
    auto* automatic = find<QCheckBox>("automaticUpdates");
    EXPECT_TRUE(automatic->isEnabled());
    EXPECT_TRUE(automatic->isChecked());
    EXPECT_EQ(label("updateStatus"),
              "When enabled, checks daily while Vormelo is running. Updates download "
              "automatically and install when you quit.");

    automatic->click();
    settle();
    EXPECT_FALSE(updates->automaticUpdates());
    // One click writes both preferences, checks before downloads, so the switch never leaves
    // downloads on with checks off.
    EXPECT_EQ(record.writes, (std::vector<std::string>{"checks=0", "downloads=0"}));
    EXPECT_FALSE(find<QCheckBox>("automaticUpdates")->isChecked());

    auto* check = find<QPushButton>("checkForUpdates");
    EXPECT_EQ(check->text(), "Check for Updates…");
    ASSERT_TRUE(check->isEnabled());
    check->click();
    EXPECT_EQ(record.checks, 1);
}

// A configured build: the real updater against the local https feed.
TEST_F(SettingsViewTest, TheFeedUpdaterEnablesTheSwitchAndTheCheckWhileNoCheckRuns) {
    testing::LocalFeed feed;
    ASSERT_TRUE(feed.prepare());
    // The answer to the offer is set in advance, so the check can run to its end without anyone at
    // the screen.
    feed.presenter.nextAnswer = OfferAnswer::later;
    auto driver = feed.manualDriver(feed.setup());
    // Kept because ownership moves into open() below; the pointer stays valid while the update
    // controller holds the driver.
    FeedUpdateDriver* updater = driver.get();
    // Connected before any check begins, so the signal that ends it cannot be missed.
    QSignalSpy ended(updater, &FeedUpdateDriver::roadEnded);
    startManager();
    open(std::move(driver));

    auto* automatic = find<QCheckBox>("automaticUpdates");
    EXPECT_TRUE(automatic->isEnabled());
    EXPECT_FALSE(automatic->isChecked()) << "both preferences were stored off";
    EXPECT_EQ(label("updateStatus"),
              "When enabled, checks daily while Vormelo is running. Updates download "
              "automatically and install when you quit.");
    ASSERT_TRUE(find<QPushButton>("checkForUpdates")->isEnabled());

    find<QPushButton>("checkForUpdates")->click();
    settle();
    // The disabled button keeps a second check from being started while the first is under way.
    EXPECT_FALSE(find<QPushButton>("checkForUpdates")->isEnabled()) << "a check runs";
    // The check goes through a real connection to the local feed, so its end has to be waited for;
    // settle() alone does not cover it.
    ASSERT_TRUE(testing::LocalFeed::waitForRoad(*updater, ended));
    settle();
    EXPECT_TRUE(find<QPushButton>("checkForUpdates")->isEnabled());
    ASSERT_EQ(feed.presenter.offers.size(), 1u);
    EXPECT_EQ(feed.presenter.offers[0].version, "0.2.0");

    find<QCheckBox>("automaticUpdates")->click();
    settle();
    EXPECT_TRUE(find<QCheckBox>("automaticUpdates")->isChecked());
    // Read back from the preferences file, which shows that the one switch stored both values and
    // did not just change the display.
    const auto stored = loadUpdatePreferences(feed.setup().preferencesPath);
    EXPECT_TRUE(stored.automaticChecks);
    EXPECT_TRUE(stored.automaticDownloads);
}

TEST_F(SettingsViewTest, AFeedUpdaterThatCannotStartSaysSo) {
    testing::LocalFeed feed;
    ASSERT_TRUE(feed.prepare());
    FeedDriverSetup given = feed.setup();
    // The rest of the setup is the one that works in the test above; the ftp address alone makes
    // the start fail.
    given.feedAddress = QUrl(QStringLiteral("ftp://127.0.0.1/appcast.xml"));
    startManager();
    open(std::make_unique<FeedUpdateDriver>(std::move(given)));
    EXPECT_FALSE(find<QCheckBox>("automaticUpdates")->isEnabled());
    EXPECT_EQ(label("updateStatus"), UpdateController::startFailedStatus);
    EXPECT_FALSE(find<QPushButton>("checkForUpdates")->isEnabled());
    // The address was refused before any traffic: the local server has seen no request.
    EXPECT_TRUE(feed.server->requests().isEmpty());
}

TEST_F(SettingsViewTest, FailedUpdaterStartReplacesTheNote) {
    testing::FakeUpdateDriver::Record record;
    auto driver = std::make_unique<testing::FakeUpdateDriver>(record);
    // Must be set before open(), which starts the driver straight away.
    driver->failuresLeft = 1;
    startManager();
    open(std::move(driver));
    EXPECT_FALSE(find<QCheckBox>("automaticUpdates")->isEnabled());
    EXPECT_EQ(label("updateStatus"), UpdateController::startFailedStatus);
    EXPECT_FALSE(find<QPushButton>("checkForUpdates")->isEnabled());
}

TEST_F(SettingsViewTest, LinksOpenTheProductPagesOrStayDisabledWithoutASite) {
    startManager();
    open();
    // Without an address for a page there is nothing to open, so the links are disabled but still
    // present.
    view->productPage = [](QStringView) { return std::optional<QUrl>(); };
    view->rebuild();
    for (const char* name : {"downloadLink", "privacyLink", "refundLink"})
        EXPECT_FALSE(find<QPushButton>(name)->isEnabled()) << name;

    UrlRecorder recorder;
    // The handler applies to the whole process and catches https addresses, so a click ends in the
    // recorder and no browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    // The view passes just the path, such as "/privacy", and the site is put in front of it here.
    view->productPage = [](QStringView path) {
        return std::optional<QUrl>(
            QUrl(QStringLiteral("https://vormelo.example") + path.toString()));
    };
    view->rebuild();
    const struct {
        const char* name;
        const char* text;
        const char* url;
    } links[] = {
        {"downloadLink", "Download the latest version", "https://vormelo.example/get-app"},
        {"privacyLink", "Privacy policy", "https://vormelo.example/privacy"},
        {"refundLink", "Refund policy", "https://vormelo.example/refund"},
    };
    for (const auto& l : links) {
        SCOPED_TRACE(l.name);
        auto* link = find<QPushButton>(l.name);
        EXPECT_EQ(link->text(), l.text);
        ASSERT_TRUE(link->isEnabled());
        link->click();
        // Guards the next line, since back() on an empty vector is undefined.
        ASSERT_FALSE(recorder.opened.empty());
        EXPECT_EQ(recorder.opened.back(), QUrl(QString::fromUtf8(l.url)));
    }
    // The handler refers to the local recorder, so it is removed before the recorder goes out of
    // scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST_F(SettingsViewTest, NoRebuildUnderAnOpenMenu) {
    writeRules();
    startManager();
    open();
    auto* editor =
        qobject_cast<QPushButton*>(byAccessibleName("Assignment rule for org.example.Editor"));
    ASSERT_NE(editor, nullptr);
    // A real click, so the menu becomes the active popup, the condition under which the view holds
    // its rebuild back.
    editor->click();
    QMenu* menu = menuOf(editor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
    ASSERT_EQ(QApplication::activePopupWidget(), menu);

    QWidget* before = content();
    // The manager takes the change at once; only the form waits. Replacing the form now would
    // destroy the menu along with the button that owns it.
    changeSettings([](AppSettings& s) { s.gap = 20; });
    EXPECT_EQ(content(), before) << "the open menu keeps its form";
    EXPECT_TRUE(view->hasPendingRebuild());

    menu->hide();
    // Closing the menu is enough to release the waiting rebuild; the change does not have to be
    // made again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->hasPendingRebuild(); }, 5000));
    EXPECT_NE(content(), before);
    EXPECT_EQ(label("gapValue"), "20 px");
}

TEST_F(SettingsViewTest, DraggedSliderWritesEveryStepAndShowsTheStoredValueAfter) {
    startManager();
    open();
    changeSettings([](AppSettings& s) { s.projectSwipeEnabled = true; });
    auto* slider = find<QSlider>("swipeDistanceSlider");
    QWidget* before = content();

    // Marks the slider as held, as a mouse press on the handle would. While this lasts the view
    // must not replace the form, or the handle would vanish from under the pointer.
    slider->setSliderDown(true);
    for (int position : {13, 14, 15}) {
        slider->setValue(position);
        settle();
        // Position 13 is stored as 0.13 at once, so every step is written during the drag and not
        // just the last one at the release.
        EXPECT_EQ(manager->state().settings.projectSwipeThreshold, position / 100.0);
        EXPECT_EQ(content(), before) << "no rebuild during the drag";
    }
    // Letting go is what allows the postponed rebuild, and a new form shows that it came.
    slider->setSliderDown(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return content() != before; }, 5000));
    EXPECT_EQ(find<QSlider>("swipeDistanceSlider")->value(), 15);
    EXPECT_EQ(label("swipeDistanceValue"), "Medium");
}

TEST_F(SettingsViewTest, ValueLabelsFollowADraggedSliderBeforeTheRelease) {
    startManager();
    open();
    changeSettings([](AppSettings& s) { s.projectSwipeEnabled = true; });
    // Pairs each slider with its label and the text expected at that position, such as 35 with
    // "35%".
    struct Case {
        const char* slider;
        const char* value;
        int position;
        QString shown;
    };
    const Case cases[] = {
        {"gapSlider", "gapValue", 16, "16 px"},
        {"swipeDistanceSlider", "swipeDistanceValue", 25, "Long"},
        {"mainRatioSlider", "mainRatioValue", 35, "35%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        auto* slider = find<QSlider>(c.slider);
        ASSERT_NE(slider, nullptr);
        QWidget* before = content();
        slider->setSliderDown(true);
        slider->setValue(c.position);
        settle();
        EXPECT_EQ(content(), before) << "still the dragged form";
        // The form is still the old one here, so the label must have been updated in place.
        EXPECT_EQ(label(c.value), c.shown) << "during the drag";
        slider->setSliderDown(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return content() != before; }, 5000));
        // The rebuilt label is made from the stored value, so equal texts show that the preview
        // and the stored value agree.
        EXPECT_EQ(label(c.value), c.shown) << "after the release";
    }
}

TEST_F(SettingsViewTest, KeyboardStepsKeepTheFocusOnTheRebuiltSlider) {
    startManager();
    open();
    view->activateWindow();
    // Keyboard focus needs an active window, which some platform plugins do not provide; the test
    // is then skipped rather than failed.
    if (!QTest::qWaitForWindowActive(view.get(), 5000))
        GTEST_SKIP() << "the platform plugin gives the form no active window";
    find<QSlider>("gapSlider")->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), find<QSlider>("gapSlider"));
    // The gap starts at 10, and each press of the right arrow adds one, giving 11 and then 12.
    for (double expected : {11.0, 12.0}) {
        QWidget* before = content();
        // Sent to whatever has the focus, as a real key would be. The second round therefore works
        // only if the focus has moved on to the rebuilt slider.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        settle();
        // Makes sure the form really was replaced; otherwise the focus check below would pass
        // without testing anything.
        ASSERT_NE(content(), before);
        EXPECT_EQ(manager->state().settings.gap, expected);
        EXPECT_EQ(QApplication::focusWidget(), find<QSlider>("gapSlider"));
    }
}

TEST_F(SettingsViewTest, RebuildKeepsTheScrollPosition) {
    writeRules();
    startManager();
    open();
    // Small enough that the form is taller than the visible area and can scroll.
    view->resize(420, 300);
    auto* bar = view->findChild<QScrollArea*>()->verticalScrollBar();
    // The range must go beyond 200, or the bar would clamp the value set next.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 200; }, 5000));
    bar->setValue(200);
    QWidget* before = content();
    changeSettings([](AppSettings& s) { s.gap = 3; });
    ASSERT_NE(content(), before);
    // The bar belongs to the scroll area, which stays while its content is replaced, so this
    // pointer is still good.
    EXPECT_EQ(bar->value(), 200);
}

// Scrolling the page with the wheel over a slider leaves the setting: an unfocused slider lets
// the wheel go (Qt hands a mouse's ignored wheel event on to the parents, so the page scrolls);
// only a focused slider takes it.
TEST_F(SettingsViewTest, TheWheelOverAnUnfocusedSliderLeavesTheSetting) {
    writeRules();
    startManager();
    open();
    // Returns whether the slider took the wheel.
    const auto wheel = [](QWidget* target, int notches) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        // Qt reports 120 for one notch of an ordinary wheel, and negative values mean turning
        // towards the user: 3 notches give -360.
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    };
    // The complete state and not just the settings, because the main window's width is stored with
    // the project.
    const PersistentState before = manager->state();
    for (const char* name : {"gapSlider", "mainRatioSlider", "swipeDistanceSlider"}) {
        SCOPED_TRACE(name);
        auto* slider = find<QSlider>(name);
        if (slider == nullptr || !slider->isEnabled())
            continue;  // not every slider is shown or enabled in every state
        EXPECT_FALSE(wheel(slider, 3)) << "passed on to the page";
        settle();
        EXPECT_EQ(manager->state(), before) << "no setting changed";
    }
    auto* gap = find<QSlider>("gapSlider");
    ASSERT_NE(gap, nullptr);
    gap->setFocus();
    // Waits until the focus has arrived, since an unfocused slider would refuse the event.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gap->hasFocus(); }, 2000));
    EXPECT_TRUE(wheel(gap, 3));
    settle();
    // Requires a change but no particular value, as the size of a wheel step depends on the
    // system's settings.
    EXPECT_NE(manager->state().settings.gap, before.settings.gap)
        << "a focused slider takes the wheel";
}

TEST_F(SettingsViewTest, HiddenFormCatchesUpWhenShown) {
    startManager();
    open();
    view->hide();
    // Taken after hiding, so any difference found later comes from the change or from showing the
    // view again.
    QWidget* before = content();
    changeSettings([](AppSettings& s) { s.gap = 5; });
    EXPECT_EQ(content(), before) << "nothing is built while hidden";
    // Showing catches up straight away, so a reopened window does not first present the old value;
    // hence no settle before the checks.
    view->show();
    EXPECT_NE(content(), before);
    EXPECT_EQ(label("gapValue"), "5 px");
}

TEST_F(SettingsViewTest, NamesFromOtherProgramsAreShownLiterallyOnOneLine) {
    // Combines three hazards in one name: markup, an ampersand that menus read as a shortcut mark,
    // and a line break.
    const std::string marked = "<b>Tom</b> & Jerry\nTwo";
    const std::string huge(10'000, 'W');
    fake.addApplication({.pid = 300, .name = marked, .bundleID = "org.example.marked"});
    fake.addWindow({.pid = 300, .title = "t"});
    fake.addApplication({.pid = 400, .name = huge, .bundleID = "org.example.huge"});
    fake.addWindow({.pid = 400, .title = "t"});
    auto state = PersistentState();
    state.appRules.insert_or_assign("org.example.marked", state.projects[0].id);
    state.appRules.insert_or_assign("org.example.huge", state.projects[0].id);
    writeSettings(state);
    startManager();
    open();

    auto* row = find<QWidget>("org.example.marked");
    ASSERT_NE(row, nullptr);
    QLabel* shown = nullptr;
    for (auto* l : row->findChildren<QLabel*>()) {
        // Searches for a part that no treatment of the name would alter, so the label is found
        // even when the rest is wrong and the next checks can report how.
        if (l->text().contains("Tom"))
            shown = l;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), "<b>Tom</b> & Jerry Two");
    // With the default format QLabel would detect the tags and show bold text; plain text keeps
    // them as characters.
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    EXPECT_NE(byAccessibleName("Assignment rule for <b>Tom</b> & Jerry Two"), nullptr);

    QStringList titles;
    for (auto* a : menuOf(find<QPushButton>("addAppRule"))->actions())
        titles << a->text();
    // The ampersand is doubled here because a menu turns a single one into a shortcut mark. The
    // label above holds it undoubled.
    EXPECT_TRUE(titles.contains("<b>Tom</b> && Jerry Two"))
        << titles.join(" | ").left(200).toStdString();

    // A 10,000-character name neither widens the form nor is lost.
    EXPECT_LT(view->minimumSizeHint().width(), 600);
    // The form fits the view's width, so the long name forces no sideways scrolling.
    EXPECT_LE(content()->width(), view->width());
    // The full name stays in the accessible name, even though the row has no room to show it.
    EXPECT_NE(
        byAccessibleName(QStringLiteral("Assignment rule for ") + QString::fromStdString(huge)),
        nullptr);
}

}  // namespace
}  // namespace vormelo

#include "SettingsViewTest.moc"
