#pragma once

#include <QObject>

#include "manager/TaskQueues.h"

namespace vormelo {

// Posts work to the thread of the Qt event loop that owns this object (the main thread) as a
// queued call. Work posted after the object is gone is dropped.
class QtMainThread : public QObject, public MainThread {
    Q_OBJECT

public:
    using QObject::QObject;
    void post(std::function<void()> work) override;
};

}  // namespace vormelo
