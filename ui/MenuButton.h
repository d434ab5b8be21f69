#pragma once

#include <functional>

class QMenu;
class QToolButton;
class QWidget;

namespace vormelo {

// A borderless "…" button at its natural size that pops the menu `menu` gives up under itself.
// `menu` is asked on each click, so it may build the menu the first time. The menu is shown with
// QMenu::popup, not exec: an item's action runs from the main event loop, so a view rebuilt by
// that action is never deleted inside a nested loop of its own menu.
QToolButton* makeMenuButton(std::function<QMenu*()> menu, QWidget* parent);

// The same for a menu that is built already.
QToolButton* makeMenuButton(QMenu* menu, QWidget* parent);

}  // namespace vormelo
