#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/BoardScreens.h"
#include "app/ClickMonitor.h"
#include "app/LocalEventMonitor.h"
#include "app/SettingsWindow.h"
#include "app/StatusMenu.h"
#include "app/StatusTray.h"
#include "notch/RidividazaController.h"
#include "notch/VormeloPanel.h"

class QAction;

namespace vormelo {

class DesktopSpaceTransition;
class SingleInstance;
class TrackpadGestureController;
class UpdateController;
class WindowManager;

// The long-lived parts the delegate wires together, and the factories of what it creates later.
// The references must outlive the delegate.
struct AppDelegateEnvironment {
    WindowManager& manager;
    UpdateController& updates;
    TrackpadGestureController& gestures;
    DesktopSpaceTransition& desktopTransition;
    BoardScreens& screens;
    // The status item; the desktop's tray when absent.
    std::function<std::unique_ptr<StatusTray>()> makeTray;
    // The board's and the settings window's content, made on first use.
    std::function<QWidget*(QWidget* parent)> makeBoardContent;
    std::function<QWidget*(QWidget* parent)> makeSettingsContent;
    // Diagnostic lines; the system log when absent.
    std::function<void(const std::string&)> log;
    // What the board's panel is made with (tests give a manual animator); Qt's when absent.
    std::function<PanelEnvironment()> panelEnvironment;
    // Whether a compositing manager runs (the board is then translucent); asked of the display
    // when absent.
    std::function<bool()> compositing;
    // The monitor of clicks in other programs' windows; XInput 2 on $DISPLAY when absent. It may
    // give none (the board is then dismissed by clicks in Vormelo's own windows only).
    std::function<std::unique_ptr<GlobalClickMonitor>()> makeClickMonitor;
    // Shows the help for window access; logs a line when absent.
    std::function<void(QWidget* parent)> showWindowAccessHelp;
    // Ends the event loop; QCoreApplication::exit when absent.
    std::function<void()> terminate;
    // The drag-to-project controller (with the seams, the launcher and the switch capsule),
    // made when window control starts; none in some tests.
    std::function<std::unique_ptr<RidividazaController>()> makeRidividaza;
    // The single-instance claim: a later start of Vormelo shows the board. None in some tests.
    SingleInstance* instance = nullptr;
};

// Owns the program's shell: it starts the parts in order at launch, shows the tray icon and its
// menu, the board panel and the settings window, dismisses the board on clicks elsewhere, and
// takes everything down in order at quit. Main-thread only.
class VormeloAppDelegate : public QObject {
    Q_OBJECT

public:
    explicit VormeloAppDelegate(AppDelegateEnvironment environment, QObject* parent = nullptr);
    ~VormeloAppDelegate() override;

    // --- Application ---------------------------------------------------------------------------
    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    // Vormelo was started again while it runs: show the board.
    bool applicationShouldHandleReopen();

    // --- Actions -------------------------------------------------------------------------------
    void statusItemClicked(StatusClick click);
    void showBoard();
    void showSettings();
    void togglePause();
    void restoreWindows();
    void quit();

    // --- Outside clicks and menus ---------------------------------------------------------------
    // A press somewhere: `window` is the Vormelo window it went to, or null for another
    // program's window (the global monitor). `position` is global, in Qt's coordinates.
    // Whether it dismissed the board (which was presented until then).
    bool dismissBoardIfOutside(QPoint position, QWidget* window);
    // A menu opened (true) or closed (false).
    void menuTrackingChanged(QMenu* menu, bool began);
    // A press reported by the global monitor, in root-window pixels.
    void globalPress(QPoint rootPosition, int button, std::uint32_t time);

    // --- For tests and diagnostics
    // ----------------------------------------------------------------
    VormeloPanel* board() const { return board_; }
    SettingsWindow* settingsWindow() const { return settingsWindow_; }
    StatusTray* statusItem() const { return statusItem_.get(); }
    // The main menu's items in order; a null entry is a separator.
    const std::vector<QAction*>& mainMenuActions() const { return mainMenuActions_; }
    // The tray's menu, from launch on.
    QMenu* statusMenu() const { return statusMenu_ ? statusMenu_->menu() : nullptr; }
    bool windowControlStarted() const { return windowControlStarted_; }
    bool dismissAfterMenuTracking() const { return dismissAfterMenuTracking_; }
    std::size_t trackingMenuCount();
    bool hasClickMonitors() const { return localMonitor_ != nullptr; }
    RidividazaController* ridividaza() const { return ridividaza_.get(); }

private:
    void installMenu();
    void installBoardDismissal();
    void startWindowControl();
    void createBoard();
    void createSettingsWindow();
    void log(const std::string& line) const;
    void pruneTrackingMenus();
    void runStatusCommand(StatusCommand command);

    AppDelegateEnvironment env_;
    std::unique_ptr<StatusTray> statusItem_;
    std::unique_ptr<RidividazaController> ridividaza_;
    QPointer<VormeloPanel> board_;
    QPointer<SettingsWindow> settingsWindow_;
    bool windowControlStarted_ = false;
    std::vector<QMetaObject::Connection> subscriptions_;
    std::unique_ptr<LocalEventMonitor> localMonitor_;
    std::unique_ptr<GlobalClickMonitor> globalMonitor_;
    std::vector<QPointer<QMenu>> trackingMenus_;
    bool dismissAfterMenuTracking_ = false;
    std::vector<QAction*> mainMenuActions_;
    std::unique_ptr<StatusMenu> statusMenu_;
    // The presses the global monitor reported, counted, and which of them, a left one, closed
    // the board from outside: the tray's click that may follow belongs to that press.
    std::uint64_t globalPresses_ = 0;
    std::optional<std::uint64_t> closingLeftPress_;
    // Callbacks handed to longer-lived objects check this, so they do nothing once we are gone.
    std::shared_ptr<VormeloAppDelegate*> self_ = std::make_shared<VormeloAppDelegate*>(this);
};

}  // namespace vormelo
