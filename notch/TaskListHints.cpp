#include "notch/TaskListHints.h"

#include <syslog.h>

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include "notch/x11/X11TaskListStates.h"

namespace vormelo {

namespace {

// Writes the hints when Qt shows the widget: Qt sends the show event after it made the native
// window and before it maps it. A spontaneous show event (the window system showing a minimised
// window again) comes after the map, when the state is the window manager's.
class TaskListHintFilter : public QObject {
public:
    explicit TaskListHintFilter(QWidget& window) : QObject(&window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Show && !event->spontaneous())
            mark();
        return false;
    }

private:
    void mark() {
        const auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (x11 == nullptr || x11->connection() == nullptr)
            return;  // another platform (offscreen tests): no task lists to keep out of
        const auto window = static_cast<xcb_window_t>(window_.winId());
        if (const auto error = x11::addSkipTaskListStates(x11->connection(), window)) {
            ::syslog(LOG_WARNING, "Vormelo UI task list hints of window 0x%x: %s", window,
                     error->c_str());
        }
    }

    QWidget& window_;
};

}  // namespace

void keepOutOfTaskLists(QWidget& window) {
    window.installEventFilter(new TaskListHintFilter(window));
}

}  // namespace vormelo
