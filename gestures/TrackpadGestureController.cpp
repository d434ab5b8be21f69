/*
 * Keeps a scroll tap and its registered session in step with the settings and the sleep state.
 * configure starts the tap, a repeating timer and a sleep watch; the timer calls startTap, which
 * leaves an enabled tap alone and replaces a stopped one. A recognised swipe goes from the
 * session's deliver function to a task on the main thread, where it must still be current before
 * onSwipe gets it. tap_ and session_ are set together in startTap and cleared together in endTap.
 */
#include "gestures/TrackpadGestureController.h"

#include "core/NumberGuard.h"

namespace vormelo {

TrackpadGestureController::TrackpadGestureController(GestureControllerEnvironment environment,
                                                     QObject* parent)
    : QObject(parent), env_(environment) {}

// Unlike stop, this sets no status, so statusChanged is not emitted during destruction.
TrackpadGestureController::~TrackpadGestureController() {
    *self_ = nullptr;
    if (retryTimer_) {
        env_.timers.cancel(*retryTimer_);
    }
    if (sleepWatch_ && env_.sleep) {
        env_.sleep->unwatch(*sleepWatch_);
    }
    endTap();
}

void TrackpadGestureController::configure(bool enabled, double threshold, bool reversed,
                                          bool canReturnToProject) {
    // Handled apart from the comparison below, because restarting the tap for this flag would lose
    // a swipe in progress.
    canReturnToProject_ = canReturnToProject;
    if (session_) {
        GestureTapSessions::withSession(*session_, [&](GestureTapSessions::Session& s) {
            s.canReturnToProject = canReturnToProject;
        });
    }
    const double clamped = guardedSwipeThreshold(threshold);
    // The guarded value is compared because threshold_ holds that one; with the raw value, a
    // setting that the guard alters would restart the tap on every call.
    if (enabled == enabled_ && clamped == threshold_ && reversed == reversed_) {
        return;
    }
    stop();
    threshold_ = clamped;
    reversed_ = reversed;
    if (!enabled) {
        return;
    }
    enabled_ = true;
    startTap();

    std::weak_ptr<TrackpadGestureController*> weak = self_;
    retryTimer_ = env_.timers.scheduleRepeating(retryInterval, [weak] {
        if (auto self = weak.lock(); self && *self) {
            (*self)->startTap();
        }
    });
    if (env_.sleep) {
        sleepWatch_ = env_.sleep->watch([weak](bool goingToSleep) {
            if (auto self = weak.lock(); self && *self) {
                (*self)->sleepChanged(goingToSleep);
            }
        });
    }
}

void TrackpadGestureController::stop() {
    enabled_ = false;
    if (retryTimer_) {
        env_.timers.cancel(*retryTimer_);
        retryTimer_.reset();
    }
    if (sleepWatch_ && env_.sleep) {
        env_.sleep->unwatch(*sleepWatch_);
    }
    sleepWatch_.reset();
    // With the watch gone, no wake would come to clear this, and startTap would keep returning
    // early after the next configure.
    sleeping_ = false;
    endTap();
    setStatus(gesture_status::off);
}

void TrackpadGestureController::sleepChanged(bool goingToSleep) {
    if (!enabled_) {
        return;
    }
    sleeping_ = goingToSleep;
    endTap();
    if (!sleeping_) {
        startTap();
    }
}

void TrackpadGestureController::startTap() {
    if (!enabled_ || sleeping_) {
        return;
    }
    if (tap_) {
        if (tap_->isEnabled()) {
            return;
        }
        endTap();
    }
    if (!env_.input.isTrusted()) {
        setStatus(gesture_status::accessNeeded);
        return;
    }

    std::weak_ptr<TrackpadGestureController*> weak = self_;
    // The session's function reaches the queue through its own pointer, without touching the
    // controller, whose members belong to the main thread.
    MainThread* mainThread = &env_.mainThread;
    const std::uint64_t generation = generation_;
    auto session = std::make_shared<GestureTapSessions::Session>(
        canReturnToProject_, threshold_ * distancePerThreshold,
        [weak, mainThread, generation](SwipeAction action, GestureTapSessions::Key key,
                                       std::int64_t revision) {
            // The tap callback stays short: the action is handled later, on the main thread.
            mainThread->post([weak, action, key, revision, generation] {
                if (auto self = weak.lock(); self && *self) {
                    (*self)->deliver(action, key, revision, generation);
                }
            });
        });
    // The tap needs its key at creation, so the session is registered first, and both failure
    // paths below must remove it again. They leave tap_ empty, so the next timer tick tries
    // everything afresh.
    const GestureTapSessions::Key key = GestureTapSessions::add(session);

    auto created = env_.input.createTap(&GestureTapSessions::callback, key);
    if (!created) {
        GestureTapSessions::remove(key);
        setStatus(gesture_status::tapUnavailable);
        return;
    }
    std::shared_ptr<ScrollTap> tap = std::move(created).value();
    if (!tap->attach()) {
        GestureTapSessions::remove(key);
        tap->invalidate();
        setStatus(gesture_status::sourceUnavailable);
        return;
    }
    GestureTapSessions::withSession(key, [&](GestureTapSessions::Session& s) { s.tap = tap; });
    tap_ = tap;
    session_ = key;
    tap->onDevicesChanged = [weak] {
        if (auto self = weak.lock(); self && *self) {
            (*self)->deviceChanged();
        }
    };
    tap->setEnabled(true);
    // Sets the first status. A tap that did not become enabled shows as paused here and is
    // replaced at the next tick.
    deviceChanged();
}

// The listening status says whether there is anything to listen to.
void TrackpadGestureController::deviceChanged() {
    if (!tap_) {
        return;
    }
    if (!tap_->isEnabled()) {
        setStatus(gesture_status::paused);
    } else {
        setStatus(tap_->hasTouchpad() ? gesture_status::listening : gesture_status::noTouchpad);
    }
}

void TrackpadGestureController::endTap() {
    // Outdates swipes already posted: one sent under generation 4 is dropped by deliver once this
    // makes it 5.
    ++generation_;
    if (session_) {
        GestureTapSessions::remove(*session_);
    }
    if (tap_) {
        // Cleared before the tap is switched off, so that doing so cannot report a status.
        tap_->onDevicesChanged = nullptr;
        tap_->setEnabled(false);
        tap_->invalidate();
    }
    session_.reset();
    tap_.reset();
}

void TrackpadGestureController::deliver(SwipeAction action, GestureTapSessions::Key key,
                                        std::int64_t revision, std::uint64_t generation) {
    if (!enabled_ || generation != generation_) {
        return;  // from a tap that has been removed since
    }
    // Stays false when the session is gone, since the lambda then does not run.
    bool current = false;
    GestureTapSessions::withSession(
        key, [&](GestureTapSessions::Session& s) { current = s.revision == revision; });
    if (!current) {
        return;  // the system stopped and reset the tap in between
    }
    if (action.kind == SwipeAction::Kind::horizontal && reversed_) {
        action.step = -action.step;
    }
    // withSession has returned by now, so the registry's lock is free while the application's code
    // runs.
    if (onSwipe) {
        onSwipe(action);
    }
}

void TrackpadGestureController::setStatus(const std::string& status) {
    // A lasting failure sets the same status at every retry; listeners hear of it once.
    if (status == status_) {
        return;
    }
    status_ = status;
    emit statusChanged();
}

}  // namespace vormelo
