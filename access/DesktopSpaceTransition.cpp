/*
 * Gets the user off a full-screen window by raising the anchor, then reports whether the switch
 * may proceed. begin() answers at once when nothing is in full screen or the state is unknown.
 * Otherwise the answer comes from a space change, the time-out or a refused activation, whichever
 * reaches finish() first; observing_ turns the later ones into no-ops.
 */
#include "access/DesktopSpaceTransition.h"

namespace vormelo {

DesktopSpaceTransition::DesktopSpaceTransition(Environment environment)
    : environment_(std::move(environment)) {}

DesktopSpaceTransition::~DesktopSpaceTransition() {
    // No callback may reach a destroyed transition: the observer and the time-out go with it.
    if (observing_) {
        environment_.spaceChanges->stopObserving();
    }
    if (timeout_) {
        environment_.scheduler->cancel(*timeout_);
    }
}

void DesktopSpaceTransition::begin(Completion completion) {
    if (observing_) {
        completion_ = std::move(completion);
        return;
    }

    const std::optional<bool> fullScreen = environment_.frontmostFullScreenState();
    if (!fullScreen) {
        completion(false);
        return;
    }
    if (!*fullScreen) {
        completion(true);
        return;
    }

    if (!anchor_) {
        anchor_ = environment_.makeAnchor();
        if (!anchor_) {
            // Without an anchor there is no way off the full-screen window.
            completion(false);
            return;
        }
    }
    completion_ = std::move(completion);

    if (const std::optional<Rect> visible = environment_.mainScreenVisibleFrame()) {
        anchor_->moveTo({visible->midX(), visible->midY()});
    }

    // The observer and time-out are set up before the anchor is raised, so a change reported
    // during activation is not missed.
    observing_ = true;
    environment_.spaceChanges->startObserving([this] { spaceChanged(); });
    timeout_ = environment_.scheduler->schedule(timeout, [this] {
        // The task is already running, so finish() is left nothing to cancel.
        timeout_.reset();
        finish(false);
    });

    anchor_->orderFront();
    const AXError activation = anchor_->activateApplication();
    // A window manager without support for activation may still bring the raised anchor forward,
    // so these codes keep waiting.
    if (activation != AXError::success && activation != AXError::notImplemented &&
        activation != AXError::attributeUnsupported) {
        finish(false);
    }
}

void DesktopSpaceTransition::spaceChanged() {
    // A change that comes before the anchor is active is ignored, and the wait goes on.
    if (observing_ && anchor_ && anchor_->isOnActiveSpace()) {
        finish(true);
    }
}

void DesktopSpaceTransition::finish(bool success) {
    if (!observing_) {
        return;
    }
    environment_.spaceChanges->stopObserving();
    observing_ = false;
    if (timeout_) {
        environment_.scheduler->cancel(*timeout_);
        timeout_.reset();
    }
    anchor_->orderOut();
    // Emptied before the call, because the completion may call begin() again and store a new one.
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) {
        completion(success);
    }
}

void DesktopSpaceTransition::dropCompletion() {
    completion_ = nullptr;
}

}  // namespace vormelo
