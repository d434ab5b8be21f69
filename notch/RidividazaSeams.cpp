#include <chrono>

#include "manager/WindowManager.h"
#include "notch/RidividazaController.h"
#include "notch/RidividazaGeometry.h"
#include "notch/SeamHandle.h"

namespace vormelo {

using namespace ridividaza;

void RidividazaController::scheduleSeamUpdate() {
    if (stopped_ || seamUpdate_)
        return;
    std::weak_ptr<RidividazaController*> weak = self_;
    seamUpdate_ = env_.timers.schedule(std::chrono::milliseconds(0), [weak] {
        if (auto self = weak.lock()) {
            (*self)->seamUpdate_.reset();
            (*self)->updateSeams();
        }
    });
}

void RidividazaController::updateSeams() {
    if (draggingSeam_ || stopped_)
        return;
    for (auto& seam : seamPanels_) {
        // Later, not now: this may run inside the handler of the seam's own release.
        if (seam) {
            seam->hide();
            seam->deleteLater();
        }
    }
    seamPanels_.clear();

    const auto& state = env_.manager.state();
    if (!env_.manager.isTrusted() || env_.manager.paused() || !state.settings.seamResizingEnabled)
        return;
    const auto project = env_.manager.activeProject();
    if (!project || project->layout != WindowLayout::mainAndStack)
        return;

    const bool compositing = env_.compositing && env_.compositing();
    const auto screens = env_.screens();
    const double top = primaryTop(screens);
    for (const auto& screen : screens) {
        int arrangeable = 0;
        for (const auto& window : env_.manager.windows()) {
            if (window.projectID == state.activeProjectID && window.screenID == screen.id &&
                !window.isMinimized && !window.isFullScreen && window.canResize) {
                ++arrangeable;
            }
        }
        if (arrangeable <= 1)
            continue;
        // Captured as the seam was built: the drag measures against the frame it started on.
        const Rect visible = screen.screen.visibleFrame;
        const double gap = state.settings.gap;
        SeamHandle* handle = nullptr;
        QWidget* panel =
            makeSeamPanel(seamFrame(visible, gap, project->mainRatio), top, compositing, handle);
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
