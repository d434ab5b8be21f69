#include "app/VormeloAppDelegate.h"

#include <syslog.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "access/DesktopSpaceTransition.h"
#include "app/BoardPlacement.h"
#include "app/PanelDress.h"
#include "app/SingleInstance.h"
#include "app/StatusItemIcon.h"
#include "app/update/UpdateController.h"
#include "gestures/GestureSettings.h"
#include "gestures/SwipeMapping.h"
#include "gestures/TrackpadGestureController.h"
#include "manager/WindowManager.h"

namespace vormelo {

namespace {

const QString showProjectsTitle = QStringLiteral("Show Projects");
const QString settingsTitle = QStringLiteral("Settings…");
const QString restoreTitle = QStringLiteral("Restore hidden windows");
const QString quitTitle = QStringLiteral("Quit Vormelo");

bool isPopup(const QWidget* window) {
    return window != nullptr &&
           (window->windowType() == Qt::Popup || qobject_cast<const QMenu*>(window));
}

// The window a press of ours counts for, or none when it is a menu's own: inside an open menu
// (the window it went to, hidden or not, or one under it). A press outside a menu went to the
// menu too, because the menu holds the pointer; it closes the menu and counts for the window
// under it.
std::optional<QWidget*> windowPressed(const LocalPress& press) {
    QWidget* window = press.window;
    if (!isPopup(window))
        return window;
    if (window->geometry().contains(press.position))
        return std::nullopt;
    window = QApplication::topLevelAt(press.position);
    if (isPopup(window))
        return std::nullopt;
    return window;
}

// `window` is a window opened from the board (a pop-up, a menu, a dialog): some ancestor of it
// is the board.
bool belongsToBoard(const QWidget* window, const QWidget* board) {
    for (const QWidget* w = window ? window->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (w == board)
            return true;
    }
    return false;
}

}  // namespace

VormeloAppDelegate::VormeloAppDelegate(AppDelegateEnvironment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {}

VormeloAppDelegate::~VormeloAppDelegate() {
    localMonitor_.reset();
    globalMonitor_.reset();
    for (const auto& connection : subscriptions_)
        QObject::disconnect(connection);
    // The tray first: it refers to the menu until it is gone.
    statusItem_.reset();
    statusMenu_.reset();
    delete board_;
    delete settingsWindow_;
}

// --- Application -------------------------------------------------------------------------------

void VormeloAppDelegate::applicationDidFinishLaunching() {
    env_.updates.start();
    installMenu();

    statusMenu_ = std::make_unique<StatusMenu>(
        env_.manager, [this](StatusCommand command) { runStatusCommand(command); });
    statusItem_ = env_.makeTray ? env_.makeTray() : makeSystemTray();
    if (statusItem_) {
        std::weak_ptr<VormeloAppDelegate*> weak = self_;
        statusItem_->onClick = [weak](StatusClick click) {
            if (auto self = weak.lock())
                (*self)->statusItemClicked(click);
        };
        statusItem_->setMenu(statusMenu_->menu());
        statusItem_->show(statusItemIcon(), QStringLiteral("Vormelo"),
                          QStringLiteral("Vormelo projects"));
    }

    installBoardDismissal();

    std::weak_ptr<VormeloAppDelegate*> weak = self_;
    env_.manager.onShowBoard = [weak] {
        if (auto self = weak.lock())
            (*self)->showBoard();
    };
    env_.manager.onShowSettings = [weak] {
        if (auto self = weak.lock())
            (*self)->showSettings();
    };
    subscriptions_.push_back(
        connect(&env_.manager, &WindowManager::accessibilityHelpRequested, this, [this] {
            QWidget* parent = nullptr;
            if (settingsWindow_ && settingsWindow_->isVisible())
                parent = settingsWindow_;
            else if (board_ && board_->isVisible())
                parent = board_;
            if (env_.showWindowAccessHelp)
                env_.showWindowAccessHelp(parent);
            else
                log("Vormelo UI window access help requested");
        }));

    if (env_.instance) {
        subscriptions_.push_back(connect(env_.instance, &SingleInstance::reopenRequested, this,
                                         [this] { applicationShouldHandleReopen(); }));
    }

    env_.manager.start();
    startWindowControl();
    showBoard();
}

void VormeloAppDelegate::applicationWillTerminate() {
    localMonitor_.reset();
    globalMonitor_.reset();
    trackingMenus_.clear();
    for (const auto& connection : subscriptions_)
        QObject::disconnect(connection);
    subscriptions_.clear();
    env_.gestures.stop();
    env_.desktopTransition.dropCompletion();
    env_.desktopTransition.finish(false);
    if (ridividaza_)
        ridividaza_->stop();
    env_.manager.shutdown();
}

bool VormeloAppDelegate::applicationShouldHandleReopen() {
    showBoard();
    return true;
}

void VormeloAppDelegate::startWindowControl() {
    if (windowControlStarted_)
        return;
    if (env_.makeRidividaza)
        ridividaza_ = env_.makeRidividaza();
    std::weak_ptr<VormeloAppDelegate*> weak = self_;
    env_.manager.onPrepareProjectSwitch = [weak](std::function<void(bool)> completion) {
        if (auto self = weak.lock())
            (*self)->env_.desktopTransition.begin(std::move(completion));
    };
    env_.manager.onCancelProjectSwitch = [weak] {
        if (auto self = weak.lock())
            (*self)->env_.desktopTransition.dropCompletion();
    };
    env_.gestures.onSwipe = [weak](SwipeAction action) {
        if (auto self = weak.lock())
            performSwipe((*self)->env_.manager, action);
    };
    subscriptions_.push_back(connect(&env_.manager, &WindowManager::stateChanged, this, [this] {
        configureGestures(env_.gestures, env_.manager.state());
    }));
    configureGestures(env_.gestures, env_.manager.state());
    windowControlStarted_ = true;
    env_.manager.start();  // does nothing when it runs already
}

// --- Menus -------------------------------------------------------------------------------------

void VormeloAppDelegate::installMenu() {
    if (!mainMenuActions_.empty())
        return;
    const auto add = [this](const QString& title, QKeySequence keys,
                            void (VormeloAppDelegate::*slot)()) {
        auto* action = new QAction(title, this);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        mainMenuActions_.push_back(action);
    };
    add(showProjectsTitle, {}, &VormeloAppDelegate::showBoard);
    add(settingsTitle, QKeySequence(Qt::CTRL | Qt::Key_Comma), &VormeloAppDelegate::showSettings);
    mainMenuActions_.push_back(nullptr);
    add(restoreTitle, {}, &VormeloAppDelegate::restoreWindows);
    mainMenuActions_.push_back(nullptr);
    add(quitTitle, QKeySequence(Qt::CTRL | Qt::Key_Q), &VormeloAppDelegate::quit);
}

void VormeloAppDelegate::runStatusCommand(StatusCommand command) {
    switch (command) {
        case StatusCommand::showProjects:
            showBoard();
            break;
        case StatusCommand::settings:
            showSettings();
            break;
        case StatusCommand::togglePause:
            togglePause();
            break;
        case StatusCommand::restoreWindows:
            restoreWindows();
            break;
        case StatusCommand::quit:
            quit();
            break;
    }
}

// --- Actions -----------------------------------------------------------------------------------

void VormeloAppDelegate::statusItemClicked(StatusClick click) {
    if (click == StatusClick::right) {
        // An XEmbed tray has opened the menu already, and a dbusmenu host shows its own; a host
        // that only reports the click gets ours here.
        if (QMenu* menu = statusMenu(); menu && !menu->isVisible())
            menu->popup(QCursor::pos());
        return;
    }
    // A StatusNotifierItem lives in the tray's window and we are not told its rectangle, so the
    // press of a click on it reaches us as a press in another program, which closes the board,
    // before the tray reports the click. The tray hears of the press from the X server after we
    // were sent it; once every press sent so far is delivered, a click whose press closed the
    // board has no later press. Its report only ends that click: the board stays closed. A click
    // on the icon while the board is hidden brings a press of its own, so it shows the board.
    if (globalMonitor_)
        globalMonitor_->deliverPending();
    if (closingLeftPress_ && *closingLeftPress_ == globalPresses_) {
        closingLeftPress_.reset();
        return;
    }
    if (board_ && board_->isPresented())
        board_->orderOut();
    else
        showBoard();
}

void VormeloAppDelegate::showBoard() {
    dismissAfterMenuTracking_ = false;
    closingLeftPress_.reset();
    if (settingsWindow_) {
        if (settingsWindow_->hasAttachedSheet()) {
            // The sheet waits for an answer: bring it forward instead of the board.
            settingsWindow_->show();
            settingsWindow_->raise();
            settingsWindow_->activateWindow();
            return;
        }
        settingsWindow_->hide();
    }
    if (!board_)
        createBoard();

    const auto screen = boardScreen(env_.screens.screens(), env_.screens.mainScreen(),
                                    env_.screens.mouseLocation());
    if (screen) {
        const BoardPlacement placement = boardPlacement(*screen);
        board_->setMinimumSize(int(placement.minimumSize.width), int(placement.minimumSize.height));
        board_->present(placement.frame, placement.screen);
    }
    if (board_) {
        const Rect frame = board_->frame();
        char line[160];
        std::snprintf(line, sizeof line, "Vormelo UI board shown visible=%d size=%.0fx%.0f",
                      board_->isOnScreen() ? 1 : 0, frame.width, frame.height);
        log(line);
    }
    env_.manager.refreshWindows();
}

void VormeloAppDelegate::showSettings() {
    dismissAfterMenuTracking_ = false;
    if (board_ && !board_->hasAttachedSheet())
        board_->orderOut();
    if (!settingsWindow_)
        createSettingsWindow();
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

void VormeloAppDelegate::togglePause() {
    env_.manager.togglePause();
}

void VormeloAppDelegate::restoreWindows() {
    env_.manager.recoverHiddenWindows();
}

void VormeloAppDelegate::quit() {
    if (env_.terminate)
        env_.terminate();
    else
        QCoreApplication::exit(0);  // quit() would ask the windows, which only hide
}

void VormeloAppDelegate::createBoard() {
    board_ = new VormeloPanel(env_.panelEnvironment ? env_.panelEnvironment() : PanelEnvironment{});
    board_->setWindowTitle(QStringLiteral("Vormelo Projects"));
    board_->setObjectName(QStringLiteral("Vormelo Projects"));
    board_->setMinimumSize(int(boardMinimumSize.width), int(boardMinimumSize.height));
    board_->setMaximumSize(int(boardMaximumSize.width), int(boardMaximumSize.height));
    board_->resize(int(boardSize.width), int(boardSize.height));
    dressBoardPanel(*board_, env_.compositing && env_.compositing());
    QWidget* content = env_.makeBoardContent ? env_.makeBoardContent(board_) : new QWidget(board_);
    board_->installContent(content);
    for (QAction* action : mainMenuActions_) {
        if (action)
            board_->addAction(action);
    }
}

void VormeloAppDelegate::createSettingsWindow() {
    QWidget* content = env_.makeSettingsContent ? env_.makeSettingsContent(nullptr) : new QWidget;
    settingsWindow_ = new SettingsWindow(content);
    for (QAction* action : mainMenuActions_) {
        if (action)
            settingsWindow_->addAction(action);
    }
}

// --- Outside clicks ------------------------------------------------------------------------------

void VormeloAppDelegate::installBoardDismissal() {
    localMonitor_ = std::make_unique<LocalEventMonitor>();
    localMonitor_->onPress = [this](const LocalPress& press) {
        if (const auto window = windowPressed(press))
            dismissBoardIfOutside(press.position, *window);
    };
    localMonitor_->onMenuShown = [this](QMenu* menu) { menuTrackingChanged(menu, true); };
    localMonitor_->onMenuHidden = [this](QMenu* menu) { menuTrackingChanged(menu, false); };

    if (env_.makeClickMonitor)
        globalMonitor_ = env_.makeClickMonitor();
    if (globalMonitor_) {
        globalMonitor_->onPress = [this](QPoint position, int button, std::uint32_t time) {
            globalPress(position, button, time);
        };
    } else {
        log("Vormelo UI no global click monitor; clicks in other programs keep the board");
    }
}

void VormeloAppDelegate::globalPress(QPoint rootPosition, int button, std::uint32_t time) {
    ++globalPresses_;
    // Presses in Vormelo's own windows reach the local monitor as well; they are judged there.
    // Often this copy comes after it, when a quick click on a menu item has already closed the
    // menu, and nothing of ours is under the pointer any more.
    if (localMonitor_ && localMonitor_->receivedPressAt(time))
        return;
    // Root pixels to Qt's device-independent coordinates.
    const QScreen* primary = QGuiApplication::primaryScreen();
    const qreal ratio = primary ? primary->devicePixelRatio() : 1.0;
    const QPoint position = (QPointF(rootPosition) / ratio).toPoint();
    // Or this copy came first.
    if (QApplication::topLevelAt(position) != nullptr)
        return;
    if (dismissBoardIfOutside(position, nullptr) && button == 1)
        closingLeftPress_ = globalPresses_;
}

bool VormeloAppDelegate::dismissBoardIfOutside(QPoint position, QWidget* window) {
    if (!board_ || !board_->isVisible() || board_->hasAttachedSheet())
        return false;
    if (window == board_ && board_->frameGeometry().contains(position))
        return false;
    if (window != nullptr && belongsToBoard(window, board_))
        return false;
    // A click on the tray icon is the icon's: a left click toggles the board by itself.
    if (statusItem_) {
        const QRect icon = statusItem_->geometry();
        if (!icon.isEmpty() && icon.contains(position))
            return false;
    }
    pruneTrackingMenus();
    if (!trackingMenus_.empty()) {
        // The click belongs to the open menu; the board goes when the menu has closed.
        dismissAfterMenuTracking_ = true;
        return false;
    }
    const bool presented = board_->isPresented();
    board_->orderOut();
    log("Vormelo UI outside dismissal");
    return presented;
}

void VormeloAppDelegate::menuTrackingChanged(QMenu* menu, bool began) {
    if (menu == nullptr)
        return;
    pruneTrackingMenus();
    const auto known = std::find(trackingMenus_.begin(), trackingMenus_.end(), menu);
    if (began) {
        if (known == trackingMenus_.end())
            trackingMenus_.emplace_back(menu);
        return;
    }
    if (known != trackingMenus_.end())
        trackingMenus_.erase(known);
    if (!trackingMenus_.empty())
        return;
    if (dismissAfterMenuTracking_) {
        dismissAfterMenuTracking_ = false;
        if (board_ && board_->isVisible() && !board_->hasAttachedSheet()) {
            board_->orderOut();
            log("Vormelo UI menu outside dismissal");
        }
        return;
    }
    // The menu closed during a press's delivery: judge that press as any other. A quick click
    // on an item reaches us with its release in one go, so the press that chose the item is
    // still current when its menu closes: it stays the menu's.
    if (localMonitor_ && localMonitor_->currentPress()) {
        const LocalPress press = *localMonitor_->currentPress();
        if (const auto window = windowPressed(press))
            dismissBoardIfOutside(press.position, *window);
    }
}

std::size_t VormeloAppDelegate::trackingMenuCount() {
    pruneTrackingMenus();
    return trackingMenus_.size();
}

void VormeloAppDelegate::pruneTrackingMenus() {
    // A menu deleted while open never reports its closing.
    std::erase_if(trackingMenus_, [](const QPointer<QMenu>& menu) { return menu.isNull(); });
}

void VormeloAppDelegate::log(const std::string& line) const {
    if (env_.log)
        env_.log(line);
    else
        ::syslog(LOG_NOTICE, "%s", line.c_str());
}

}  // namespace vormelo
