#pragma once

#include <QWidget>

#include "core/ManagedWindow.h"

class QMenu;
class QToolButton;

namespace vormelo {

class AppIcon;
class ElidedLabel;
class PlainButton;
class WindowManager;

// One window of a project column: its application's icon, its title and state. A click shows the
// window (focusWindow); the "…" menu moves it, or every window of its application, to a project,
// or unassigns it. Built from values: on every rebuild the board hands the window's row the
// window's new value (WindowRowPool), so a row lives as long as its window is shown.
class WindowRow : public QWidget {
    Q_OBJECT

public:
    WindowRow(WindowManager& manager, ManagedWindow window, QWidget* parent = nullptr);

    const ManagedWindow& window() const { return window_; }
    // Shows `window`, the new value of the same window. A built assign menu is dropped: the
    // projects it lists may have changed, and it is built again when next opened.
    void setWindow(ManagedWindow window);

    // The parts tests look at.
    PlainButton* windowButton() const { return windowButton_; }
    QToolButton* assignButton() const { return assignButton_; }
    // Built when first asked for (the "…" button, or a test): most rows' menus are never opened,
    // and each is two menus with an action per project.
    QMenu* assignMenu();
    ElidedLabel* titleLabel() const { return title_; }
    ElidedLabel* subtitleLabel() const { return subtitle_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMenu* buildAssignMenu();
    // The texts and the icon, from window_.
    void showWindow();

    WindowManager& manager_;
    ManagedWindow window_;
    PlainButton* windowButton_ = nullptr;
    QToolButton* assignButton_ = nullptr;
    QMenu* assignMenu_ = nullptr;
    AppIcon* icon_ = nullptr;
    ElidedLabel* title_ = nullptr;
    ElidedLabel* subtitle_ = nullptr;
};

}  // namespace vormelo
