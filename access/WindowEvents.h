#pragma once

#include <QObject>
#include <cstdint>

#include "access/DesktopSpaceTransition.h"
#include "access/WindowSnapshot.h"

namespace vormelo {

// Changes of other applications' windows and of the desktop, delivered as Qt signals on the main
// thread. The X11 source is X11WindowEvents; tests of the window manager emit the signals of a
// plain WindowEvents by hand.
//
// Windows and processes of this program are never reported. Every restore from minimised is
// reported, including the ones this program makes itself (as the origin platform's
// "de-miniaturized" notification does): the window manager's handler already tells its own
// restores apart through its hidden-by-program marks, and a suppression list shared with the
// writer thread would race with the window manager's own answer.
class WindowEvents : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // A window joined the window manager's client list. `pid` is 0 when the owner is unknown.
    void windowCreated(vormelo::WindowElement element, std::int32_t pid);
    // A window left the client list (destroyed or withdrawn).
    void windowDestroyed(vormelo::WindowElement element);
    // ICCCM WM_STATE went from Iconic to Normal.
    void windowDeminimized(vormelo::WindowElement element);
    // A process owns a window for the first time since the source started.
    void applicationLaunched(std::int32_t pid);
    // A process's last window went and the process has ended.
    void applicationTerminated(std::int32_t pid);
    // The current desktop changed (the origin platform's active space).
    void activeSpaceChanged();
    // Another window became the active window.
    void activeWindowChanged();
    // Displays were added, removed or changed (RandR).
    void displayConfigurationChanged();
    // The connection to the display broke; no further events come.
    void connectionLost();
};

// The space-change notification of the desktop space transition: a change of the current desktop
// or of the active window.
class WindowEventsSpaceChanges : public SpaceChangeSource {
public:
    explicit WindowEventsSpaceChanges(WindowEvents& events) : events_(events) {}
    ~WindowEventsSpaceChanges() override { stopObserving(); }
    WindowEventsSpaceChanges(const WindowEventsSpaceChanges&) = delete;
    WindowEventsSpaceChanges& operator=(const WindowEventsSpaceChanges&) = delete;

    void startObserving(std::function<void()> onChange) override;
    void stopObserving() override;

private:
    WindowEvents& events_;
    QMetaObject::Connection desktop_;
    QMetaObject::Connection activeWindow_;
};

}  // namespace vormelo

Q_DECLARE_METATYPE(vormelo::WindowElement)
