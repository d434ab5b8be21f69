#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "core/ManagedWindow.h"
#include "core/Project.h"

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace vormelo {

class ElidedLabel;
class PlainButton;
class WindowManager;
class WindowPreview;
class WindowRow;
class WindowRowPool;

// One project on the board: a header that switches to the project (and a "…" menu to rename or
// remove it), a miniature of where its windows are, and one row per window. Built from values:
// on every rebuild the board hands the project's column the project's new value (refresh), and
// the column shows what a column built from it would. `index` is the project's position among
// the projects; `rename` and `remove` are the board's (the editor and the confirmation).
class ProjectColumn : public QWidget {
    Q_OBJECT

public:
    // Every row new.
    ProjectColumn(WindowManager& manager, Project project, int index, std::function<void()> rename,
                  std::function<void()> remove, QWidget* parent = nullptr);
    // The rows of windows shown elsewhere before taken from `rows`.
    ProjectColumn(WindowManager& manager, Project project, int index, std::function<void()> rename,
                  std::function<void()> remove, WindowRowPool& rows, QWidget* parent = nullptr);

    // Shows `project`, the new value of the same project, and its windows as the manager has
    // them now; the rows come from `rows`, this column's own among them. Only what changed is
    // touched.
    void refresh(Project project, int index, std::function<void()> rename,
                 std::function<void()> remove, WindowRowPool& rows);

    const Project& project() const { return project_; }
    bool isActive() const { return isActive_; }
    // The manager's windows of this project, in their order.
    const std::vector<ManagedWindow>& windows() const { return windows_; }
    // Their rows, in the same order.
    const std::vector<WindowRow*>& rows() const { return rows_; }

    // The parts tests look at.
    PlainButton* projectButton() const { return projectButton_; }
    QToolButton* manageButton() const { return manageButton_; }
    QMenu* manageMenu() const { return manageMenu_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The parts every column has: the header and the preview.
    void build();
    QWidget* buildHeader();
    // The header's texts, symbol and active mark, from project_, index_ and isActive_.
    void showHeader();
    QWidget* buildEmptyNote();
    QWidget* buildRowList();
    // The empty note or the row list below the preview, whichever the windows call for.
    void showBody();
    void showRows(std::vector<WindowRow*> rows);

    WindowManager& manager_;
    Project project_;
    int index_ = -1;
    std::function<void()> rename_;
    std::function<void()> remove_;
    std::vector<ManagedWindow> windows_;
    bool isActive_ = false;
    bool shown_ = false;
    PlainButton* projectButton_ = nullptr;
    QHBoxLayout* buttonLabel_ = nullptr;
    QLabel* symbol_ = nullptr;
    ElidedLabel* name_ = nullptr;
    QLabel* checkmark_ = nullptr;
    QToolButton* manageButton_ = nullptr;
    QMenu* manageMenu_ = nullptr;
    QAction* removeItem_ = nullptr;
    WindowPreview* preview_ = nullptr;
    // The empty note, or the scroll area of the rows and the list in it.
    QWidget* body_ = nullptr;
    QWidget* list_ = nullptr;
    std::vector<WindowRow*> rows_;
};

// "Switch to NAME (Control + Alt + N)" for the first three projects, "Switch to NAME" after.
QString projectSwitchHelp(const QString& name, int index);

}  // namespace vormelo
