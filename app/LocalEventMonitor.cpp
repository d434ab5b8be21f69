#include "app/LocalEventMonitor.h"

#include "notch/LocalMouseMonitor.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace vormelo {

LocalEventMonitor::LocalEventMonitor(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

LocalEventMonitor::~LocalEventMonitor() {
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
}

bool LocalEventMonitor::receivedPressAt(std::uint32_t time) const {
    return std::find(recentPressTimes_.begin(), recentPressTimes_.end(), time) !=
           recentPressTimes_.end();
}

bool LocalEventMonitor::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // A press goes to the native window first and then, once or more as it propagates,
            // to widgets: the window's copy is the one that counts.
            const auto* window = qobject_cast<QWindow*>(watched);
            if (window == nullptr)
                break;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            LocalPress press{mouse->globalPosition().toPoint(), topLevelWidgetOf(window)};
            // A menu that closes while this press is delivered asks for it (currentPress);
            // the press stays current until control returns to the event loop.
            currentPress_ = press;
            // Qt's time stamp is the X server's time of the event, cut to 32 bits as X keeps it.
            recentPressTimes_[nextPressTime_] = static_cast<std::uint32_t>(mouse->timestamp());
            nextPressTime_ = (nextPressTime_ + 1) % recentPressTimes_.size();
            QTimer::singleShot(0, this, [this] { currentPress_.reset(); });
            if (onPress)
                onPress(press);
            break;
        }
        case QEvent::Show:
            if (auto* menu = qobject_cast<QMenu*>(watched); menu != nullptr && onMenuShown)
                onMenuShown(menu);
            break;
        case QEvent::Hide:
            if (auto* menu = qobject_cast<QMenu*>(watched); menu != nullptr && onMenuHidden)
                onMenuHidden(menu);
            break;
        default:
            break;
    }
    return false;  // never eat the event: the click still reaches its target
}

}  // namespace vormelo
