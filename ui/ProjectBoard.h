#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "core/Project.h"
#include "ui/ProjectDraft.h"

class QScrollArea;
class QToolButton;

namespace vormelo {

class WindowManager;
class WindowRowPool;

namespace ui {
class BoardStatusArea;
class BoardToolbar;
class ColumnRegion;
class UnassignedStrip;
}  // namespace ui

// The board: one column per project, the unassigned windows, the active project's layout and the
// global commands, and the manager's last message. It holds no copy of the manager's state: every
// change signal rebuilds it from the manager's current values (keeping the scroll positions, and
// waiting while a menu is open), and every control makes one manager call. Its own state is which
// sheet is open and whether the unassigned strip is expanded.
class ProjectBoard : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The least time between two rebuilds. A burst of changes (a switch reports every window as
    // the window manager minimises it) is then shown about 30 times a second instead of being
    // rebuilt and repainted once per window; a change after a quiet spell is still built at the
    // next turn of the event loop.
    static constexpr std::chrono::milliseconds minimumRebuildInterval{33};

    explicit ProjectBoard(WindowManager& manager, QWidget* parent = nullptr,
                          Clock clock = std::chrono::steady_clock::now);
    ~ProjectBoard() override;

    // --- View-local state ----------------------------------------------------------------------
    // The draft the project editor is open for.
    const std::optional<ProjectDraft>& editor() const { return editor_; }
    // The project the remove confirmation is open for.
    const std::optional<Project>& removingProject() const { return removingProject_; }
    bool showUnassigned() const { return showUnassigned_; }

    // Opens the project editor for `draft` as a sheet of the window that hosts the board.
    void openEditor(ProjectDraft draft);
    // Asks whether to remove `project`, as a sheet of the window that hosts the board.
    void confirmRemoval(Project project);

    // "Windows in NAME will become unassigned. Select Unassigned to show them."
    static QString removalMessage(const std::optional<std::string>& projectName);

    // A rebuild waits for the event loop, or for the rest of the interval since the last one.
    bool rebuildScheduled() const { return flushScheduled_; }

    // --- Parts, for tests ---------------------------------------------------------------------
    QToolButton* newProjectButton() const { return newProject_; }
    QScrollArea* contentArea() const { return content_; }
    QWidget* permissionCard() const { return permissionCard_; }
    ui::ColumnRegion* columnRegion() const { return columns_; }
    ui::UnassignedStrip* unassignedStrip() const { return strip_; }
    ui::BoardToolbar* toolbar() const { return toolbar_; }
    ui::BoardStatusArea* statusArea() const { return status_; }
    QDialog* editorSheet() const { return editorSheet_; }
    QMessageBox* removalAlert() const { return removalAlert_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A hidden board is not rebuilt: what changed meanwhile is built when it is shown again.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    // The parts of the board, each rebuilt from the manager values it shows.
    enum Part : unsigned {
        cardPart = 1,
        columnsPart = 2,
        unassignedPart = 4,
        toolbarPart = 8,
        statusPart = 16,
        allParts = 31,
    };
    // Marks `parts` for a rebuild when control is back in the event loop, so that the changes of
    // one manager operation make one rebuild, and no sooner than the interval after the last.
    void requestRebuild(unsigned parts);
    // Rebuilds the marked parts now, or once the open menu closes: a menu's own widget must
    // outlive its menu.
    void flushRebuild();
    void rebuildPending();
    void rebuildPermissionCard();
    // Each project keeps its column and each window its row (from `rows`): only what changed is
    // built, moved or retired.
    void rebuildColumns(WindowRowPool& rows);
    void rebuildUnassigned(WindowRowPool& rows);
    void sheetClosed(QObject* sheet);
    // Closes `sheet` without treating it as the user's answer.
    void discardSheet(QWidget* sheet);

    WindowManager& manager_;
    std::optional<ProjectDraft> editor_;
    std::optional<Project> removingProject_;
    bool showUnassigned_ = true;

    QToolButton* newProject_ = nullptr;
    QScrollArea* content_ = nullptr;
    QWidget* contentStack_ = nullptr;
    QWidget* permissionCard_ = nullptr;
    ui::ColumnRegion* columns_ = nullptr;
    // The projects the columns show, to tell a project just added.
    std::set<Identifier> shownProjects_;
    ui::UnassignedStrip* strip_ = nullptr;
    ui::BoardToolbar* toolbar_ = nullptr;
    ui::BoardStatusArea* status_ = nullptr;
    QPointer<QDialog> editorSheet_;
    QPointer<QMessageBox> removalAlert_;
    // The popup a rebuild waits for, and the parts waiting.
    QPointer<QWidget> awaitedPopup_;
    unsigned pendingParts_ = 0;
    bool flushScheduled_ = false;
    Clock clock_;
    std::optional<std::chrono::steady_clock::time_point> lastRebuild_;
    QTimer rebuildTimer_;  // the rest of the interval, when a change comes within it
};

}  // namespace vormelo
