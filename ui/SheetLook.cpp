#include "ui/SheetLook.h"

#include <QDialog>
#include <QPainter>

#include "ui/UiColours.h"

namespace vormelo::ui {

namespace {

constexpr int sheetTop = 36;

QColor sheetColour() {
    return QColor(38, 38, 40);
}

QString rgba(const QColor& colour) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

}  // namespace

void dressSheet(QDialog* sheet) {
    // A sheet: it blocks its parent window only, which is how the panel recognises it.
    sheet->setWindowModality(Qt::WindowModal);
    // A sheet has no title bar of its own: it hangs from the top of the window it belongs to.
    sheet->setWindowFlags(sheet->windowFlags() | Qt::FramelessWindowHint);
    dressDialog(sheet);
}

void dressDialog(QDialog* sheet) {
    QPalette dark = sheet->palette();
    dark.setColor(QPalette::Window, sheetColour());
    dark.setColor(QPalette::WindowText, primaryText());
    dark.setColor(QPalette::Text, primaryText());
    dark.setColor(QPalette::PlaceholderText, secondaryText());
    dark.setColor(QPalette::ButtonText, primaryText());
    sheet->setPalette(dark);
    sheet->setAutoFillBackground(true);

    // A style sheet gives the widgets it styles the application's palette back: every colour
    // is named here, not taken from the dark palette above.
    sheet->setStyleSheet(
        QStringLiteral(
            "QDialog { background: %7; }"
            "QLabel { color: %2; }"
            "QLabel#qt_msgbox_label { font-weight: 600; }"
            "QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
            "  padding: 4px; }"
            "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
            "  padding: 4px 7px; selection-background-color: %4; }"
            "QLineEdit:focus { border-color: %4; }"
            "#iconPicker { background: %1; border-radius: 7px; }"
            "#iconPicker QToolButton { background: transparent; border: none; border-radius: 5px;"
            "  padding: 4px; }"
            "#iconPicker QToolButton:checked { background: %5; }"
            "#iconPicker QToolButton:focus { border: 2px solid %4; }"
            "QPushButton { background: %5; color: %2; border: 2px solid transparent;"
            "  border-radius: 6px; padding: 3px 12px; }"
            "QPushButton:default { background: %4; }"
            "QPushButton:focus { border-color: %3; }"
            "QPushButton:disabled { background: %1; color: %6; }"
            "QPushButton#destructiveButton { color: %8; }")
            .arg(rgba(white(0.08)), rgba(primaryText()), rgba(white(0.18)), rgba(accent()),
                 rgba(white(0.2)), rgba(quaternaryText()), rgba(sheetColour()),
                 rgba(destructiveRed())));
}

void placeSheet(QWidget* sheet) {
    if (const QWidget* owner = sheet->parentWidget() ? sheet->parentWidget()->window() : nullptr) {
        const QRect area = owner->frameGeometry();
        sheet->move(area.x() + (area.width() - sheet->width()) / 2, area.y() + sheetTop);
    }
}

void paintSheetOutline(QWidget* sheet) {
    QPainter painter(sheet);
    painter.setPen(white(0.16));
    painter.drawRect(sheet->rect().adjusted(0, 0, -1, -1));
}

}  // namespace vormelo::ui
