#pragma once

class QMenu;
class QToolButton;
class QWidget;

namespace vormelo {

// A borderless "…" button at its natural size that pops `menu` up under itself. The menu is
// shown with QMenu::popup, not exec: an item's action runs from the main event loop, so a view
// rebuilt by that action is never deleted inside a nested loop of its own menu.
QToolButton* makeMenuButton(QMenu* menu, QWidget* parent);

}  // namespace vormelo
