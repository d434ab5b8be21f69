/*
 * Queues work on the Qt event loop, even from its own thread, so post never runs it inline.
 */
#include "manager/QtMainThread.h"

#include <QMetaObject>

namespace vormelo {

void QtMainThread::post(std::function<void()> work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

}  // namespace vormelo
