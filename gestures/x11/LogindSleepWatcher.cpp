/*
 * Subscribes to logind's sleep signal on the given bus and passes it on to the registered
 * handlers.
 */
#include "gestures/x11/LogindSleepWatcher.h"

namespace vormelo {

namespace {
const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString interface = QStringLiteral("org.freedesktop.login1.Manager");
const QString signal = QStringLiteral("PrepareForSleep");
}  // namespace

LogindSleepWatcher::LogindSleepWatcher(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {
    // Without a connection `listening_` stays false; watch() still works, but its handlers are not
    // called.
    if (bus_.isConnected()) {
        listening_ =
            bus_.connect(service, path, interface, signal, this, SLOT(prepareForSleep(bool)));
    }
}

std::unique_ptr<LogindSleepWatcher> LogindSleepWatcher::onSystemBus() {
    return std::make_unique<LogindSleepWatcher>(QDBusConnection::systemBus());
}

SleepWatcher::WatchID LogindSleepWatcher::watch(std::function<void(bool)> handler) {
    // Ids start at 1 and are not reused.
    handlers_.emplace(++next_, std::move(handler));
    return next_;
}

void LogindSleepWatcher::unwatch(WatchID id) {
    handlers_.erase(id);
}

void LogindSleepWatcher::prepareForSleep(bool start) {
    // A handler may unwatch while it runs.
    const auto handlers = handlers_;
    // Walks the copy, so erasing cannot upset the loop; the lookup skips handlers that an earlier
    // one removed.
    for (const auto& [id, handler] : handlers) {
        if (handlers_.count(id)) {
            handler(start);
        }
    }
}

}  // namespace vormelo
