#pragma once

#include <QRect>

class QAction;
class QMenu;

namespace vormelo::ui {

// The board's menus are dark like the board: a dark panel, a column for the check mark of the
// current choice, a column for the item's symbol, and red text for items that destroy something.

// Gives `menu` and its submenus (those present now, and those it opens later) the dark look.
void dressMenu(QMenu* menu);

// Shows `item` as the current choice: a check mark in the check column, which stays when the
// item is chosen again (a plain checkable item would lose it until the menu is rebuilt).
void markCurrent(QAction* item);

// Marks `item` as one that destroys something ("Remove project…"): it is drawn in red.
void markDestructive(QAction* item);
bool isDestructive(const QAction* item);

// Where an item in `item` (its rectangle in the menu) draws its check mark and its symbol.
QRect menuCheckColumn(const QRect& item);
QRect menuIconColumn(const QRect& item);

}  // namespace vormelo::ui
