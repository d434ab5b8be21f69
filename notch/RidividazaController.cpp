/*
 * Turns a press, drag and release of the mouse into the assignment of a window to a project. Both
 * monitors feed handle(), which serves the launcher first and then passes the event on as a press,
 * drag or release. A press records the window and its frame, a drag shows the tile panel once that
 * frame has changed, and a release assigns the window to the tile under the pointer. The pending
 * drag lives in draggedWindow_ and initialFrame_ until hide() clears them. State changes of the
 * window manager arrive separately and lead to the seam update and the project capsule.
 */
#include "notch/RidividazaController.h"

#include <algorithm>

#include "manager/WindowManager.h"
#include "notch/NotchDropView.h"
#include "notch/PanelShape.h"
#include "notch/RidividazaGeometry.h"
#include "notch/TaskListHints.h"
#include "ui/WindowText.h"

namespace vormelo {

using namespace ridividaza;

namespace {

// The tile panel: on top, never focused, not managed by the window manager, and transparent to
// the pointer (an empty input shape), so the drag and the release reach the windows below.
QWidget* makeTilePanel(bool compositing) {
    auto* panel =
        new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                 Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                                 Qt::WindowTransparentForInput);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel->setWindowTitle(QStringLiteral("Vormelo Ridividaza"));
    dressPanel(*panel, compositing, 18);
    keepOutOfTaskLists(*panel);
    return panel;
}

// The result points into `screens`, so the caller must keep that vector alive while using it; a
// temporary would leave the pointer dangling. Where frames overlap, the first display in the list
// wins.
const ControllerScreen* screenAt(const std::vector<ControllerScreen>& screens, Point point) {
    for (const auto& screen : screens) {
        if (mouseInRect(point, screen.screen.frame))
            return &screen;
    }
    return nullptr;
}

}  // namespace

RidividazaController::RidividazaController(RidividazaEnvironment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    // The callbacks hold a weak reference to a shared cell with the controller's address, so one
    // that outlives the controller finds the cell expired and does nothing. Locking keeps the cell
    // alive, not the controller.
    std::weak_ptr<RidividazaController*> weak = self_;
    const auto forward = [weak](const MouseEvent& event) {
        if (auto self = weak.lock())
            (*self)->handle(event);
    };
    if (env_.makeGlobalMonitor && (globalMonitor_ = env_.makeGlobalMonitor())) {
        globalMonitor_->onEvent = forward;
        globalMonitor_->motionInterval = [weak](Point location) {
            auto self = weak.lock();
            return self ? (*self)->motionInterval(location) : 0;
        };
    }
    if (env_.makeLocalMonitor && (localMonitor_ = env_.makeLocalMonitor()))
        localMonitor_->onEvent = forward;

    env_.manager.onArrangementChanged = [weak] {
        if (auto self = weak.lock())
            (*self)->updateSeams();
    };
    // Starting from the current project means that the first state change shows no capsule unless
    // the project really differs.
    lastActiveProject_ = env_.manager.state().activeProjectID;
    subscriptions_.push_back(connect(&env_.manager, &WindowManager::stateChanged, this,
                                     &RidividazaController::stateChanged));
    // The seams follow the gate too.
    subscriptions_.push_back(connect(&env_.manager, &WindowManager::pausedChanged, this,
                                     &RidividazaController::scheduleSeamUpdate));
    subscriptions_.push_back(connect(&env_.manager, &WindowManager::isTrustedChanged, this,
                                     &RidividazaController::scheduleSeamUpdate));
    scheduleSeamUpdate();
}

// The tile panel has no parent widget and stop() only hides it, so it is deleted here.
RidividazaController::~RidividazaController() {
    stop();
    delete panel_;
}

void RidividazaController::stop() {
    if (stopped_)
        return;
    // Set before the teardown, so that a second call returns at once and handle() ignores events
    // that still arrive. It is never cleared: a stopped controller stays stopped.
    stopped_ = true;
    globalMonitor_.reset();
    localMonitor_.reset();
    for (const auto& connection : subscriptions_)
        disconnect(connection);
    subscriptions_.clear();
    if (seamUpdate_) {
        env_.timers.cancel(*seamUpdate_);
        seamUpdate_.reset();
    }
    env_.manager.onArrangementChanged = nullptr;
    hide();
    for (auto& seam : seamPanels_) {
        if (seam) {
            seam->hide();
            // Deferred deletion lets a seam finish an event handler of its own that may still be
            // running.
            seam->deleteLater();
        }
    }
    seamPanels_.clear();
    seamPlacements_.clear();
    draggingSeam_ = false;
    if (launcher_)
        launcher_->hide(false);
    if (projectFeedback_)
        projectFeedback_->hide(false);
}

void RidividazaController::stateChanged() {
    scheduleSeamUpdate();
    const auto& state = env_.manager.state();
    if (state.activeProjectID == lastActiveProject_)
        return;
    // Recorded before the capsule is queued, so further state changes with the same project queue
    // no second one.
    lastActiveProject_ = state.activeProjectID;
    // Copied by value because the list may change before the queued call runs. It stays empty both
    // without an active project and when the active identifier is not in the list.
    std::optional<Project> project;
    if (state.activeProjectID) {
        const auto found =
            std::find_if(state.projects.begin(), state.projects.end(),
                         [&](const Project& p) { return p.id == *state.activeProjectID; });
        if (found != state.projects.end())
            project = *found;
    }
    // The capsule shows one event-loop turn later: the switch that changed the project sends its
    // window changes first, and showing a panel takes longer than planning them.
    QMetaObject::invokeMethod(
        this,
        [this, project] {
            // stop() may have run since the call was queued. Destruction needs no check: Qt drops
            // queued calls whose context object is gone.
            if (!stopped_)
                showProjectFeedback(project);
        },
        Qt::QueuedConnection);
}

bool RidividazaController::gateOpen() const {
    return env_.manager.isTrusted() && !env_.manager.paused() &&
           env_.manager.state().settings.ridividazaEnabled;
}

// The height at which y is flipped between framework and Qt coordinates. With a primary display
// from y = 0 to y = 1080 it is 1080, for points on the other displays too.
double RidividazaController::primaryTop(const std::vector<ControllerScreen>& screens) const {
    return screens.empty() ? 0 : screens.front().screen.frame.maxY();
}

Rect RidividazaController::panelFrame(const std::vector<ControllerScreen>& screens) const {
    const QRect g = panel_->geometry();
    return frameworkRect(g.x(), g.y(), g.width(), g.height(), primaryTop(screens));
}

bool RidividazaController::belongsToLauncher(const MouseEvent& event) const {
    if (!launcher_)
        return false;
    const QWidget* launcherPanel = &launcher_->panel();
    if (event.window)
        return event.window == launcherPanel;
    // The desktop's events name no window: the launcher is on top of everything, so an event
    // inside its frame while it shows is its own.
    return launcherPanel->isVisible() && pointInRect(event.location, launcher_->panel().frame());
}

void RidividazaController::handle(const MouseEvent& event) {
    if (stopped_)
        return;
    const Point m = event.location;
    if (event.type == MouseEventType::mouseMoved) {
        updateLauncher(m);
        return;
    }
    // With no window or seam being dragged, a drag counts as plain pointer motion and matters only
    // to the launcher. This comes before the gate, so the launcher is updated even while the gate
    // is closed.
    if (event.type == MouseEventType::leftMouseDragged && !draggedWindow_ && !draggingSeam_) {
        updateLauncher(m);
        return;
    }
    if (belongsToLauncher(event))
        return;
    if (event.type == MouseEventType::leftMouseDown)
        hideLauncher();
    if (!gateOpen()) {
        // Closing the gate in the middle of a drag also forgets the window, so reopening it does
        // not resume that drag; a new press is needed.
        hide();
        return;
    }
    switch (event.type) {
        case MouseEventType::leftMouseDragged:
            dragged(m);
            break;
        case MouseEventType::leftMouseUp:
            released(m);
            break;
        case MouseEventType::leftMouseDown:
            pressed(m);
            break;
        case MouseEventType::mouseMoved:
            break;
    }
}

void RidividazaController::dragged(Point m) {
    hideLauncher();
    if (!draggedWindow_ || !initialFrame_)
        return;
    const auto current = env_.manager.windowFrame(*draggedWindow_);
    if (!current || !hasMoved(*initialFrame_, *current))
        return;
    const auto screens = env_.screens();
    const ControllerScreen* screen = screenAt(screens, m);
    if (screen == nullptr)
        return;
    const Rect zone = dropZone(screen->screen.frame);
    // Shown only when hidden or when the pointer reaches another display's zone, since show()
    // rebuilds the tiles and would otherwise do so on every drag event.
    if (mouseInRect(m, zone) &&
        (!panel_ || !panel_->isVisible() || !targetScreen_ || *targetScreen_ != screen->id)) {
        show(*screen, *draggedWindow_);
    }
    if (panelVisible()) {
        hover_.setProjectID(project(m));
        if (!mouseInRect(m, grown(panelFrame(screens), panelKeepMargin)) && !mouseInRect(m, zone))
            panel_->hide();  // the drag stays pending: the zone shows the panel again
    }
}

void RidividazaController::released(Point m) {
    if (draggedWindow_ && panelVisible()) {
        // A panel left on a display that has gone since takes no drop.
        const auto screens = env_.screens();
        const bool screenPresent =
            targetScreen_ && std::any_of(screens.begin(), screens.end(),
                                         [&](const auto& s) { return s.id == *targetScreen_; });
        if (screenPresent) {
            // Must come before hide(), which clears the dragged window and makes project() return
            // none. A release between tiles assigns nothing.
            if (const auto target = project(m))
                env_.manager.assignWindow(*draggedWindow_, *target);
        }
    }
    hide();
}

void RidividazaController::pressed(Point m) {
    // Drops any earlier drag first, so each early return below leaves none pending.
    hide();
    const auto screens = env_.screens();
    const Point p = windowPoint(m, primaryTop(screens));
    const auto element = env_.windowAccess.windowAt(p);
    if (!element)
        return;
    const auto id = env_.manager.windowID(*element);
    if (!id)
        return;
    const auto frame = env_.manager.windowFrame(*id);
    // The window's frame is compared with the converted point `p`, not with `m`, whose y runs the
    // other way.
    if (!frame || !inTitleZone(*frame, p.y))
        return;
    draggedWindow_ = *id;
    initialFrame_ = *frame;
}

void RidividazaController::show(const ControllerScreen& screen, const Identifier& window) {
    hideLauncher();
    const std::size_t n = env_.manager.state().projects.size();
    // Created on the first drag and reused afterwards, so the compositing choice is made once.
    if (!panel_)
        panel_ = makeTilePanel(env_.compositing && env_.compositing());

    const auto& windows = env_.manager.windows();
    const auto managed = std::find_if(windows.begin(), windows.end(),
                                      [&](const ManagedWindow& w) { return w.id == window; });
    hover_.setTitle(managed == windows.end() ? QStringLiteral("Window")
                                             : displayableText(managed->title));

    // A new content view each time, as the state may have changed since the last drag.
    delete panel_->findChild<NotchDropView*>(QString(), Qt::FindDirectChildrenOnly);
    auto* view = new NotchDropView(env_.manager, hover_, panel_);
    const Rect frame = tilePanelFrame(screen.screen.frame, n);
    const auto screens = env_.screens();
    const QtRect placed = qtRect(frame, primaryTop(screens));
    panel_->setGeometry(placed.x, placed.y, placed.width, placed.height);
    view->setGeometry(0, 0, placed.width, placed.height);
    view->show();
    panel_->show();
    panel_->raise();
    // hide() leaves this value in place, so it means something only while the panel is visible;
    // dragged() and released() check both.
    targetScreen_ = screen.id;
}

std::optional<Identifier> RidividazaController::project(Point point) const {
    if (!panelVisible())
        return std::nullopt;
    const auto& projects = env_.manager.state().projects;
    // Tiles follow the order of the project list: index 2 is the third project. The index is
    // looked up in the current list, not in a copy taken when the panel was shown.
    const auto index = tileIndexAt(panelFrame(env_.screens()), projects.size(), point);
    if (!index)
        return std::nullopt;
    return projects[*index].id;
}

void RidividazaController::hide() {
    if (panel_)
        panel_->hide();
    hover_.setProjectID(std::nullopt);
    draggedWindow_.reset();
    initialFrame_.reset();
}

}  // namespace vormelo
