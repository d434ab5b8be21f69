#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "core/ManagedWindow.h"
#include "core/Project.h"

class QMenu;
class QToolButton;

namespace vormelo {

class PlainButton;
class WindowManager;

// One project on the board: a header that switches to the project (and a "…" menu to rename or
// remove it), a miniature of where its windows are, and one row per window. Built from values:
// the board builds a new column whenever the manager changes. `index` is the project's position
// among the projects; `rename` and `remove` are the board's (the editor and the confirmation).
class ProjectColumn : public QWidget {
    Q_OBJECT

public:
    ProjectColumn(WindowManager& manager, Project project, int index, std::function<void()> rename,
                  std::function<void()> remove, QWidget* parent = nullptr);

    const Project& project() const { return project_; }
    bool isActive() const { return isActive_; }
    // The manager's windows of this project, in their order.
    const std::vector<ManagedWindow>& windows() const { return windows_; }

    // The parts tests look at.
    PlainButton* projectButton() const { return projectButton_; }
    QToolButton* manageButton() const { return manageButton_; }
    QMenu* manageMenu() const { return manageMenu_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader(WindowManager& manager);
    QWidget* buildEmptyNote();
    QWidget* buildRows(WindowManager& manager);

    Project project_;
    int index_;
    std::function<void()> rename_;
    std::function<void()> remove_;
    std::vector<ManagedWindow> windows_;
    bool isActive_ = false;
    PlainButton* projectButton_ = nullptr;
    QToolButton* manageButton_ = nullptr;
    QMenu* manageMenu_ = nullptr;
};

// "Switch to NAME (Control + Alt + N)" for the first three projects, "Switch to NAME" after.
QString projectSwitchHelp(const QString& name, int index);

}  // namespace vormelo
