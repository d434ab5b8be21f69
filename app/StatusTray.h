#pragma once

#include <QIcon>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

namespace vormelo {

enum class StatusClick { left, right };

// The status item: an icon in the desktop's tray that reports left and right clicks.
class StatusTray {
public:
    virtual ~StatusTray() = default;
    // Shows the icon; the accessible name describes it to screen readers where the tray lets us.
    virtual void show(const QIcon& icon, const QString& toolTip, const QString& accessibleName) = 0;
    // The icon's rectangle on screen (Qt coordinates); empty when the tray does not tell.
    virtual QRect geometry() const = 0;

    std::function<void(StatusClick)> onClick;
};

// The tray icon of the desktop (QSystemTrayIcon). Where no tray runs yet, Qt embeds the icon as
// soon as one appears.
std::unique_ptr<StatusTray> makeSystemTray();

}  // namespace vormelo
