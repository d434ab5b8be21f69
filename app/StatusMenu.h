#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/Identifier.h"
#include "core/PersistentState.h"

class QAction;
class QMenu;

namespace vormelo {

class WindowManager;

// What an item of the status menu does besides switching projects.
enum class StatusCommand { showProjects, settings, togglePause, restoreWindows, quit };

// One line of the status menu: a project (checked while active), a command, or a separator.
struct StatusMenuEntry {
    enum class Kind { project, command, separator };
    Kind kind = Kind::separator;
    QString title;
    bool checked = false;
    std::optional<Identifier> project;
    StatusCommand command = StatusCommand::showProjects;

    bool operator==(const StatusMenuEntry&) const = default;
};

// The menu's lines for this state, in order: every project, a separator, "Show Projects",
// "Settings…", a separator, "Pause arrangement" or "Resume arrangement", "Restore hidden
// windows", a separator, "Quit Vormelo". Without projects the first separator goes too.
std::vector<StatusMenuEntry> statusMenuEntries(const PersistentState& state, bool paused);

// The tray's menu, kept up to date with the window manager: brought up to date when the
// projects or the pause change and again just before it opens (for a dbusmenu host Qt relays the
// host's AboutToShow as QMenu::aboutToShow), so that whatever shows it, our own pop-up or a
// tray's host, shows the present. Choosing a project switches to it as the board's project
// buttons do. Main-thread only.
class StatusMenu : public QObject {
    Q_OBJECT

public:
    StatusMenu(WindowManager& manager, std::function<void(StatusCommand)> run);
    ~StatusMenu() override;

    QMenu* menu() const { return menu_.get(); }
    // Brings the items up to date: in place when only titles and marks changed, else anew.
    void refresh();

private:
    void rebuild(const std::vector<StatusMenuEntry>& entries);
    void choose(const StatusMenuEntry& entry);

    WindowManager& manager_;
    std::function<void(StatusCommand)> run_;
    std::unique_ptr<QMenu> menu_;
    std::vector<StatusMenuEntry> entries_;
    std::vector<QPointer<QAction>> actions_;
};

}  // namespace vormelo
