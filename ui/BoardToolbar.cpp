/*
 * Builds the board's row of controls and keeps them in step with the window manager. Clicks and
 * menu choices go to the manager, except Quit, which ends the event loop itself. The handlers do
 * not update the widgets: refresh() reads the manager again, shows either the layout menu or the
 * "Keep my layout" note, relabels the pause button and rebuilds the menu. The manager is held by
 * reference and must outlive the toolbar.
 */
#include "ui/BoardToolbar.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "core/WindowLayout.h"
#include "manager/WindowManager.h"
#include "ui/BoardStyle.h"
#include "ui/DropDownButton.h"
#include "ui/MenuStyle.h"
#include "ui/SymbolIcon.h"
#include "ui/UiColours.h"
#include "ui/WindowText.h"

namespace vormelo::ui {

namespace {

QString toQString(std::string_view text) {
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

BoardToolbar::BoardToolbar(WindowManager& manager, QWidget* parent)
    : QWidget(parent), manager_(manager) {
    setObjectName(QStringLiteral("boardToolbar"));
    const QFont font = systemFont(12);
    setFont(font);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(15);

    layoutButton_ = new DropDownButton(this);
    layoutButton_->setObjectName(QStringLiteral("layoutMenu"));
    layoutButton_->setFont(font);
    layoutButton_->setFocusPolicy(Qt::TabFocus);
    layoutButton_->setCursor(Qt::PointingHandCursor);
    layoutButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // setMenu() does not take ownership, so the button is made the menu's parent and deletes it.
    layoutMenu_ = new QMenu(layoutButton_);
    layoutMenu_->setObjectName(QStringLiteral("layoutMenuItems"));
    ui::dressMenu(layoutMenu_);
    layoutButton_->setMenu(layoutMenu_);
    row->addWidget(layoutButton_);

    // Not a control: with Unassigned selected the windows stay where the user put them.
    keepLayout_ = new QWidget(this);
    keepLayout_->setObjectName(QStringLiteral("keepMyLayout"));
    auto* keepRow = new QHBoxLayout(keepLayout_);
    keepRow->setContentsMargins(0, 0, 0, 0);
    keepRow->setSpacing(5);
    keepRow->addWidget(symbolLabel("macwindow.on.rectangle", 14, secondaryText(), keepLayout_));
    // Created without a parent: adding it to the layout of keepLayout_ makes it a child of that
    // widget, so both are hidden and deleted together.
    keepRow->addWidget(textLabel(QStringLiteral("Keep my layout"), font, secondaryText()));
    row->addWidget(keepLayout_);

    arrange_ =
        borderlessButton(QStringLiteral("Arrange windows now"), "arrow.clockwise", font, this);
    arrange_->setObjectName(QStringLiteral("arrangeNow"));
    connect(arrange_, &QToolButton::clicked, this, [this] { manager_.arrangeNow(); });
    row->addWidget(arrange_);

    // Takes up the spare width, which pushes pause, restore, settings and quit to the far end of
    // the row.
    row->addSpacerItem(new QSpacerItem(4, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    pause_ = borderlessButton(QStringLiteral("Pause"), "pause.fill", font, this);
    pause_->setObjectName(QStringLiteral("pauseResume"));
    connect(pause_, &QToolButton::clicked, this, [this] { manager_.togglePause(); });
    row->addWidget(pause_);

    restore_ = borderlessButton({}, "arrow.uturn.backward", font, this);
    restore_->setObjectName(QStringLiteral("restoreHidden"));
    restore_->setToolTip(QStringLiteral("Restore windows hidden by Vormelo"));
    restore_->setAccessibleName(QStringLiteral("Restore hidden windows"));
    connect(restore_, &QToolButton::clicked, this, [this] { manager_.restoreAll(); });
    row->addWidget(restore_);

    settings_ = borderlessButton({}, "gearshape", font, this);
    settings_->setObjectName(QStringLiteral("settings"));
    settings_->setToolTip(QStringLiteral("Settings"));
    settings_->setAccessibleName(QStringLiteral("Settings"));
    connect(settings_, &QToolButton::clicked, this, [this] {
        // The callback is optional; while none is set, a click does nothing.
        if (manager_.onShowSettings)
            manager_.onShowSettings();
    });
    row->addWidget(settings_);

    quit_ = borderlessButton({}, "power", font, this);
    quit_->setObjectName(QStringLiteral("quit"));
    quit_->setToolTip(QStringLiteral("Quit Vormelo and restore hidden windows"));
    quit_->setAccessibleName(QStringLiteral("Quit Vormelo"));
    // The application's shut-down restores the hidden windows.
    // exit(), not quit(): quit() first asks every window to close, and the settings window only
    // hides, which would cancel the quit.
    connect(quit_, &QToolButton::clicked, this, [] { QCoreApplication::exit(0); });
    row->addWidget(quit_);

    // The layout button has no text, icon or menu items until this first call.
    refresh();
}

void BoardToolbar::refresh() {
    const std::optional<Project> active = manager_.activeProject();
    // Exactly one of the two is visible: the menu with an active project, the note without one.
    layoutButton_->setVisible(active.has_value());
    keepLayout_->setVisible(!active.has_value());
    if (active) {
        layoutButton_->setText(toQString(displayName(active->layout)));
        layoutButton_->setIcon(symbolIcon(symbol(active->layout), primaryText()));
        layoutButton_->setProperty("symbol", toQString(symbol(active->layout)));
        layoutButton_->setAccessibleName(QStringLiteral("Layout for ") +
                                         displayableText(active->name));
        // Done only with an active project; otherwise the button is hidden and its menu keeps the
        // old items until a project is active again.
        fillLayoutMenu();
    }

    // Needs both conditions: with window access but paused, the button is still disabled.
    arrange_->setEnabled(manager_.isTrusted() && !manager_.paused());

    const bool paused = manager_.paused();
    // Text and symbol name what a click will do, not the present state: while paused the button
    // offers "Resume" with the play symbol.
    pause_->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    const char* pauseSymbol = paused ? "play.fill" : "pause.fill";
    pause_->setIcon(symbolIcon(pauseSymbol, primaryText()));
    pause_->setProperty("symbol", pauseSymbol);
}

void BoardToolbar::fillLayoutMenu() {
    // The manager is asked again here instead of relying on the caller's copy, so the method also
    // holds up when called with no active project; the menu is then left untouched.
    const std::optional<Project> active = manager_.activeProject();
    if (!active)
        return;
    // The item being chosen may be what led here: old items go once control is back in the loop.
    for (QAction* old : layoutMenu_->actions()) {
        // Removed at once, so that old and new items are not listed together, though the object
        // lives on until the deferred delete. actions() returns a copy of the list, so removing
        // items does not disturb the loop.
        layoutMenu_->removeAction(old);
        old->deleteLater();
    }
    // The current layout is checked in the menu's check column; every item shows its symbol.
    for (const WindowLayout layout : allWindowLayouts) {
        QAction* item = layoutMenu_->addAction(symbolIcon(symbol(layout), primaryText()),
                                               toQString(displayName(layout)));
        item->setProperty("symbol", toQString(symbol(layout)));
        if (layout == active->layout)
            ui::markCurrent(item);
        // The layout is captured by value because the loop variable is gone when the item is
        // chosen. The check mark moves when the menu is next rebuilt, not here.
        connect(item, &QAction::triggered, this, [this, layout] { manager_.setLayout(layout); });
    }
}

}  // namespace vormelo::ui
