/*
 * Builds the status menu's lines from the manager's state and keeps one QMenu in step with them.
 * refresh() is the centre: signals lead to it, it compares the fresh lines with entries_, and then
 * does nothing, edits the items or calls rebuild(). entries_ and actions_ run in parallel, one
 * action per line at the same index, separators included, so a change of shape has to replace
 * both. A triggered item ends in choose(), which switches the project itself and hands commands to
 * run_.
 */
#include "app/StatusMenu.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

#include "manager/WindowManager.h"
#include "ui/MenuStyle.h"
#include "ui/WindowText.h"

namespace vormelo {

namespace {

StatusMenuEntry command(StatusCommand which, const QString& title) {
    StatusMenuEntry entry;
    entry.kind = StatusMenuEntry::Kind::command;
    entry.title = title;
    entry.command = which;
    return entry;
}

StatusMenuEntry separator() {
    // A default entry is a separator.
    return {};
}

// Two lists of entries that differ only in their titles and check marks.
bool sameShape(const std::vector<StatusMenuEntry>& a, const std::vector<StatusMenuEntry>& b) {
    // The form with both ends also compares the lengths, so an added or removed project gives
    // false; so does a new order, since the ids are compared place by place.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.kind == y.kind && x.project == y.project && x.command == y.command;
    });
}

}  // namespace

std::vector<StatusMenuEntry> statusMenuEntries(const PersistentState& state, bool paused) {
    std::vector<StatusMenuEntry> entries;
    for (const Project& project : state.projects) {
        StatusMenuEntry entry;
        entry.kind = StatusMenuEntry::Kind::project;
        entry.title = menuItemText(displayableText(project.name));
        entry.checked = state.activeProjectID == project.id;
        entry.project = project.id;
        entries.push_back(std::move(entry));
    }
    // Seven fixed lines follow, so two projects make 2 + 1 + 7 = 10 lines and no projects make 7.
    if (!entries.empty())
        entries.push_back(separator());
    entries.push_back(command(StatusCommand::showProjects, QStringLiteral("Show Projects")));
    entries.push_back(command(StatusCommand::settings, QStringLiteral("Settings…")));
    entries.push_back(separator());
    entries.push_back(
        command(StatusCommand::togglePause, paused ? QStringLiteral("Resume arrangement")
                                                   : QStringLiteral("Pause arrangement")));
    entries.push_back(
        command(StatusCommand::restoreWindows, QStringLiteral("Restore hidden windows")));
    entries.push_back(separator());
    entries.push_back(command(StatusCommand::quit, QStringLiteral("Quit Vormelo")));
    return entries;
}

StatusMenu::StatusMenu(WindowManager& manager, std::function<void(StatusCommand)> run)
    : manager_(manager), run_(std::move(run)), menu_(std::make_unique<QMenu>()) {
    menu_->setObjectName(QStringLiteral("Vormelo status menu"));
    // Dark, like the board it opens.
    ui::dressMenu(menu_.get());
    connect(menu_.get(), &QMenu::aboutToShow, this, &StatusMenu::refresh);
    connect(&manager_, &WindowManager::stateChanged, this, &StatusMenu::refresh);
    connect(&manager_, &WindowManager::pausedChanged, this, &StatusMenu::refresh);
    refresh();
}

// Defined here, where QMenu is complete: the header only declares it, and unique_ptr needs the
// full type to delete it.
StatusMenu::~StatusMenu() = default;

void StatusMenu::refresh() {
    const auto entries = statusMenuEntries(manager_.state(), manager_.paused());
    if (entries == entries_)
        return;  // a tray host re-reads the whole menu on every change: none without one
    // Pausing changes only a title, so it keeps the shape. The handlers connected in rebuild()
    // stay right then, because choose() uses only the kind, project and command of its entry.
    if (!sameShape(entries, entries_)) {
        rebuild(entries);
        return;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (QAction* action = actions_[i]) {
            action->setText(entries[i].title);
            action->setChecked(entries[i].checked);
        }
    }
    entries_ = entries;
}

void StatusMenu::rebuild(const std::vector<StatusMenuEntry>& entries) {
    // Later, not now: the action being triggered may be among them.
    for (QAction* old : menu_->actions()) {
        menu_->removeAction(old);
        old->deleteLater();
    }
    actions_.clear();
    for (const StatusMenuEntry& entry : entries) {
        if (entry.kind == StatusMenuEntry::Kind::separator) {
            actions_.emplace_back(menu_->addSeparator());
            continue;
        }
        QAction* action = menu_->addAction(entry.title);
        if (entry.kind == StatusMenuEntry::Kind::project) {
            action->setCheckable(true);
            // setChecked() does not emit triggered, so marking the active project does not switch
            // to it.
            action->setChecked(entry.checked);
        }
        // The entry is captured by value, because the list passed in is gone by the time an item
        // is chosen.
        connect(action, &QAction::triggered, this, [this, entry] { choose(entry); });
        actions_.emplace_back(action);
    }
    entries_ = entries;
}

void StatusMenu::choose(const StatusMenuEntry& entry) {
    if (entry.kind == StatusMenuEntry::Kind::project) {
        // As the board's project buttons: the windows follow, the focus stays where it is.
        manager_.switchProject(entry.project, false);
        // Choosing the active project again took its mark off, and no change puts it back.
        refresh();
        // refresh() returns early when the lines are unchanged, so the marks are written from
        // entries_ here; only project items are checkable.
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (QAction* action = actions_[i]; action && entries_[i].kind == entry.kind)
                action->setChecked(entries_[i].checked);
        }
        return;
    }
    if (run_)
        run_(entry.command);
}

}  // namespace vormelo
