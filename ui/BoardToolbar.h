#pragma once

#include <QWidget>

#include "ui/DropDownButton.h"

class QLabel;
class QMenu;
class QToolButton;

namespace vormelo {

class WindowManager;

namespace ui {

// The board's row of global commands: the active project's layout menu (or "Keep my layout"
// while Unassigned is selected), arrange now, pause or resume, restore, settings and quit. Every
// control calls the manager; refresh() brings texts and enabled states up to date.
class BoardToolbar : public QWidget {
    Q_OBJECT

public:
    explicit BoardToolbar(WindowManager& manager, QWidget* parent = nullptr);

    void refresh();

    DropDownButton* layoutButton() const { return layoutButton_; }
    QWidget* keepLayoutNote() const { return keepLayout_; }
    QToolButton* arrangeButton() const { return arrange_; }
    QToolButton* pauseButton() const { return pause_; }
    QToolButton* restoreButton() const { return restore_; }
    QToolButton* settingsButton() const { return settings_; }
    QToolButton* quitButton() const { return quit_; }

private:
    void fillLayoutMenu();

    WindowManager& manager_;
    DropDownButton* layoutButton_;
    QMenu* layoutMenu_;
    QWidget* keepLayout_;
    QToolButton* arrange_;
    QToolButton* pause_;
    QToolButton* restore_;
    QToolButton* settings_;
    QToolButton* quit_;
};

}  // namespace ui
}  // namespace vormelo
