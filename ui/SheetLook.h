#pragma once

class QDialog;
class QPainter;
class QWidget;

namespace vormelo::ui {

// What the board's sheets (the project editor, the remove confirmation) share: frameless dark
// dialogs, window-modal so that the panel treats them as attached, hanging under the top edge of
// the window they belong to.

// Makes `sheet` a frameless window-modal sheet in the dark look (dressDialog).
void dressSheet(QDialog* sheet);

// The dark look of the sheets for any dialog: palette and a style sheet for its labels, fields
// and buttons (a button named "destructiveButton" gets red text).
void dressDialog(QDialog* dialog);

// Moves `sheet` to hang centred under the top edge of its parent's window (call once it has its
// size, when it is shown).
void placeSheet(QWidget* sheet);

// The thin light outline that keeps a frameless sheet's edge visible on the dark board.
void paintSheetOutline(QWidget* sheet);

}  // namespace vormelo::ui
