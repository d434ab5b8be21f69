/*
 * Shows one project of the board as a panel and keeps it in step with the manager's state.
 * Construction lays out the fixed part once, without content, and a refresh then fills it; later
 * refreshes take the same path. A refresh compares the new values with the stored fields before it
 * overwrites them, so unchanged parts are left alone. It then settles which body the panel needs,
 * and only afterwards puts the pool's rows in, because the list may just have been created. Clicks
 * go the other way: the header button calls the manager, the menu items the stored callbacks.
 */
#include "ui/ProjectColumn.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "manager/WindowManager.h"
#include "ui/ElidedLabel.h"
#include "ui/MenuButton.h"
#include "ui/MenuStyle.h"
#include "ui/OverlayScrollBars.h"
#include "ui/PlainButton.h"
#include "ui/RetireWidget.h"
#include "ui/SymbolIcon.h"
#include "ui/UiColours.h"
#include "ui/WindowPreview.h"
#include "ui/WindowRow.h"
#include "ui/WindowRowPool.h"
#include "ui/WindowText.h"

namespace vormelo {

namespace {

constexpr int shortcutProjects = 3;
constexpr int headerIconSize = 14;
constexpr int checkmarkSize = 10;
constexpr int previewHeight = 96;

// Works on a copy, so the family and style of `base` carry over. The size is in pixels, not
// points, so it does not depend on the screen's font DPI.
QFont pixelFont(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// No colour group is named, so the colour applies to the active, inactive and disabled states
// alike.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QLabel* symbolLabel(std::string_view symbol, int size, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(symbolPixmap(symbol, size, colour, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

}  // namespace

QString projectSwitchHelp(const QString& name, int index) {
    QString help = QStringLiteral("Switch to ") + name;
    // `index` counts from 0 and the shortcut from 1: index 0 gives "Control + Alt + 1", index 2
    // gives "Control + Alt + 3", and index 3 or a negative index gets no suffix. arg() runs on the
    // suffix alone, before it is appended, so a "%1" inside a project's name stays as it is.
    if (index >= 0 && index < shortcutProjects)
        help += QStringLiteral(" (Control + Alt + %1)").arg(index + 1);
    return help;
}

ProjectColumn::ProjectColumn(WindowManager& manager, Project project, int index,
                             std::function<void()> rename, std::function<void()> remove,
                             QWidget* parent)
    : QWidget(parent), manager_(manager), project_(project) {
    // refresh() uses removeItem_ and preview_ without a null check, so build() has to come first.
    build();
    WindowRowPool rows(manager);
    refresh(std::move(project), index, std::move(rename), std::move(remove), rows);
}

ProjectColumn::ProjectColumn(WindowManager& manager, Project project, int index,
                             std::function<void()> rename, std::function<void()> remove,
                             WindowRowPool& rows, QWidget* parent)
    : QWidget(parent), manager_(manager), project_(project) {
    build();
    refresh(std::move(project), index, std::move(rename), std::move(remove), rows);
}

void ProjectColumn::build() {
    setObjectName(QStringLiteral("projectColumn"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(9, 9, 9, 9);
    column->setSpacing(9);
    // The header and the preview must stay items 0 and 1 of this layout: showBody() treats
    // everything from item 2 on as the replaceable body.
    column->addWidget(buildHeader());
    preview_ = new WindowPreview({}, this);
    preview_->setFixedHeight(previewHeight);
    column->addWidget(preview_);
}

void ProjectColumn::refresh(Project project, int index, std::function<void()> rename,
                            std::function<void()> remove, WindowRowPool& rows) {
    // Replaced on every refresh, since two std::function values cannot be compared. The menu items
    // are connected once and call through these fields, so they reach the newest callbacks without
    // reconnecting.
    rename_ = std::move(rename);
    remove_ = std::move(remove);
    const bool active = manager_.state().activeProjectID == project.id;
    // The constructors have already copied the project into project_, so on the first refresh name
    // and symbol compare equal; shown_ being false is what gets the header filled then. The index
    // counts as a change because the tooltip's shortcut and the symbol's colour both derive from
    // it.
    const bool headerChanged = !shown_ || project.name != project_.name ||
                               project.symbol != project_.symbol || index != index_ ||
                               active != isActive_;
    const bool activeChanged = active != isActive_;
    project_ = std::move(project);
    index_ = index;
    isActive_ = active;
    if (headerChanged)
        showHeader();
    // The outline and the fill follow the active state.
    if (activeChanged)
        update();
    // Set on every refresh, outside the header check, because it depends on the other projects:
    // going from two projects to one disables the item although nothing in this project changed.
    removeItem_->setEnabled(manager_.state().projects.size() >= 2);

    std::vector<ManagedWindow> windows;
    for (const auto& window : manager_.windows()) {
        if (window.projectID == project_.id)
            windows.push_back(window);
    }
    // Has to compare before windows_ is overwritten below. On the first refresh windows_ is still
    // empty, so a project without windows would look unchanged if shown_ were not tested.
    if (!shown_ || windows != windows_)
        preview_->setWindows(windows);
    windows_ = std::move(windows);
    showBody();
    // One row is taken per window, in window order, so rows_[i] belongs to windows_[i]. This
    // happens even when the windows are unchanged, as the pool may hand back different rows.
    std::vector<WindowRow*> taken;
    taken.reserve(windows_.size());
    for (const auto& window : windows_)
        taken.push_back(rows.take(window));
    showRows(std::move(taken));
    shown_ = true;
}

QWidget* ProjectColumn::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    // The project button brings its own room for the focus ring.
    row->setContentsMargins(0, 0, 3, 0);
    row->setSpacing(5);

    projectButton_ = new PlainButton(header);
    projectButton_->setObjectName(QStringLiteral("projectButton"));
    buttonLabel_ = new QHBoxLayout(projectButton_);
    buttonLabel_->setContentsMargins(0, 0, 0, 0);
    buttonLabel_->setSpacing(8);
    symbol_ = new QLabel(projectButton_);
    symbol_->setObjectName(QStringLiteral("projectSymbol"));
    symbol_->setFixedSize(headerIconSize, headerIconSize);
    buttonLabel_->addWidget(symbol_);
    name_ = new ElidedLabel({}, projectButton_);
    name_->setObjectName(QStringLiteral("projectName"));
    name_->setFont(pixelFont(name_->font(), 13, QFont::Medium));
    setTextColour(name_, ui::primaryText());
    buttonLabel_->addWidget(name_, 1);
    buttonLabel_->addSpacing(2);
    // The active mark comes last, when the project is active (showHeader).
    // The column is kept for its project only: the id never changes.
    connect(projectButton_, &QAbstractButton::clicked, this,
            [this] { manager_.switchProject(project_.id, false); });
    row->addWidget(projectButton_, 1);

    manageMenu_ = new QMenu(this);
    manageMenu_->setObjectName(QStringLiteral("manageMenu"));
    auto* renameItem = manageMenu_->addAction(QStringLiteral("Rename…"));
    renameItem->setObjectName(QStringLiteral("renameProject"));
    // The callback is looked up when the item is triggered. Calling an empty std::function would
    // throw, hence the test.
    connect(renameItem, &QAction::triggered, this, [this] {
        if (rename_)
            rename_();
    });
    removeItem_ = manageMenu_->addAction(QStringLiteral("Remove project…"));
    removeItem_->setObjectName(QStringLiteral("removeProject"));
    ui::markDestructive(removeItem_);
    ui::dressMenu(manageMenu_);
    connect(removeItem_, &QAction::triggered, this, [this] {
        if (remove_)
            remove_();
    });
    manageButton_ = makeMenuButton(manageMenu_, header);
    manageButton_->setObjectName(QStringLiteral("manageButton"));
    row->addWidget(manageButton_, 0, Qt::AlignVCenter);
    return header;
}

void ProjectColumn::showHeader() {
    const QString name = displayableText(project_.name);
    projectButton_->setToolTip(plainToolTip(projectSwitchHelp(name, index_)));
    projectButton_->setAccessibleName(name);
    projectButton_->setSelected(isActive_);
    symbol_->setPixmap(symbolPixmap(project_.symbol, headerIconSize, ui::projectColour(index_),
                                    symbol_->devicePixelRatioF()));
    name_->setText(name);
    // checkmark_ is null exactly while no mark is shown, so a refresh that leaves the active state
    // alone neither adds a second mark nor rebuilds the first.
    if (isActive_ && checkmark_ == nullptr) {
        checkmark_ = symbolLabel("checkmark.circle.fill", checkmarkSize, ui::secondaryText(),
                                 projectButton_);
        checkmark_->setObjectName(QStringLiteral("activeCheckmark"));
        buttonLabel_->addWidget(checkmark_);
        // A child created under a parent that is already visible starts out hidden.
        checkmark_->show();
    } else if (!isActive_ && checkmark_ != nullptr) {
        ui::retireWidget(checkmark_);
        // The old label lives on until the event loop deletes it. Clearing the pointer now makes
        // the next activation build a new mark.
        checkmark_ = nullptr;
    }
    manageButton_->setAccessibleName(QStringLiteral("Manage ") + name);
}

QWidget* ProjectColumn::buildEmptyNote() {
    auto* note = new QWidget(this);
    note->setObjectName(QStringLiteral("emptyNote"));
    note->setMinimumHeight(64);
    auto* stack = new QVBoxLayout(note);
    stack->setContentsMargins(8, 0, 8, 0);
    stack->setSpacing(7);
    // This stretch and the one at the end share the spare height equally, which centres the two
    // texts vertically.
    stack->addStretch(1);
    auto* heading = new QLabel(QStringLiteral("No windows yet"), note);
    heading->setFont(pixelFont(heading->font(), 12, QFont::Medium));
    heading->setAlignment(Qt::AlignHCenter);
    setTextColour(heading, ui::primaryText());
    stack->addWidget(heading);
    auto* hint = new QLabel(
        QStringLiteral("Assign a window from the list below, or drag its title bar to Ridividaza, "
                       "the drop target at the top centre of the display."),
        note);
    hint->setFont(pixelFont(hint->font(), 11));
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    setTextColour(hint, ui::secondaryText());
    stack->addWidget(hint);
    stack->addStretch(1);
    return note;
}

// Also sets list_, which showBody() and showRows() read: non-null means that the body is a row
// list.
QWidget* ProjectColumn::buildRowList() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("windowList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui::useOverlayScrollBars(*scroll);
    scroll->viewport()->setAutoFillBackground(false);
    list_ = new QWidget(scroll);
    // As wide as the viewport, whatever its rows ask for: the list never scrolls sideways, and a
    // row's "⋯" button stays in view.
    list_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* rows = new QVBoxLayout(list_);
    // Room on the right for the scroll bar, which floats over the list: it never covers a row's
    // menu button.
    rows->setContentsMargins(0, 0, ui::overlayScrollBarExtent(), 0);
    rows->setSpacing(6);
    // The rows go above the stretch (showRows).
    rows->addStretch(1);
    scroll->setWidget(list_);
    // setWidget() turns the background on; the column's own fill shows through.
    list_->setAutoFillBackground(false);
    return scroll;
}

void ProjectColumn::showBody() {
    const bool wantsList = !windows_.empty();
    // The body is replaced only when the windows go from none to some or back. From 0 to 3 windows
    // the note gives way to a list; from 3 to 5 the scroll area stays, and its scroll position
    // with it.
    if (body_ != nullptr && wantsList == (list_ != nullptr))
        return;
    // build() installed a QVBoxLayout, so the cast holds. Deleting what takeAt() returns frees
    // only the layout item; the widget itself is retired separately.
    auto* column = static_cast<QVBoxLayout*>(layout());
    // Below the header and the preview: the old body, and the stretch under an empty note.
    while (column->count() > 2)
        delete column->takeAt(2);
    // Rows still in the old list are the pool's: another column may take them.
    ui::retireWidget(body_);
    // The list is a descendant of the retired scroll area and is deleted with it, so the pointer
    // must not outlive this call.
    list_ = nullptr;
    if (wantsList) {
        body_ = buildRowList();
        column->addWidget(body_, 1);
    } else {
        body_ = buildEmptyNote();
        column->addWidget(body_);
        // Keeps the note directly under the preview when the column is taller than its content.
        column->addStretch(1);
    }
    body_->show();
}

void ProjectColumn::showRows(std::vector<WindowRow*> rows) {
    // The same rows in the same order: nothing moves.
    if (rows == rows_)
        return;
    // A new list cannot be left empty by the early return above: it is built only when the column
    // had no windows, so rows_ was empty then and the incoming rows differ.
    rows_ = std::move(rows);
    if (list_ == nullptr)
        return;
    auto* layout = static_cast<QVBoxLayout*>(list_->layout());
    // Taken out and put back in order above the stretch. Rows this column no longer lists are
    // left to the pool: taken elsewhere, or retired, they leave the layout with their parent.
    for (WindowRow* row : rows_)
        layout->removeWidget(row);
    // With the listed rows out, inserting by index restores the order: from A, B, stretch to the
    // order B, A, only the stretch remains, then B goes in at 0 and A at 1.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        WindowRow* row = rows_[i];
        // setParent() hides a widget, so a row already in this list skips it and stays visible; a
        // row that did move needs the show() below.
        if (row->parentWidget() != list_)
            row->setParent(list_);
        layout->insertWidget(static_cast<int>(i), row);
        row->show();
    }
}

void ProjectColumn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(ui::white(isActive_ ? 0.055 : 0.025));
    // A 1-pixel outline inside the edge.
    painter.setPen(QPen(ui::white(isActive_ ? 0.32 : 0.12), 1));
    // The pen is centred on the path, so a half-pixel inset puts the line fully inside the widget:
    // at a width of 200 the path runs from 0.5 to 199.5 and the line covers 0 to 200. The radius
    // of 11.5 gives the outer edge a radius of 12.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
}

}  // namespace vormelo
