#pragma once

#include <QIcon>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class QMenu;

namespace vormelo {

enum class StatusClick { left, right };

// The status item: an icon in the desktop's tray that reports left and right clicks and opens
// its menu.
class StatusTray {
public:
    virtual ~StatusTray() = default;
    // Shows the icon; the accessible name describes it to screen readers where the tray lets us.
    virtual void show(const QIcon& icon, const QString& toolTip, const QString& accessibleName) = 0;
    // The icon's rectangle on screen (Qt coordinates); empty when the tray does not tell.
    virtual QRect geometry() const = 0;
    // The menu the tray opens by itself: on a right click, or from its host's own menu. The tray
    // does not own it; it must stay until the tray is gone.
    virtual void setMenu(QMenu* menu) = 0;

    // A right click is reported after the tray has opened the menu, when it does.
    std::function<void(StatusClick)> onClick;
};

// The tray icon of the desktop (QSystemTrayIcon): a StatusNotifierItem, with the menu exported
// over dbusmenu, where the session bus has a StatusNotifierWatcher, else an XEmbed icon. Where
// no tray runs yet, Qt embeds the icon as soon as one appears.
std::unique_ptr<StatusTray> makeSystemTray();

}  // namespace vormelo
