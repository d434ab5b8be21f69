#include <QMenu>
#include <QSystemTrayIcon>

#include "app/StatusTray.h"

namespace vormelo {

namespace {

class SystemTray : public StatusTray {
public:
    SystemTray() {
        QObject::connect(
            &icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
                if (!onClick)
                    return;
                // Every left click toggles: the second click of a quick pair
                // arrives as a double click. The middle button is not ours.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    onClick(StatusClick::left);
                else if (reason == QSystemTrayIcon::Context)
                    onClick(StatusClick::right);
            });
    }

    void show(const QIcon& icon, const QString& toolTip, const QString&) override {
        // QSystemTrayIcon has no accessible name of its own; the tool tip is what a tray reads.
        icon_.setIcon(icon);
        icon_.setToolTip(toolTip);
        icon_.show();
    }
    QRect geometry() const override { return icon_.geometry(); }
    // An XEmbed icon pops the menu up on a right press before it reports the click; a
    // StatusNotifierItem exports it over dbusmenu, whose host asks for it (AboutToShow) and
    // shows it itself.
    void setMenu(QMenu* menu) override { icon_.setContextMenu(menu); }

private:
    QSystemTrayIcon icon_;
};

}  // namespace

std::unique_ptr<StatusTray> makeSystemTray() {
    return std::make_unique<SystemTray>();
}

}  // namespace vormelo
