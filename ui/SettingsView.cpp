/*
 * Builds the settings form as one column of grouped sections in a scroll area and replaces the
 * whole column when the data behind it changes. Signals from the three controllers end in
 * sourceChanged, which queues a single rebuild; rebuild then skips it (hidden), holds it back
 * (open popup or held slider) or lets rebuildNow run the section builders in display order.
 * Controls get their starting value before their handlers are connected, so building a form writes
 * nothing back. A user's change goes to a controller, and the form catches up through that
 * controller's signal. Scroll position and keyboard focus are carried from the old form to the new
 * one, focus by object name, so these names must stay the same between rebuilds.
 */
#include "ui/SettingsView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <utility>

#include "app/update/BuildInformation.h"
#include "core/WindowLayout.h"
#include "ui/AppIcon.h"
#include "ui/BoardStyle.h"
#include "ui/MenuStyle.h"
#include "ui/OverlayScrollBars.h"
#include "ui/PermissionCard.h"
#include "ui/SettingsForm.h"
#include "ui/SymbolIcon.h"
#include "ui/UiColours.h"

namespace vormelo {

namespace form = settings_form;

namespace {

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Plain text for a tool tip: Qt reads a tool tip as rich text when it looks like markup.
QString plainToolTip(const QString& tip) {
    // The paragraph tag makes Qt treat the tip as rich text in every case, and escaping then shows
    // markup as typed: "a<b" becomes "a&lt;b" and is displayed as "a<b" again. The pre style keeps
    // spaces and line breaks and stops wrapping.
    return QStringLiteral("<p style='white-space:pre'>") + tip.toHtmlEscaped() +
           QStringLiteral("</p>");
}

// The widgets of one row, side by side and centred vertically.
QWidget* row(std::initializer_list<QWidget*> widgets, bool stretchBeforeLast = false) {
    // Has no parent yet: the row gets one when the caller adds it to a section, and its layout in
    // turn makes the given widgets children of the row.
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    std::size_t index = 0;
    for (QWidget* w : widgets) {
        // The stretch goes in just before the last widget and pushes it to the right edge. With
        // {label, picker}, index 0 gives 1 == 2 and adds nothing; index 1 gives 2 == 2, so the
        // stretch lands between the two. Without the flag the stretch follows the last widget and
        // the row is packed to the left.
        if (stretchBeforeLast && index + 1 == widgets.size())
            layout->addStretch(1);
        layout->addWidget(w, 0, Qt::AlignVCenter);
        ++index;
    }
    if (!stretchBeforeLast)
        layout->addStretch(1);
    return widget;
}

}  // namespace

// The controllers are kept as references, so they must outlive the view. The public hooks can only
// be set after construction: the first form is built without loginAutostart, for example, and its
// section appears with a later rebuild, at the latest when the view is shown.
SettingsView::SettingsView(WindowManager& manager, TrackpadGestureController& gestures,
                           UpdateController& updates, QWidget* parent)
    : QWidget(parent),
      productPage(build::productPage),
      manager_(manager),
      gestures_(gestures),
      updates_(updates),
      scroll_(new QScrollArea(this)) {
    setObjectName(QStringLiteral("settingsView"));
    setAutoFillBackground(true);
    // Child widgets inherit this palette, so a form built later gets the dark colours without
    // setting them itself.
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, ui::primaryText());
    dark.setColor(QPalette::Text, ui::primaryText());
    dark.setColor(QPalette::ButtonText, ui::primaryText());
    dark.setColor(QPalette::Button, QColor(58, 58, 60));
    dark.setColor(QPalette::Base, QColor(44, 44, 46));
    dark.setColor(QPalette::Highlight, QColor(10, 132, 255));
    // Setting a colour without a group writes it for every group, Disabled included, so the
    // disabled shades must come after the general ones or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, ui::white(0.35));
    dark.setColor(QPalette::Disabled, QPalette::Button, QColor(44, 44, 46));
    dark.setColor(QPalette::Disabled, QPalette::Highlight, ui::white(0.3));
    setPalette(dark);
    ui::useDarkToolTips();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The form follows the width of the viewport. With the horizontal bar off, anything that
    // insists on being wider is cut off and cannot be scrolled to, so rows have to be able to
    // shrink.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::useOverlayScrollBars(*scroll_);
    layout->addWidget(scroll_);

    // Single shot is enough for repeated checks: while something still blocks the rebuild, rebuild
    // itself starts the timer again, so the check comes back every 100 ms until the form can be
    // replaced.
    retry_.setSingleShot(true);
    retry_.setInterval(100);
    connect(&retry_, &QTimer::timeout, this, &SettingsView::rebuild);

    for (auto signal : {&WindowManager::stateChanged, &WindowManager::windowsChanged,
                        &WindowManager::isTrustedChanged, &WindowManager::pausedChanged,
                        &WindowManager::messageChanged, &WindowManager::isBusyChanged}) {
        // The braced list needs one common pointer type, so it can hold only signals of the same
        // class and signature. A signal with other parameters needs a connect of its own.
        connect(&manager_, signal, this, &SettingsView::sourceChanged);
    }
    connect(&gestures_, &TrackpadGestureController::statusChanged, this,
            &SettingsView::sourceChanged);
    for (auto signal :
         {&UpdateController::automaticUpdatesChanged, &UpdateController::canCheckForUpdatesChanged,
          &UpdateController::statusChanged}) {
        connect(&updates_, signal, this, &SettingsView::sourceChanged);
    }
    // Calls rebuildNow directly because rebuild returns early for a view that is not visible,
    // which is the case during construction.
    rebuildNow();
}

// Joins the apps that own the manager's windows with those of the optional hook; an unset hook
// counts as an empty list. The namespace is spelled out because the bare name would find this
// member instead of the free function.
std::vector<RunningApp> SettingsView::runningApps() const {
    return vormelo::runningApps(manager_.windows(),
                                otherRunningApps ? otherRunningApps() : std::vector<RunningApp>{});
}

// Keeps no cache: the name is worked out from the current windows and the current installedAppName
// on each call, so replacing the lookup shows from the next rebuild on.
std::string SettingsView::appName(const std::string& bundleID) const {
    return vormelo::appName(bundleID, manager_.windows(), installedAppName);
}

// --- Rebuilding ----------------------------------------------------------------------------------

bool SettingsView::mustWait() const {
    // Replacing the widgets under an open menu (or combo box list) would pull it away from the
    // user; replacing a slider being dragged would end the drag.
    if (QApplication::activePopupWidget() != nullptr)
        return true;
    // Only sliders of this form are looked at. content_ is a QPointer, so it is null before the
    // first form exists and becomes null if the form is destroyed.
    if (content_) {
        for (const QSlider* slider : content_->findChildren<QSlider*>()) {
            if (slider->isSliderDown())
                return true;
        }
    }
    return false;
}

// exchange returns the old flag: the first signal sees false, sets it and queues the call, and
// further signals see true and return until the queued call has run.
void SettingsView::sourceChanged() {
    // One operation of the manager often signals several changes: they make one rebuild.
    if (std::exchange(scheduled_, true))
        return;
    // Queued with this as context, so the call is dropped if the view is destroyed first. It also
    // keeps the form from being replaced inside the handler of the control that caused the change.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the rebuild, so a signal that arrives while the form is being built
            // queues another one instead of being swallowed.
            scheduled_ = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

// Decides whether the form may be replaced now. isVisible is also false when only the surrounding
// window is hidden; nothing needs to be remembered in that case, because showEvent rebuilds
// without asking whether something changed.
void SettingsView::rebuild() {
    // A hidden form (the settings window is closed most of the time) is brought up to date when
    // it is shown again.
    if (!isVisible())
        return;
    // During a slider drag, a step changes a setting, the manager's signal queues a rebuild, and
    // that rebuild stops here because the slider is down. Releasing it calls retrySoon, which
    // finds pending_ set and queues the rebuild again, this time to completion.
    if (mustWait()) {
        pending_ = true;
        retry_.start();
        return;
    }
    rebuildNow();
}

// Qt marks the widget visible before it delivers this event, so the visibility check in rebuild
// passes here.
void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Also catches what changes without a signal of its own (the updater having started).
    rebuild();
}

// Does nothing unless a rebuild was held back, so merely opening and closing a menu does not
// replace the form.
void SettingsView::retrySoon() {
    if (pending_)
        QMetaObject::invokeMethod(this, &SettingsView::rebuild, Qt::QueuedConnection);
}

// Replaces the form without asking whether it may; callers other than the constructor go through
// rebuild. Scroll position and focus must be read before the old form is taken out, and can be
// restored only once the new one is in place.
void SettingsView::rebuildNow() {
    // The form built below covers any change held back so far. A timer left running would only
    // build it a second time.
    pending_ = false;
    retry_.stop();
    const int scrolled = scroll_->verticalScrollBar()->value();
    QString focused;
    // Only focus inside the old form counts, so a rebuild does not pull focus away from another
    // widget. A control without an object name cannot be found again and loses its focus; with
    // duplicate names, findChild returns just one match.
    if (QWidget* focus = QApplication::focusWidget();
        focus && content_ && content_->isAncestorOf(focus))
        focused = focus->objectName();

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settingsContent"));
    auto* sections = new QVBoxLayout(content);
    // The form's padding of 2 on every side, plus the inset of the grouped style.
    sections->setContentsMargins(14, 14, 14, 14);
    sections->setSpacing(18);
    // The order of this list is the order on screen. permissionSection returns null once access is
    // granted and startupSection returns null without loginAutostart, so null entries have to be
    // skipped.
    for (QWidget* section :
         {permissionSection(), arrangementSection(), gestureSection(), layoutSection(),
          rulesSection(), accessSection(), startupSection(), updatesSection(), policiesSection()}) {
        if (section)
            sections->addWidget(section);
    }
    // Takes up spare height, so a short form stays together at the top instead of spreading its
    // sections out.
    sections->addStretch(1);

    // The old form may hold the control whose signal led here: it goes once the event loop is
    // back.
    if (QWidget* old = scroll_->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    scroll_->setWidget(content);
    content_ = content;
    // The bar limits the value to its range: if the new form is shorter, a position past its end
    // becomes the lowest one possible.
    scroll_->verticalScrollBar()->setValue(scrolled);

    if (!focused.isEmpty()) {
        if (auto* again = content->findChild<QWidget*>(focused))
            again->setFocus();
    }
}

// Lets a held back rebuild run right after the drag instead of waiting for the next timer check.
void SettingsView::watchSlider(QSlider* slider) {
    connect(slider, &QSlider::sliderReleased, this, &SettingsView::retrySoon);
}

// aboutToHide is emitted while the menu is still closing, when it may still count as the active
// popup. That is why retrySoon queues its call rather than rebuilding directly.
void SettingsView::watchMenu(QMenu* menu) {
    connect(menu, &QMenu::aboutToHide, this, &SettingsView::retrySoon);
}

// The settings are copied when the user acts, not when the form was built, so changes made
// elsewhere in between are kept and only the edited field differs. edit runs before this method
// returns, so callers may capture locals by reference.
void SettingsView::changeSettings(const std::function<void(AppSettings&)>& edit) {
    AppSettings settings = manager_.state().settings;
    edit(settings);
    manager_.updateSettings(settings);
}

// The member pointer serves both directions: it reads the starting state and later names the field
// to write. The outer lambda must hold it by value, since it runs long after this call has
// returned; the inner one is used at once.
QWidget* SettingsView::settingToggle(const QString& label, bool AppSettings::*field,
                                     const QString& objectName) {
    auto* box = form::toggle(label, manager_.state().settings.*field, objectName);
    connect(box, &QCheckBox::toggled, this,
            [this, field](bool on) { changeSettings([&](AppSettings& s) { s.*field = on; }); });
    return box;
}

// --- Sections ------------------------------------------------------------------------------------

QWidget* SettingsView::permissionSection() {
    // The card is there only while access is missing; isTrustedChanged leads to the rebuild that
    // adds or drops it.
    if (manager_.isTrusted())
        return nullptr;
    return new PermissionCard(manager_);
}

QWidget* SettingsView::arrangementSection() {
    // For use only while the section is built. The handlers run later and must not capture it;
    // they go through changeSettings, which fetches the state again.
    const AppSettings& settings = manager_.state().settings;
    auto [widget, rows] =
        form::section(QStringLiteral("Arrangement"), QStringLiteral("arrangement"));
    auto* gapRow = form::labelledValue(QStringLiteral("Gap between windows"),
                                       gapLabel(settings.gap), QStringLiteral("gapValue"));
    rows->addWidget(gapRow);
    auto* gap = form::slider(gapScale, settings.gap, QStringLiteral("Gap between windows"),
                             QStringLiteral("gapSlider"));
    // No rebuild runs while the slider is held, so the text beside it has to follow the slider
    // through this direct link. The label name passed here must match the one given to the row
    // above.
    form::showSliderValue(gap, gapScale, gapRow, QStringLiteral("gapValue"),
                          [](double value) { return gapLabel(value); });
    connect(gap, &QSlider::valueChanged, this, [this](int position) {
        // Slider positions are whole steps, which gapScale converts to the stored value. Each step
        // of a drag is written at once, not just the final one.
        changeSettings([&](AppSettings& s) { s.gap = gapScale.value(position); });
    });
    watchSlider(gap);
    rows->addWidget(gap);
    rows->addWidget(settingToggle(QStringLiteral("Assign new windows to the active project"),
                                  &AppSettings::autoAssignNewWindows,
                                  QStringLiteral("autoAssignNewWindows")));
    rows->addWidget(form::caption(
        QStringLiteral("App assignment rules take priority. New windows stay unassigned while "
                       "Unassigned is selected.")));
    rows->addWidget(settingToggle(QStringLiteral("Open Ridividaza when dragging toward top center"),
                                  &AppSettings::ridividazaEnabled,
                                  QStringLiteral("ridividazaEnabled")));
    rows->addWidget(form::caption(
        QStringLiteral("Ridividaza is the drop target at the top centre of a display: drag a "
                       "window by its title bar there and release it on a project to assign it.")));
    rows->addWidget(
        settingToggle(QStringLiteral("Show the resize handle between Main and stack windows"),
                      &AppSettings::seamResizingEnabled, QStringLiteral("seamResizingEnabled")));
    return widget;
}

QWidget* SettingsView::gestureSection() {
    const AppSettings& settings = manager_.state().settings;
    // Switching gestures on or off does not touch the dependent controls directly: the toggle
    // changes the setting, and the next form is built with this value read anew.
    const bool enabled = settings.projectSwipeEnabled;
    auto [widget, rows] =
        form::section(QStringLiteral("Project gestures"), QStringLiteral("projectGestures"));
    rows->addWidget(settingToggle(QStringLiteral("Switch projects with Alt + two-finger swipes"),
                                  &AppSettings::projectSwipeEnabled,
                                  QStringLiteral("projectSwipeEnabled")));
    rows->addWidget(form::caption(gestures_.statusText(), QStringLiteral("gestureStatus")));
    auto* reversed =
        settingToggle(QStringLiteral("Reverse horizontal swipe direction"),
                      &AppSettings::projectSwipeReversed, QStringLiteral("projectSwipeReversed"));
    reversed->setEnabled(enabled);
    rows->addWidget(reversed);
    rows->addWidget(form::caption(swipeDirectionNote(settings.projectSwipeReversed),
                                  QStringLiteral("swipeDirectionNote")));
    auto* distanceRow = form::labelledValue(QStringLiteral("Swipe distance"),
                                            swipeDistanceWord(settings.projectSwipeThreshold),
                                            QStringLiteral("swipeDistanceValue"));
    rows->addWidget(distanceRow);
    auto* distance = form::slider(swipeDistanceScale, settings.projectSwipeThreshold,
                                  QStringLiteral("Project swipe distance"),
                                  QStringLiteral("swipeDistanceSlider"));
    form::showSliderValue(distance, swipeDistanceScale, distanceRow,
                          QStringLiteral("swipeDistanceValue"),
                          [](double value) { return swipeDistanceWord(value); });
    distance->setEnabled(enabled);
    connect(distance, &QSlider::valueChanged, this, [this](int position) {
        changeSettings(
            [&](AppSettings& s) { s.projectSwipeThreshold = swipeDistanceScale.value(position); });
    });
    watchSlider(distance);
    rows->addWidget(distance);
    rows->addWidget(form::caption(QStringLiteral(
        "Hold Alt and swipe up for Unassigned, then down to return to the project you left. The "
        "return is remembered after restarting. Down scrolls normally if there is no previous "
        "project. The reverse setting applies only to left and right. From Unassigned, the next "
        "direction opens the first project; the previous direction opens the last. Shorter "
        "distances are more sensitive. Horizontal swipes stop at project edges. Your desktop's "
        "own gestures stay available.")));
    return widget;
}

QWidget* SettingsView::layoutSection() {
    const auto project = manager_.activeProject();
    // Without an active project there is no layout or width to edit, so the section shrinks to a
    // note. Both variants use the same object name and take the same place in the form.
    if (!project) {
        auto [widget, rows] = form::section(QStringLiteral("Active category · Unassigned"),
                                            QStringLiteral("activeLayout"));
        rows->addWidget(form::caption(
            QStringLiteral("Unassigned windows keep their positions. Select a project to change "
                           "its layout."),
            QStringLiteral("unassignedLayoutNote")));
        return widget;
    }
    auto [widget, rows] = form::section(QStringLiteral("Active project · ") + text(project->name),
                                        QStringLiteral("activeLayout"));

    auto* picker = new QComboBox;
    picker->setObjectName(QStringLiteral("layoutPicker"));
    picker->setAccessibleName(QStringLiteral("Layout"));
    picker->setFont(form::font(form::bodySize));
    for (WindowLayout layout : allWindowLayouts) {
        // The name is passed together with its length, so it need not end in a zero byte. Items go
        // in without gaps in the order of allWindowLayouts, and the handler below relies on this
        // to turn a row back into a layout.
        picker->addItem(symbolIcon(symbol(layout)),
                        QString::fromUtf8(displayName(layout).data(),
                                          static_cast<qsizetype>(displayName(layout).size())));
        // The item just added is the last one: after the third layout count() is 3 and the index
        // to select is 2.
        if (layout == project->layout)
            picker->setCurrentIndex(picker->count() - 1);
    }
    // A plain list, never shortening a name: the menu-like list the style offers reserves a
    // check column its width does not count, and cut "Keep my layout" in the middle.
    picker->setItemDelegate(new QStyledItemDelegate(picker));
    picker->view()->setTextElideMode(Qt::ElideNone);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // `activated` only: building the picker must not call the manager.
    connect(picker, &QComboBox::activated, this, [this](int index) {
        // The sign is checked before the cast, because -1 as an unsigned number would be huge.
        // Picking the entry that is already selected also emits activated, so setLayout can be
        // called with the current layout.
        if (index >= 0 && static_cast<std::size_t>(index) < allWindowLayouts.size())
            manager_.setLayout(allWindowLayouts[static_cast<std::size_t>(index)]);
    });
    rows->addWidget(row({form::bodyLabel(QStringLiteral("Layout")), picker}, true));

    auto* ratioRow =
        form::labelledValue(QStringLiteral("Main window width"),
                            mainRatioPercent(project->mainRatio), QStringLiteral("mainRatioValue"));
    rows->addWidget(ratioRow);
    auto* ratio =
        form::slider(mainRatioScale, project->mainRatio, QStringLiteral("Main window width"),
                     QStringLiteral("mainRatioSlider"));
    form::showSliderValue(ratio, mainRatioScale, ratioRow, QStringLiteral("mainRatioValue"),
                          [](double value) { return mainRatioPercent(value); });
    // The width belongs to the project rather than to AppSettings, so it bypasses changeSettings.
    // As with the layout picker, the call passes only the value and not the project this form was
    // built for.
    connect(ratio, &QSlider::valueChanged, this,
            [this](int position) { manager_.setMainRatio(mainRatioScale.value(position)); });
    watchSlider(ratio);
    rows->addWidget(ratio);
    rows->addWidget(
        form::caption(QStringLiteral("Applies to Main and stack. Each display is arranged "
                                     "separately.")));
    return widget;
}

QWidget* SettingsView::rulesSection() {
    auto [widget, rows] =
        form::section(QStringLiteral("App assignment rules"), QStringLiteral("appRules"));
    rows->addWidget(
        form::caption(QStringLiteral("New windows from an app join its chosen project.")));
    // std::map keeps the bundle ids in ordinary case-sensitive order.
    for (const auto& [bundleID, project] : manager_.state().appRules)
        rows->addWidget(ruleRow(bundleID));

    // The menu is filled here and not when it opens, so it offers the apps found at the last
    // rebuild.
    auto* add = form::menuButton(QStringLiteral("Add app rule"), addRuleMenu(),
                                 QStringLiteral("addAppRule"));
    add->setIcon(symbolIcon("plus"));
    rows->addWidget(row({add}));
    return widget;
}

// Builds one rule line: icon, app name and a button whose menu moves the rule to another project
// or removes it. The bundle id, not the displayed name, identifies the rule throughout.
QWidget* SettingsView::ruleRow(const std::string& bundleID) {
    const QString name = singleLine(text(appName(bundleID)));
    auto* icon = new AppIcon(bundleID, 20);

    auto* label = form::bodyLabel(name);
    // Two apps can show the same name; the tool tip tells them apart by bundle id.
    label->setToolTip(plainToolTip(text(bundleID)));
    // A long name is cut off at the edge instead of widening the window.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // With the Ignored policy the layout disregards the label's preferred width, so without this
    // minimum a narrow window could squeeze the name to nothing.
    label->setMinimumWidth(40);

    auto* menu = new QMenu;
    const auto rule = manager_.state().appRules.find(bundleID);
    // The rule's project is checked in the menu's check column; every project shows its symbol.
    for (const auto& project : manager_.state().projects) {
        // The ids are copied into the handler because the loop's references end with this call,
        // while the action fires later. Using the project's id keeps entries distinct even when
        // two projects share a name.
        auto* item = menu->addAction(
            symbolIcon(project.symbol), literalTitle(text(project.name)), this,
            [this, bundleID, id = project.id] { manager_.setAppRule(bundleID, id); });
        item->setProperty("symbol", text(project.symbol));
        // If the rule points to a project that is not in the list, no entry is checked. The test
        // against end() must come first, since an end iterator cannot be read.
        if (rule != manager_.state().appRules.end() && rule->second == project.id)
            ui::markCurrent(item);
    }
    menu->addSeparator();
    // Passing no project is how a rule is removed; the row itself disappears with the next form.
    auto* remove = menu->addAction(QStringLiteral("Remove rule"), this, [this, bundleID] {
        manager_.setAppRule(bundleID, std::nullopt);
    });
    remove->setObjectName(QStringLiteral("removeRule"));
    ui::markDestructive(remove);
    ui::dressMenu(menu);
    watchMenu(menu);

    // The bundle id makes the object name different for each rule, so rebuildNow can return focus
    // to the button of the same app even if rows above it were added or removed.
    auto* choose = form::menuButton(text(ruleLabel(manager_.state(), bundleID)), menu,
                                    QStringLiteral("ruleProject:") + text(bundleID));
    choose->setAccessibleName(QStringLiteral("Assignment rule for ") + name);
    choose->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* widget = new QWidget;
    widget->setObjectName(text(bundleID));
    widget->setProperty("bundleID", text(bundleID));
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    // The label alone has a stretch factor: it takes the remaining width, which lines the buttons
    // up at the right edge.
    layout->addWidget(label, 1, Qt::AlignVCenter);
    layout->addWidget(choose, 0, Qt::AlignVCenter);
    return widget;
}

// Two levels: each running app opens a submenu of the projects, and choosing one sets the rule.
// Apps that already have a rule are not filtered out, so this menu makes the same setAppRule call
// for them as their own row does.
QMenu* SettingsView::addRuleMenu() {
    auto* menu = new QMenu;
    // Only the top menu is watched. A submenu can close while this one is still open, and the
    // rebuild would have to wait anyway.
    watchMenu(menu);
    const auto apps = runningApps();
    if (apps.empty()) {
        // A disabled entry, so the button still opens something that tells the user what to do.
        menu->addAction(QStringLiteral("Open an app to add a rule"))->setEnabled(false);
        ui::dressMenu(menu);
        return menu;
    }
    for (const auto& app : apps) {
        QMenu* projects = menu->addMenu(literalTitle(text(app.name)));
        projects->setObjectName(text(app.bundleID));
        for (const auto& project : manager_.state().projects) {
            projects->addAction(symbolIcon(project.symbol), literalTitle(text(project.name)), this,
                                [this, bundleID = app.bundleID, id = project.id] {
                                    manager_.setAppRule(bundleID, id);
                                });
        }
    }
    ui::dressMenu(menu);
    return menu;
}

QWidget* SettingsView::accessSection() {
    const bool trusted = manager_.isTrusted();
    auto [widget, rows] =
        form::section(QStringLiteral("Window access"), QStringLiteral("windowAccess"));

    const QColor colour = trusted ? ui::green() : ui::orange();
    auto* icon = new QLabel;
    // Drawn for the current screen's pixel ratio to stay sharp. The pixmap is fixed from then on,
    // so a move to a screen with another ratio shows only after the next rebuild.
    icon->setPixmap(symbolPixmap(trusted ? "checkmark.circle.fill" : "exclamationmark.circle", 16,
                                 colour, devicePixelRatioF()));
    auto* state = form::bodyLabel(
        trusted ? QStringLiteral("Window access enabled") : QStringLiteral("Window access needed"),
        QStringLiteral("accessState"));
    // Works on a copy of the label's palette, so the state text takes the icon's colour and other
    // labels keep theirs.
    QPalette palette = state->palette();
    palette.setColor(QPalette::WindowText, colour);
    state->setPalette(palette);
    rows->addWidget(row({icon, state}));

    auto* open =
        form::button(QStringLiteral("Window Access Help"), QStringLiteral("openSystemSettings"));
    connect(open, &QPushButton::clicked, this, [this] { manager_.openAccessibilitySettings(); });
    auto* check = form::button(QStringLiteral("Check again"), QStringLiteral("checkAgain"));
    connect(check, &QPushButton::clicked, this, [this] { manager_.refreshWindows(); });
    auto* restore =
        form::button(QStringLiteral("Restore hidden windows"), QStringLiteral("restoreHidden"));
    connect(restore, &QPushButton::clicked, this, [this] { manager_.restoreAll(); });
    auto* buttons = new QWidget;
    auto* layout = new QHBoxLayout(buttons);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(open);
    layout->addWidget(check);
    // Separates the two access buttons on the left from the restore button at the right edge.
    layout->addStretch(1);
    layout->addWidget(restore);
    rows->addWidget(buttons);

    rows->addWidget(form::caption(
        QStringLiteral("Control + Alt + 1, 2 or 3 switches projects. Quit Vormelo to restore "
                       "windows it has hidden.")));
    return widget;
}

QWidget* SettingsView::startupSection() {
    // loginAutostart is optional and is dereferenced below, also in the handler, so it must not be
    // reset while a form with this section is in use.
    if (!loginAutostart)
        return nullptr;
    auto [widget, rows] = form::section(QStringLiteral("Startup"), QStringLiteral("startup"));
    auto* box = form::toggle(QStringLiteral("Start Vormelo when you log in"),
                             loginAutostart->enabled(), QStringLiteral("startAtLogin"));
    connect(box, &QCheckBox::toggled, this, [this](bool on) {
        // No signal reports this change, so the handler rebuilds by itself. If setEnabled returns
        // an error, the text is kept for the caption and the new box takes its state from
        // enabled() again, showing what is really in effect rather than what was clicked. Success
        // clears an earlier error.
        const auto error = loginAutostart->setEnabled(on);
        autostartError_ = error ? QString::fromStdString(*error) : QString();
        rebuild();
    });
    rows->addWidget(box);
    if (!autostartError_.isEmpty())
        rows->addWidget(form::caption(autostartError_, QStringLiteral("startAtLoginError")));
    return widget;
}

QWidget* SettingsView::updatesSection() {
    auto [widget, rows] = form::section(QStringLiteral("Updates"), QStringLiteral("updates"));
    auto* automatic = form::toggle(QStringLiteral("Auto Updates"), updates_.automaticUpdates(),
                                   QStringLiteral("automaticUpdates"));
    automatic->setEnabled(updates_.started());
    connect(automatic, &QCheckBox::toggled, this,
            [this](bool on) { updates_.setAutomaticUpdates(on); });
    rows->addWidget(automatic);
    // A status from the updater replaces the standing explanation; the explanation returns as soon
    // as there is no status.
    rows->addWidget(form::caption(
        updates_.status().value_or(QStringLiteral(
            "When enabled, checks daily while Vormelo is running. Updates download automatically "
            "and install when you quit.")),
        QStringLiteral("updateStatus")));
    auto* check =
        form::button(QStringLiteral("Check for Updates…"), QStringLiteral("checkForUpdates"));
    check->setEnabled(updates_.canCheckForUpdates());
    connect(check, &QPushButton::clicked, this, [this] { updates_.checkForUpdates(); });
    rows->addWidget(row({check}));
    // Calling an empty std::function throws, so the hook is tested first. An unset hook and a page
    // the build does not have both arrive at the link as nullopt.
    rows->addWidget(form::link(QStringLiteral("Download the latest version"),
                               productPage ? productPage(u"/get-app") : std::nullopt,
                               QStringLiteral("downloadLink")));
    return widget;
}

// Unlike the startup section, this one is present in every form: without a web site its links are
// still added, just with no address.
QWidget* SettingsView::policiesSection() {
    auto [widget, rows] = form::section(QStringLiteral("Policies"), QStringLiteral("policies"));
    rows->addWidget(form::link(QStringLiteral("Privacy policy"),
                               productPage ? productPage(u"/privacy") : std::nullopt,
                               QStringLiteral("privacyLink")));
    rows->addWidget(form::link(QStringLiteral("Refund policy"),
                               productPage ? productPage(u"/refund") : std::nullopt,
                               QStringLiteral("refundLink")));
    return widget;
}

}  // namespace vormelo
