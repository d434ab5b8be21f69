#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "access/MainThreadScheduler.h"
#include "gestures/GestureInput.h"
#include "gestures/GestureTapSessions.h"
#include "gestures/SwipeAction.h"
#include "manager/TaskQueues.h"

namespace vormelo {

// The one-line status shown under the Alt-swipe setting.
namespace gesture_status {
inline const std::string off = "Off";
inline const std::string accessNeeded = "Accessibility access needed for Alt swipes";
inline const std::string tapUnavailable = "Alt swipes unavailable. Check Accessibility access.";
inline const std::string sourceUnavailable = "Alt swipes unavailable";
inline const std::string listening = "Listening for Alt + two-finger swipes";
inline const std::string paused = "Alt swipes paused by the system";
// Listening, but no touchpad is connected (a desktop with a mouse only).
inline const std::string noTouchpad = "No touchpad found for Alt swipes";
}  // namespace gesture_status

// What the controller works with. The references must outlive the controller.
struct GestureControllerEnvironment {
    GestureInput& input;
    MainThread& mainThread;       // where recognised swipes are delivered
    MainThreadScheduler& timers;  // the 3-second retry
    SleepWatcher* sleep = nullptr;
};

// Keeps a tap on scroll events installed while Alt-swipes are enabled, feeds its events to an
// OptionSwipe through GestureTapSessions, and hands each recognised swipe to `onSwipe` on the main
// thread. It re-installs the tap every 3 seconds until it works, removes it for sleep and installs
// a fresh one on waking. Every member is used on the main thread.
class TrackpadGestureController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString status READ statusText NOTIFY statusChanged)

public:
    static constexpr MainThreadScheduler::Duration retryInterval{3000};
    // Points of scroll movement per unit of the threshold setting.
    static constexpr double distancePerThreshold = 500;

    explicit TrackpadGestureController(GestureControllerEnvironment environment,
                                       QObject* parent = nullptr);
    ~TrackpadGestureController() override;
    TrackpadGestureController(const TrackpadGestureController&) = delete;
    TrackpadGestureController& operator=(const TrackpadGestureController&) = delete;

    // Called with the settings on every change of the state; does nothing more than update the
    // live session when only `canReturnToProject` changed.
    void configure(bool enabled, double threshold, bool reversed, bool canReturnToProject);
    void stop();

    const std::string& status() const { return status_; }
    QString statusText() const { return QString::fromStdString(status_); }

    // Receives `horizontal(step)` (negated when reversed), `unassigned` or `previousProject`.
    std::function<void(SwipeAction)> onSwipe;

    // For tests and diagnostics.
    std::optional<GestureTapSessions::Key> sessionKey() const { return session_; }
    double threshold() const { return threshold_; }
    bool isSleeping() const { return sleeping_; }
    std::uint64_t generation() const { return generation_; }

signals:
    void statusChanged();

private:
    void startTap();
    void endTap();
    void setStatus(const std::string& status);
    void deviceChanged();
    void sleepChanged(bool goingToSleep);
    void deliver(SwipeAction action, GestureTapSessions::Key key, std::int64_t revision,
                 std::uint64_t generation);

    GestureControllerEnvironment env_;
    std::string status_ = gesture_status::off;
    std::shared_ptr<ScrollTap> tap_;
    std::optional<GestureTapSessions::Key> session_;
    std::optional<MainThreadScheduler::TaskID> retryTimer_;
    std::optional<SleepWatcher::WatchID> sleepWatch_;
    bool enabled_ = false;
    bool reversed_ = false;
    bool sleeping_ = false;
    double threshold_ = 0.12;
    bool canReturnToProject_ = false;
    std::uint64_t generation_ = 0;
    // Callbacks that outlive a call check this, so nothing runs once the controller is gone.
    std::shared_ptr<TrackpadGestureController*> self_ =
        std::make_shared<TrackpadGestureController*>(this);
};

}  // namespace vormelo
