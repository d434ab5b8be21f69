/*
 * Keeps one draggable seam panel on each display that has a gap to drag. Requests go through
 * scheduleSeamUpdate, which defers to updateSeams; that compares the placements from wantedSeams
 * with those shown and rebuilds the panels only on a difference. A drag sends new ratios to the
 * window manager while draggingSeam_ holds back rebuilding, and its end runs the update directly.
 * Timer and handle callbacks reach the controller through a weak pointer, so they do nothing once
 * self_ is gone.
 */
#include <algorithm>
#include <chrono>

#include "manager/WindowManager.h"
#include "notch/RidividazaController.h"
#include "notch/RidividazaGeometry.h"
#include "notch/SeamHandle.h"

namespace vormelo {

using namespace ridividaza;

void RidividazaController::scheduleSeamUpdate() {
    // A pending timer already covers this request, so a burst of changes costs one update.
    if (stopped_ || seamUpdate_)
        return;
    std::weak_ptr<RidividazaController*> weak = self_;
    seamUpdate_ = env_.timers.schedule(std::chrono::milliseconds(0), [weak] {
        // The timer slot is emptied first, so that a request made during the update can schedule
        // another.
        if (auto self = weak.lock()) {
            (*self)->seamUpdate_.reset();
            (*self)->updateSeams();
        }
    });
}

std::vector<RidividazaController::SeamPlacement> RidividazaController::wantedSeams() const {
    std::vector<SeamPlacement> wanted;
    const auto& state = env_.manager.state();
    if (!env_.manager.isTrusted() || env_.manager.paused() || !state.settings.seamResizingEnabled)
        return wanted;
    const auto project = env_.manager.activeProject();
    if (!project || project->layout != WindowLayout::mainAndStack)
        return wanted;
    for (const auto& screen : env_.screens()) {
        int arrangeable = 0;
        for (const auto& window : env_.manager.windows()) {
            if (window.projectID == state.activeProjectID && window.screenID == screen.id &&
                !window.isMinimized && !window.isFullScreen && window.canResize) {
                ++arrangeable;
            }
        }
        // With one window or none there is no boundary between main area and stack to drag.
        if (arrangeable <= 1)
            continue;
        const Rect visible = screen.screen.visibleFrame;
        const double gap = state.settings.gap;
        // The visible frame and gap are kept beside the panel's frame because the drag later needs
        // them to turn a pointer x into a ratio.
        wanted.push_back({seamFrame(visible, gap, project->mainRatio), visible, gap});
    }
    return wanted;
}

void RidividazaController::updateSeams() {
    // Each ratio set by a drag moves the wanted seam; rebuilding now would take away the panel
    // being dragged.
    if (draggingSeam_ || stopped_)
        return;
    auto wanted = wantedSeams();
    // The same seams as shown: keep their panels. A panel replaced while the pointer presses on
    // it would lose the press (and its release); and nothing flickers.
    const bool allShown = std::all_of(seamPanels_.begin(), seamPanels_.end(),
                                      [](const QPointer<QWidget>& seam) { return !seam.isNull(); });
    if (allShown && wanted == seamPlacements_)
        return;
    for (auto& seam : seamPanels_) {
        // Later, not now: this may run inside the handler of the seam's own release.
        if (seam) {
            seam->hide();
            seam->deleteLater();
        }
    }
    seamPanels_.clear();
    // Stored even when empty, so the next update compares against what is really shown.
    seamPlacements_ = std::move(wanted);

    const bool compositing = env_.compositing && env_.compositing();
    const double top = primaryTop(env_.screens());
    for (const auto& seam : seamPlacements_) {
        // Captured as the seam was built: the drag measures against the frame it started on.
        const Rect visible = seam.visibleFrame;
        const double gap = seam.gap;
        SeamHandle* handle = nullptr;
        QWidget* panel = makeSeamPanel(seam.frame, top, compositing, handle);
        std::weak_ptr<RidividazaController*> weak = self_;
        handle->onBegin = [weak] {
            if (auto self = weak.lock()) {
                (*self)->draggingSeam_ = true;
                (*self)->hideLauncher();
            }
        };
        handle->onChange = [weak, visible, gap](Point p) {
            if (auto self = weak.lock())
                (*self)->env_.manager.setMainRatio(seamRatio(visible, gap, p.x));
        };
        // The flag must fall before the update, which would otherwise return at once and leave the
        // seam where the drag began.
        handle->onEnd = [weak] {
            if (auto self = weak.lock()) {
                (*self)->draggingSeam_ = false;
                (*self)->updateSeams();
            }
        };
        panel->show();
        panel->raise();
        seamPanels_.emplace_back(panel);
    }
}

}  // namespace vormelo
