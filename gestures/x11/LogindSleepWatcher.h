#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <map>
#include <memory>

#include "gestures/GestureInput.h"

namespace vormelo {

// Sleep and wake from systemd-logind: its PrepareForSleep(true) signal comes before the system
// sleeps and PrepareForSleep(false) after it woke. Where the bus cannot be reached (no system bus,
// a system without logind) nothing is ever reported, and the gesture tap simply stays installed
// across sleep.
class LogindSleepWatcher : public QObject, public SleepWatcher {
    Q_OBJECT

public:
    // Watches logind on `bus`: the system bus in the program, a private bus in tests.
    explicit LogindSleepWatcher(const QDBusConnection& bus, QObject* parent = nullptr);
    static std::unique_ptr<LogindSleepWatcher> onSystemBus();

    // Whether the signal could be subscribed to.
    bool isListening() const { return listening_; }

    WatchID watch(std::function<void(bool goingToSleep)> handler) override;
    void unwatch(WatchID id) override;

private slots:
    void prepareForSleep(bool start);

private:
    QDBusConnection bus_;
    bool listening_ = false;
    std::map<WatchID, std::function<void(bool)>> handlers_;
    WatchID next_ = 0;
};

}  // namespace vormelo
