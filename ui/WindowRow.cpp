/*
 * Draws one window as a row with an icon, a title and a subtitle in a clickable button, plus a
 * menu button that assigns the window to projects. The constructor creates the child widgets with
 * empty labels and ends in showWindow, which fills them from window_; setWindow swaps in a newer
 * value and goes through the same method. Clicks and menu actions only call the WindowManager with
 * ids copied beforehand. They leave window_ alone, so the row looks the same until setWindow
 * brings the changed value.
 */
#include "ui/WindowRow.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "manager/WindowManager.h"
#include "ui/AppIcon.h"
#include "ui/ElidedLabel.h"
#include "ui/MenuButton.h"
#include "ui/MenuStyle.h"
#include "ui/PlainButton.h"
#include "ui/RetireWidget.h"
#include "ui/SymbolIcon.h"
#include "ui/UiColours.h"
#include "ui/WindowText.h"

namespace vormelo {

namespace {

constexpr int iconSize = 19;

ElidedLabel* makeText(const QString& text, int pixels, const QColor& colour, QWidget* parent) {
    auto* label = new ElidedLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixels);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

}  // namespace

// `window` is moved into window_ before the body runs, so everything below has to read window_ and
// not the parameter.
WindowRow::WindowRow(WindowManager& manager, ManagedWindow window, QWidget* parent)
    : QWidget(parent), manager_(manager), window_(std::move(window)) {
    setObjectName(QStringLiteral("windowRow"));

    auto* row = new QHBoxLayout(this);
    // The window button brings its own room for the focus ring: together 7 and 6 around the label.
    row->setContentsMargins(7 - PlainButton::focusRingRoom, 6 - PlainButton::focusRingRoom / 2, 7,
                            6 - PlainButton::focusRingRoom / 2);
    row->setSpacing(6);

    windowButton_ = new PlainButton(this);
    windowButton_->setObjectName(QStringLiteral("windowButton"));
    // A button's usual policy holds it at its whole label's width: a long title would push the
    // "⋯" button out of the row. It may shrink to its icon; the title elides.
    windowButton_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* label = new QHBoxLayout(windowButton_);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(7);
    icon_ = new AppIcon(window_.bundleID, iconSize, windowButton_);
    label->addWidget(icon_);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    title_ = makeText({}, 11, ui::primaryText(), windowButton_);
    title_->setObjectName(QStringLiteral("windowTitle"));
    subtitle_ = makeText({}, 9, ui::secondaryText(), windowButton_);
    subtitle_->setObjectName(QStringLiteral("windowSubtitle"));
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    // The stretch of 1 gives the texts all the width that the icon leaves.
    label->addLayout(texts, 1);
    // The row is kept for its window only: the id never changes.
    const Identifier id = window_.id;
    // The handler holds the id by value, so handing setWindow a different window would leave a
    // click focusing the first one.
    connect(windowButton_, &QAbstractButton::clicked, this,
            [&manager, id] { manager.focusWindow(id); });
    row->addWidget(windowButton_, 1);

    // The lambda puts off building the menu until it is asked for, so it lists the projects of
    // that moment.
    assignButton_ = makeMenuButton([this] { return assignMenu(); }, this);
    assignButton_->setObjectName(QStringLiteral("assignButton"));
    row->addWidget(assignButton_, 0, Qt::AlignVCenter);
    // Has to come last: showWindow dereferences the buttons, the icon and both labels, which are
    // null until created above.
    showWindow();
}

// The menu is dropped before the comparison because its project list can be out of date even when
// the window itself is unchanged. Clearing the pointer is what makes assignMenu build a new one.
void WindowRow::setWindow(ManagedWindow window) {
    if (assignMenu_ != nullptr) {
        ui::retireWidget(assignMenu_);
        assignMenu_ = nullptr;
    }
    if (window == window_)
        return;
    window_ = std::move(window);
    showWindow();
}

void WindowRow::showWindow() {
    const QString title = displayTitle(window_);
    const QString subtitle = windowSubtitle(window_);
    windowButton_->setToolTip(plainToolTip(QStringLiteral("Show ") + title));
    windowButton_->setAccessibleName(title);
    windowButton_->setAccessibleDescription(subtitle);
    // A change of title alone leaves the icon as it is.
    if (icon_->bundleID() != window_.bundleID)
        icon_->setBundleID(window_.bundleID);
    title_->setText(title);
    subtitle_->setText(subtitle);
    assignButton_->setAccessibleName(QStringLiteral("Assign ") + title +
                                     QStringLiteral(" to a project"));
}

QMenu* WindowRow::assignMenu() {
    if (assignMenu_ == nullptr)
        assignMenu_ = buildAssignMenu();
    return assignMenu_;
}

// The menu is a snapshot of the manager's projects and of window_. With no projects the submenu is
// empty, but it and the unassign action are still there.
QMenu* WindowRow::buildAssignMenu() {
    WindowManager& manager = manager_;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("assignMenu"));
    const Identifier id = window_.id;
    const auto& projects = manager.state().projects;
    // The window's own project is checked in the menu's check column; every project shows its
    // symbol.
    for (const auto& project : projects) {
        // A window without a project equals no project's id, so nothing is checked and "Unassign
        // window" below is disabled.
        const bool assigned = window_.projectID == project.id;
        auto* item = menu->addAction(symbolIcon(project.symbol, ui::primaryText()),
                                     menuItemText(displayableText(project.name)));
        item->setProperty("symbol", QString::fromStdString(project.symbol));
        if (assigned)
            ui::markCurrent(item);
        // Copied because `project` refers into the manager's state, which may have changed by the
        // time the action is triggered.
        const Identifier projectID = project.id;
        connect(item, &QAction::triggered, &manager,
                [&manager, id, projectID] { manager.assignWindow(id, projectID); });
    }

    // The application's name is only the label; the actions pass the bundle ID. The submenu is a
    // child of `menu` and is destroyed with it.
    auto* moveAll =
        menu->addMenu(menuItemText(QStringLiteral("Move all ") + displayableText(window_.appName) +
                                   QStringLiteral(" windows")));
    moveAll->setObjectName(QStringLiteral("moveAllMenu"));
    for (const auto& project : projects) {
        auto* item = moveAll->addAction(symbolIcon(project.symbol, ui::primaryText()),
                                        menuItemText(displayableText(project.name)));
        const Identifier projectID = project.id;
        // The bundle ID is copied into the handler, so it does not depend on window_, which
        // setWindow can replace.
        connect(item, &QAction::triggered, &manager,
                [&manager, bundleID = window_.bundleID, projectID] {
                    manager.assignApp(bundleID, projectID);
                });
    }

    menu->addSeparator();
    auto* unassign = menu->addAction(QStringLiteral("Unassign window"));
    unassign->setObjectName(QStringLiteral("unassignWindow"));
    unassign->setEnabled(window_.projectID.has_value());
    connect(unassign, &QAction::triggered, &manager,
            [&manager, id] { manager.assignWindow(id, std::nullopt); });
    ui::dressMenu(menu);
    return menu;
}

// Paints only the faint background, white at 4.5 % opacity with corners of radius 6; the child
// widgets draw themselves on top.
void WindowRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::white(0.045));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

}  // namespace vormelo
