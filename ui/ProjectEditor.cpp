/*
 * Builds the sheet that edits a project's name and, for a new project, its icon, then passes the
 * result to a callback. The constructor fills the fields from the draft; typing updates the Save
 * button, and picking an icon updates symbol_. Return in the name field and the Save button both
 * lead to saveProject(), which runs the callback at most once and then closes the sheet if it
 * still exists. Cancel rejects the dialog without calling it.
 */
#include "ui/ProjectEditor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/UnicodeText.h"
#include "ui/MenuStyle.h"
#include "ui/SheetLook.h"
#include "ui/SymbolIcon.h"
#include "ui/UiColours.h"

namespace vormelo {

namespace {

constexpr int editorWidth = 340;
constexpr int padding = 22;
constexpr int spacing = 16;
constexpr int iconSize = 16;

}  // namespace

// symbol_ is read from draft_, not from the parameter, which has been moved from by then. This
// relies on draft_ being declared before symbol_ in the class.
ProjectEditor::ProjectEditor(ProjectDraft draft, SaveAction save, QWidget* parent)
    : QDialog(parent), draft_(std::move(draft)), save_(std::move(save)), symbol_(draft_.symbol) {
    setObjectName(QStringLiteral("projectEditor"));
    ui::dressSheet(this);
    const QString title = isRename() ? tr("Rename project") : tr("New project");
    setWindowTitle(title);
    setAccessibleName(title);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("editorTitle"));
    QFont headline = QApplication::font();
    headline.setPixelSize(13);
    headline.setWeight(QFont::DemiBold);
    heading->setFont(headline);
    column->addWidget(heading, 0, Qt::AlignLeft);

    nameField_ = new QLineEdit(QString::fromStdString(draft_.name), this);
    nameField_->setObjectName(QStringLiteral("projectNameField"));
    nameField_->setAccessibleName(tr("Project name"));
    nameField_->setPlaceholderText(tr("Project name"));
    connect(nameField_, &QLineEdit::textChanged, this, &ProjectEditor::nameEdited);
    connect(nameField_, &QLineEdit::returnPressed, this, &ProjectEditor::saveProject);
    // The field's own menu (cut, copy, paste), dark like every menu of the board.
    nameField_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(nameField_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = nameField_->createStandardContextMenu();
        menu->setObjectName(QStringLiteral("projectNameMenu"));
        // popup() returns at once and the caller owns the menu, so the menu deletes itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        ui::dressMenu(menu);
        menu->popup(nameField_->mapToGlobal(at));
    });
    column->addWidget(nameField_);

    // A rename keeps the project's icon: only a new project gets to choose one.
    if (!isRename())
        column->addWidget(buildIconPicker());

    // Creates saveButton_, which nameEdited() uses unchecked, so this must come before the call
    // below.
    column->addWidget(buildButtonRow());

    // The field got its text before textChanged was connected, so the button's first state is set
    // by hand: off for a new project's empty name.
    nameEdited();
    nameField_->setFocus();
    setFixedWidth(editorWidth);
    // Measured last, when the optional icon picker is either in the layout or left out, so a
    // rename gets a shorter sheet.
    setFixedHeight(sizeHint().height());
}

std::string ProjectEditor::name() const {
    return nameField_->text().toStdString();
}

void ProjectEditor::saveProject() {
    const std::string trimmed = trimmedName(name());
    // Return can arrive both from the field's signal and through the default button; saved_ lets
    // only the first one save. An empty name leaves the sheet open and saved_ unset, so the user
    // can go on typing.
    if (trimmed.empty() || saved_)
        return;
    // Set before the callback runs, so a call that comes back here during the save returns at
    // once.
    saved_ = true;
    // The save action may close or even delete this sheet (the board clears its editor): keep
    // our own copy of the action and look before touching this object again.
    QPointer<ProjectEditor> self(this);
    const SaveAction save = save_;
    // Copied for the same reason as the action: the callback receives references, and they must
    // stay valid if the sheet is deleted meanwhile.
    const std::string symbol = symbol_;
    if (save)
        save(trimmed, symbol);
    // The pointer is null if the callback deleted the sheet. The callback returns no result, so a
    // surviving sheet closes whatever came of the save.
    if (self)
        accept();
}

QWidget* ProjectEditor::buildIconPicker() {
    auto* picker = new QFrame(this);
    picker->setObjectName(QStringLiteral("iconPicker"));
    picker->setAccessibleName(tr("Icon"));
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);

    icons_ = new QButtonGroup(picker);
    icons_->setExclusive(true);
    for (const auto choice : iconChoices) {
        // A string_view need not end in a null character, so its length is passed along.
        const QString name =
            QString::fromLatin1(choice.data(), static_cast<qsizetype>(choice.size()));
        auto* segment = new QToolButton(picker);
        segment->setObjectName(QStringLiteral("icon-") + name);
        // iconChosen() reads the symbol back from this accessible name, so it must stay the exact,
        // untranslated entry of iconChoices.
        segment->setAccessibleName(name);
        segment->setToolTip(name);
        segment->setCheckable(true);
        segment->setIcon(symbolIcon(choice, ui::primaryText()));
        segment->setIconSize(QSize(iconSize, iconSize));
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A new draft starts with "folder", so that segment begins checked. A symbol outside the
        // choices checks none and is kept until the user picks one.
        segment->setChecked(choice == symbol_);
        icons_->addButton(segment);
        row->addWidget(segment);
    }
    connect(icons_, &QButtonGroup::buttonClicked, this, &ProjectEditor::iconChosen);
    return picker;
}

QWidget* ProjectEditor::buildButtonRow() {
    auto* buttons = new QWidget(this);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);

    auto* cancel = new QPushButton(tr("Cancel"), buttons);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAccessibleName(tr("Cancel"));
    // Push buttons in a dialog are auto-default, so Cancel would become the default button on
    // gaining focus. Turning that off leaves Save as the default.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);

    const QString saveText = isRename() ? tr("Save") : tr("Add project");
    saveButton_ = new QPushButton(saveText, buttons);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    saveButton_->setAccessibleName(saveText);
    saveButton_->setDefault(true);
    connect(saveButton_, &QPushButton::clicked, this, &ProjectEditor::saveProject);
    row->addWidget(saveButton_);
    return buttons;
}

// Applies the same trimmedName() test as saveProject(), so the button is enabled just when the
// name would be accepted there.
void ProjectEditor::nameEdited() {
    saveButton_->setEnabled(!trimmedName(name()).empty());
}

void ProjectEditor::iconChosen(QAbstractButton* button) {
    symbol_ = button->accessibleName().toStdString();
}

void ProjectEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs on each show, after the base class has handled the event, so a sheet shown again is
    // placed again.
    ui::placeSheet(this);
}

void ProjectEditor::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // Painted after the base class so that the outline lies on top of the dialog's background.
    ui::paintSheetOutline(this);
}

}  // namespace vormelo
