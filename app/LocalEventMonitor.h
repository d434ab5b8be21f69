#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QMenu;

namespace vormelo {

// A mouse press in one of Vormelo's own windows.
struct LocalPress {
    QPoint position;           // global, Qt coordinates
    QPointer<QWidget> window;  // the top-level widget it was delivered to
};

// Watches the application's own events without changing them: mouse presses in its windows
// (each press once, as its window receives it) and every menu opening and closing (a QMenu
// being shown or hidden is a menu that begins or ends tracking).
class LocalEventMonitor : public QObject {
    Q_OBJECT

public:
    explicit LocalEventMonitor(QObject* parent = nullptr);
    ~LocalEventMonitor() override;

    std::function<void(const LocalPress&)> onPress;
    std::function<void(QMenu*)> onMenuShown;
    std::function<void(QMenu*)> onMenuHidden;

    // The press being delivered right now, if the event in progress is one.
    const std::optional<LocalPress>& currentPress() const { return currentPress_; }
    // Whether one of the last presses our windows received happened at this server time (ms):
    // the desktop-wide monitor hears the same press, sometimes only after we have handled it.
    bool receivedPressAt(std::uint32_t time) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<LocalPress> currentPress_;
    std::array<std::optional<std::uint32_t>, 8> recentPressTimes_;
    std::size_t nextPressTime_ = 0;
};

}  // namespace vormelo
