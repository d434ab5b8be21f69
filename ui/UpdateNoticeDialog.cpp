/*
 * Fills a small dialog from one UpdateNotice, all of it in the constructor. The kind selects only
 * the headline; the text comes as the caller gives it, and the path and the command each add a
 * caption and a read-only field when they are not empty. The notice is read during construction
 * and not kept, so the dialog does not follow later changes to it.
 */
#include "ui/UpdateNoticeDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/BoardStyle.h"
#include "ui/SheetLook.h"
#include "ui/UiColours.h"

namespace vormelo::ui {

namespace {

// The switch has no default, so a compiler can warn when a new kind gets no headline; a value
// outside the enum yields an empty string.
QString headline(UpdateNotice::Kind kind) {
    switch (kind) {
        case UpdateNotice::Kind::upToDate:
            return QStringLiteral("You're up to date");
        case UpdateNotice::Kind::failed:
            return QStringLiteral("Update failed");
        case UpdateNotice::Kind::installByHand:
            return QStringLiteral("Update ready to install");
    }
    return {};
}

// Qt::PlainText turns off QLabel's guessing of rich text, so a notice containing "<b>" shows those
// characters instead of bold type. Word wrap lets a long message grow in height rather than widen
// the dialog.
QLabel* plainLabel(const QString& text, const QString& name, const QFont& font,
                   const QColor& colour) {
    auto* label = textLabel(text, font, colour);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Read-only still allows selecting and copying. The cursor goes to 0 because QLineEdit leaves it
// at the end of its initial text, which would scroll a long path to its tail.
QLineEdit* copyableField(const QString& text, const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setCursorPosition(0);
    return field;
}

}  // namespace

UpdateNoticeDialog::UpdateNoticeDialog(const UpdateNotice& notice, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("updateNotice"));
    setWindowTitle(QStringLiteral("Software Update"));
    dressDialog(this);
    setMinimumWidth(420);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(20, 18, 20, 16);
    rows->setSpacing(10);
    rows->addWidget(plainLabel(headline(notice.kind), QStringLiteral("noticeHeadline"),
                               headlineFont(), primaryText()));
    rows->addWidget(
        plainLabel(notice.text, QStringLiteral("noticeText"), subheadlineFont(), secondaryText()));
    if (!notice.path.isEmpty()) {
        rows->addWidget(plainLabel(QStringLiteral("The verified package:"),
                                   QStringLiteral("packagePathLabel"), captionFont(),
                                   secondaryText()));
        rows->addWidget(copyableField(notice.path, QStringLiteral("packagePath"), this));
    }
    if (!notice.command.isEmpty()) {
        rows->addWidget(plainLabel(QStringLiteral("Install it in a terminal with:"),
                                   QStringLiteral("installCommandLabel"), captionFont(),
                                   secondaryText()));
        rows->addWidget(copyableField(notice.command, QStringLiteral("installCommand"), this));
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    // accept() ends in finished(), the signal on which bringForward() in UpdateWindows deletes the
    // dialog.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(ok);
    rows->addLayout(buttons);
}

}  // namespace vormelo::ui
