#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "access/AccessibilityClient.h"
#include "access/MainThreadScheduler.h"
#include "core/Identifier.h"
#include "core/Project.h"
#include "notch/MouseEvents.h"
#include "notch/NotchFeedbackPanel.h"
#include "notch/NotchHover.h"
#include "notch/NotchScreen.h"

namespace vormelo {

class WindowManager;

// A display as the controller sees it: its frames (framework coordinates) and the identifier
// text its windows carry in ManagedWindow::screenID.
struct ControllerScreen {
    NotchScreen screen;
    std::string id;
};

// The display whose launcher area the pointer is in; none while it is in none.
struct NotchLauncherEntry {
    std::optional<std::string> screenID;
};

// What the controller needs from outside. The references must outlive the controller.
struct RidividazaEnvironment {
    WindowManager& manager;
    AccessibilityClient& windowAccess;  // the window under a point
    MainThreadScheduler& timers;        // capsule time-outs, the seams' deferred rebuild
    // Every display in the system's order (the primary first).
    std::function<std::vector<ControllerScreen>()> screens;
    // The pointer now, in framework coordinates.
    std::function<Point()> mouseLocation;
    // The monitors of the whole desktop's and of our own windows' mouse events, made when the
    // controller starts and destroyed when it stops; either may give none.
    std::function<std::unique_ptr<MouseEventSource>()> makeGlobalMonitor;
    std::function<std::unique_ptr<MouseEventSource>()> makeLocalMonitor;
    std::function<PanelEnvironment()> panelEnvironment;  // Qt's animator when absent
    std::function<bool()> compositing;                   // false when absent
    std::function<void(const std::string&)> log;         // diagnostic lines
};

// Drag a window by its title bar to the top centre of a display, and a row of project tiles
// drops down there; release over a tile and the window joins that project. The controller
// watches the mouse, recognises such drags from the first press, shows and hides the tile panel
// and assigns through the window manager. It also owns the seam handles between the main window
// and the stack, the launcher at the top centre of each display and the capsule that confirms
// every project switch. Main-thread only.
class RidividazaController : public QObject {
    Q_OBJECT

public:
    explicit RidividazaController(RidividazaEnvironment environment, QObject* parent = nullptr);
    ~RidividazaController() override;

    // Removes the monitors, the subscriptions, the panels, the seams and the capsules.
    void stop();

    // The single entry of both mouse monitors.
    void handle(const MouseEvent& event);
    // Shows the tile panel on `screen` for the dragged `window`.
    void show(const ControllerScreen& screen, const Identifier& window);
    // The project whose tile lies under `point` (framework coordinates), or none.
    std::optional<Identifier> project(Point point) const;
    // Hides the tile panel and forgets the drag.
    void hide();

    // Seams: rebuilt from scratch unless one is being dragged.
    void updateSeams();
    // The launcher: shown once each time the pointer enters a display's launcher area.
    void updateLauncher(Point point);
    // The capsule that confirms a switch to `project` (none: "Unassigned").
    void showProjectFeedback(const std::optional<Project>& project);
    // How long the desktop's monitor may wait before it reads a moving pointer at `location`
    // again (milliseconds): at once while a drag is pending or a seam is dragged, else as long
    // as the pointer needs, at 3 px/ms, to reach a launcher area.
    int motionInterval(Point location) const;

    // --- State, for tests and diagnostics
    // -------------------------------------------------
    NotchHover& hover() { return hover_; }
    QWidget* panel() const { return panel_; }
    bool panelVisible() const { return panel_ && panel_->isVisible(); }
    const std::optional<Identifier>& draggedWindow() const { return draggedWindow_; }
    const std::optional<Rect>& initialFrame() const { return initialFrame_; }
    const std::optional<std::string>& targetScreen() const { return targetScreen_; }
    const std::vector<QPointer<QWidget>>& seamPanels() const { return seamPanels_; }
    bool draggingSeam() const { return draggingSeam_; }
    const NotchLauncherEntry& launcherEntry() const { return launcherEntry_; }
    NotchFeedbackPanel* launcher() const { return launcher_.get(); }
    NotchFeedbackPanel* projectFeedback() const { return projectFeedback_.get(); }
    bool hasMonitors() const { return globalMonitor_ || localMonitor_; }

private:
    // One seam to show: its frame, and the visible frame and gap its drag measures against.
    struct SeamPlacement {
        Rect frame;
        Rect visibleFrame;
        double gap = 0;
        bool operator==(const SeamPlacement&) const = default;
    };
    std::vector<SeamPlacement> wantedSeams() const;

    bool gateOpen() const;
    // The maximum y of the primary display (0 without displays).
    double primaryTop(const std::vector<ControllerScreen>& screens) const;
    // The tile panel's frame in framework coordinates (the panel must exist).
    Rect panelFrame(const std::vector<ControllerScreen>& screens) const;
    // Whether `event` went to the launcher (a click on it is its own).
    bool belongsToLauncher(const MouseEvent& event) const;
    void dragged(Point location);
    void released(Point location);
    void pressed(Point location);
    void scheduleSeamUpdate();
    void stateChanged();
    FeedbackEnvironment feedbackEnvironment() const;
    void hideLauncher();

    RidividazaEnvironment env_;
    NotchHover hover_;
    std::unique_ptr<MouseEventSource> globalMonitor_;
    std::unique_ptr<MouseEventSource> localMonitor_;
    QPointer<QWidget> panel_;
    std::optional<Identifier> draggedWindow_;
    std::optional<Rect> initialFrame_;
    std::optional<std::string> targetScreen_;
    std::vector<QPointer<QWidget>> seamPanels_;
    std::vector<SeamPlacement> seamPlacements_;  // what the panels in seamPanels_ show
    bool draggingSeam_ = false;
    std::vector<QMetaObject::Connection> subscriptions_;
    NotchLauncherEntry launcherEntry_;
    std::unique_ptr<NotchFeedbackPanel> launcher_;
    std::unique_ptr<NotchFeedbackPanel> projectFeedback_;

    // The active project last seen, to show the capsule only when it changes.
    std::optional<Identifier> lastActiveProject_;
    std::optional<MainThreadScheduler::TaskID> seamUpdate_;
    bool stopped_ = false;
    std::shared_ptr<RidividazaController*> self_ = std::make_shared<RidividazaController*>(this);
};

}  // namespace vormelo
