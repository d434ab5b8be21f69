/*
 * Sets the whole box up in the constructor and then follows two events: the base class handles
 * showing and painting first, and the sheet's placement and outline come after.
 */
#include "ui/RemovalSheet.h"

#include <QLabel>
#include <QPushButton>

#include "ui/SheetLook.h"

namespace vormelo::ui {

RemovalSheet::RemovalSheet(const QString& message, QWidget* parent) : QMessageBox(parent) {
    setObjectName(QStringLiteral("removeConfirmation"));
    dressSheet(this);
    setWindowTitle(QStringLiteral("Remove project?"));
    setText(QStringLiteral("Remove project?"));
    setTextFormat(Qt::PlainText);
    // Qt creates the informative label in this call, so the lookup below has to come after it. An
    // empty message creates no label, hence the null check.
    setInformativeText(message);
    // A name is never markup.
    if (auto* informative = findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    cancel_ = addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Named before it joins the sheet, so that the sheet's style makes its text red.
    remove_ = new QPushButton(QStringLiteral("Remove project"));
    remove_->setObjectName(QStringLiteral("destructiveButton"));
    // From here on the box owns the button.
    addButton(remove_, QMessageBox::DestructiveRole);
    setEscapeButton(cancel_);
    setDefaultButton(cancel_);
}

void RemovalSheet::showEvent(QShowEvent* event) {
    QMessageBox::showEvent(event);
    placeSheet(this);
}

void RemovalSheet::paintEvent(QPaintEvent* event) {
    QMessageBox::paintEvent(event);
    paintSheetOutline(this);
}

}  // namespace vormelo::ui
