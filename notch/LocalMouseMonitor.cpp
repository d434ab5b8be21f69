/*
 * Turns Qt's mouse events for this program's windows into the monitor's own event type. The filter
 * sits on the application object from construction to destruction, sees events before their
 * receivers do, and passes what it accepts to deliver(). It returns false on every path, so the
 * receivers still get each event.
 */
#include "notch/LocalMouseMonitor.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include "notch/NotchScreen.h"

namespace vormelo {

// A widget has no window handle until its native window exists, so a widget that was never shown
// is not found.
QWidget* topLevelWidgetOf(const QWindow* window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window)
            return widget;
    }
    return nullptr;
}

LocalMouseMonitor::LocalMouseMonitor(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

LocalMouseMonitor::~LocalMouseMonitor() {
    // The application object may already be gone when a monitor outlives it at shutdown.
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
}

bool LocalMouseMonitor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseMove) {
        return false;
    }
    // An event goes to the native window first and then, once or more as it propagates, to
    // widgets: the window's copy is the one that counts.
    const auto* window = qobject_cast<QWindow*>(watched);
    if (window == nullptr)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    MouseEvent seen;
    if (type == QEvent::MouseMove) {
        // A move event carries no button of its own, so the held buttons decide: a move with only
        // the right button down counts as a plain move.
        seen.type = (mouse->buttons() & Qt::LeftButton) ? MouseEventType::leftMouseDragged
                                                        : MouseEventType::mouseMoved;
    } else if (mouse->button() != Qt::LeftButton) {
        return false;
    } else {
        seen.type = type == QEvent::MouseButtonPress ? MouseEventType::leftMouseDown
                                                     : MouseEventType::leftMouseUp;
    }
    const QPointF global = mouse->globalPosition();
    // Qt's y grows downwards from the top, the framework's upwards: on a primary display 1080
    // high, a global y of 100 becomes 980.
    seen.location = {global.x(), primaryScreenTop() - global.y()};
    seen.window = topLevelWidgetOf(window);
    deliver(seen);
    return false;
}

}  // namespace vormelo
