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
#include "ui/SymbolIcon.h"
#include "ui/UiColours.h"
#include "ui/WindowPreview.h"
#include "ui/WindowRow.h"
#include "ui/WindowText.h"

namespace vormelo {

namespace {

constexpr int shortcutProjects = 3;
constexpr int headerIconSize = 14;
constexpr int checkmarkSize = 10;
constexpr int previewHeight = 96;

QFont pixelFont(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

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
    if (index >= 0 && index < shortcutProjects)
        help += QStringLiteral(" (Control + Alt + %1)").arg(index + 1);
    return help;
}

ProjectColumn::ProjectColumn(WindowManager& manager, Project project, int index,
                             std::function<void()> rename, std::function<void()> remove,
                             QWidget* parent)
    : QWidget(parent),
      project_(std::move(project)),
      index_(index),
      rename_(std::move(rename)),
      remove_(std::move(remove)) {
    setObjectName(QStringLiteral("projectColumn"));
    for (const auto& window : manager.windows()) {
        if (window.projectID == project_.id)
            windows_.push_back(window);
    }
    isActive_ = manager.state().activeProjectID == project_.id;
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(9, 9, 9, 9);
    column->setSpacing(9);
    column->addWidget(buildHeader(manager));
    auto* preview = new WindowPreview(windows_, this);
    preview->setFixedHeight(previewHeight);
    column->addWidget(preview);
    if (windows_.empty()) {
        column->addWidget(buildEmptyNote());
        column->addStretch(1);
    } else {
        column->addWidget(buildRows(manager), 1);
    }
}

QWidget* ProjectColumn::buildHeader(WindowManager& manager) {
    const QString name = displayableText(project_.name);
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    // The project button brings its own room for the focus ring.
    row->setContentsMargins(0, 0, 3, 0);
    row->setSpacing(5);

    projectButton_ = new PlainButton(header);
    projectButton_->setObjectName(QStringLiteral("projectButton"));
    projectButton_->setToolTip(plainToolTip(projectSwitchHelp(name, index_)));
    projectButton_->setAccessibleName(name);
    projectButton_->setSelected(isActive_);
    auto* label = new QHBoxLayout(projectButton_);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(8);
    auto* icon =
        symbolLabel(project_.symbol, headerIconSize, ui::projectColour(index_), projectButton_);
    icon->setObjectName(QStringLiteral("projectSymbol"));
    label->addWidget(icon);
    auto* title = new ElidedLabel(name, projectButton_);
    title->setObjectName(QStringLiteral("projectName"));
    title->setFont(pixelFont(title->font(), 13, QFont::Medium));
    setTextColour(title, ui::primaryText());
    label->addWidget(title, 1);
    label->addSpacing(2);
    if (isActive_) {
        auto* check = symbolLabel("checkmark.circle.fill", checkmarkSize, ui::secondaryText(),
                                  projectButton_);
        check->setObjectName(QStringLiteral("activeCheckmark"));
        label->addWidget(check);
    }
    const Identifier id = project_.id;
    connect(projectButton_, &QAbstractButton::clicked, this,
            [&manager, id] { manager.switchProject(id, false); });
    row->addWidget(projectButton_, 1);

    manageMenu_ = new QMenu(this);
    manageMenu_->setObjectName(QStringLiteral("manageMenu"));
    auto* renameItem = manageMenu_->addAction(QStringLiteral("Rename…"));
    renameItem->setObjectName(QStringLiteral("renameProject"));
    connect(renameItem, &QAction::triggered, this, [this] {
        if (rename_)
            rename_();
    });
    auto* removeItem = manageMenu_->addAction(QStringLiteral("Remove project…"));
    removeItem->setObjectName(QStringLiteral("removeProject"));
    removeItem->setEnabled(manager.state().projects.size() >= 2);
    ui::markDestructive(removeItem);
    ui::dressMenu(manageMenu_);
    connect(removeItem, &QAction::triggered, this, [this] {
        if (remove_)
            remove_();
    });
    manageButton_ = makeMenuButton(manageMenu_, header);
    manageButton_->setObjectName(QStringLiteral("manageButton"));
    manageButton_->setAccessibleName(QStringLiteral("Manage ") + name);
    row->addWidget(manageButton_, 0, Qt::AlignVCenter);
    return header;
}

QWidget* ProjectColumn::buildEmptyNote() {
    auto* note = new QWidget(this);
    note->setObjectName(QStringLiteral("emptyNote"));
    note->setMinimumHeight(64);
    auto* stack = new QVBoxLayout(note);
    stack->setContentsMargins(8, 0, 8, 0);
    stack->setSpacing(7);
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

QWidget* ProjectColumn::buildRows(WindowManager& manager) {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("windowList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui::useOverlayScrollBars(*scroll);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(list);
    // Room on the right for the scroll bar, which floats over the list: it never covers a row's
    // menu button.
    rows->setContentsMargins(0, 0, ui::overlayScrollBarExtent(), 0);
    rows->setSpacing(6);
    for (const auto& window : windows_)
        rows->addWidget(new WindowRow(manager, window, list));
    rows->addStretch(1);
    scroll->setWidget(list);
    return scroll;
}

void ProjectColumn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(ui::white(isActive_ ? 0.055 : 0.025));
    // A 1-pixel outline inside the edge.
    painter.setPen(QPen(ui::white(isActive_ ? 0.32 : 0.12), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
}

}  // namespace vormelo
