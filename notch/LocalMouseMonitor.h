#pragma once

#include <QObject>

#include "notch/MouseEvents.h"

class QWindow;

namespace vormelo {

// The top-level widget whose native window is `window`; null for none of ours.
QWidget* topLevelWidgetOf(const QWindow* window);

// The mouse events of Vormelo's own windows, as Qt delivers them (an application event filter
// that changes nothing): left presses and releases, and moves with or without the left button.
class LocalMouseMonitor : public QObject, public MouseEventSource {
    Q_OBJECT

public:
    explicit LocalMouseMonitor(QObject* parent = nullptr);
    ~LocalMouseMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vormelo
