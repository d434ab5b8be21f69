/*
 * Builds the board's widgets once, then keeps them in step with the WindowManager by rebuilding
 * only the parts marked in pendingParts_. A manager signal goes to requestRebuild, which collects
 * parts and schedules one flush; flushRebuild waits until the board is visible, no mouse button is
 * down and no popup is open; rebuildPending then does the work. The editor and removal sheets hand
 * their result to the manager, whose signals bring the change back here. Both sheets are watched
 * through eventFilter and disposed of once they hide.
 */
#include "ui/ProjectBoard.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <unordered_map>
#include <utility>

#include "manager/WindowManager.h"
#include "ui/BoardStatusArea.h"
#include "ui/BoardStyle.h"
#include "ui/BoardToolbar.h"
#include "ui/ColumnRegion.h"
#include "ui/DisplayText.h"
#include "ui/OverlayScrollBars.h"
#include "ui/PermissionCard.h"
#include "ui/ProjectColumn.h"
#include "ui/ProjectEditor.h"
#include "ui/RemovalSheet.h"
#include "ui/RetireWidget.h"
#include "ui/UiColours.h"
#include "ui/UnassignedStrip.h"
#include "ui/WindowRow.h"
#include "ui/WindowRowPool.h"
#include "ui/WindowText.h"

namespace vormelo {

namespace {

constexpr int padding = 12;
constexpr int spacing = 10;
constexpr qreal cornerRadius = 15;

}  // namespace

ProjectBoard::ProjectBoard(WindowManager& manager, QWidget* parent, Clock clock)
    : QWidget(parent), manager_(manager), clock_(std::move(clock)) {
    // Used when a request comes too soon after the last rebuild. The flag is cleared before the
    // flush, so a request made during the rebuild can schedule the next one.
    rebuildTimer_.setSingleShot(true);
    connect(&rebuildTimer_, &QTimer::timeout, this, [this] {
        flushScheduled_ = false;
        flushRebuild();
    });
    setObjectName(QStringLiteral("projectBoard"));
    // paintEvent fills only a rounded shape, so the corners outside it must let through what lies
    // behind the board.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFont(ui::systemFont(12));
    ui::applyDarkPalette(this);
    ui::useDarkToolTips();

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(spacing);
    stack->addWidget(buildHeader());

    content_ = new QScrollArea(this);
    content_->setObjectName(QStringLiteral("boardContent"));
    content_->setFrameShape(QFrame::NoFrame);
    content_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    content_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::useOverlayScrollBars(*content_);
    content_->setWidgetResizable(true);
    content_->viewport()->setAutoFillBackground(false);
    contentStack_ = new QWidget;
    auto* contentLayout = new QVBoxLayout(contentStack_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(spacing);
    columns_ = new ui::ColumnRegion(contentStack_);
    contentLayout->addWidget(columns_, 1);
    strip_ = new ui::UnassignedStrip(
        [this] {
            // Whether the strip is expanded is the board's own state. No manager signal reports
            // it, so the rebuild is requested here.
            showUnassigned_ = !showUnassigned_;
            requestRebuild(unassignedPart);
        },
        [this] { manager_.switchProject(std::nullopt, false); }, contentStack_);
    contentLayout->addWidget(strip_);
    content_->setWidget(contentStack_);
    // setWidget() turns the background on; the board's own shape shows through.
    contentStack_->setAutoFillBackground(false);
    stack->addWidget(content_, 1);

    auto* divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("boardDivider"));
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, ui::white(0.12));
    divider->setPalette(dividerPalette);
    stack->addWidget(divider);

    toolbar_ = new ui::BoardToolbar(manager_, this);
    stack->addWidget(toolbar_);
    status_ = new ui::BoardStatusArea(manager_, this);
    stack->addWidget(status_);

    // Each change rebuilds the parts that show it.
    const std::pair<void (WindowManager::*)(), unsigned> dependencies[] = {
        {&WindowManager::stateChanged, columnsPart | unassignedPart | toolbarPart},
        {&WindowManager::windowsChanged, columnsPart | unassignedPart | statusPart},
        {&WindowManager::isTrustedChanged, cardPart | toolbarPart | statusPart},
        {&WindowManager::pausedChanged, toolbarPart | statusPart},
        {&WindowManager::messageChanged, statusPart},
    };
    for (const auto& [signal, parts] : dependencies) {
        // The lambda keeps its own copy of the parts, since the table ends with the constructor.
        connect(&manager_, signal, this, [this, parts = parts] { requestRebuild(parts); });
    }
    // The first build is made directly: a flush would do nothing while the board is still hidden,
    // and the board would have no content until it is shown.
    pendingParts_ = allParts;
    rebuildPending();
}

ProjectBoard::~ProjectBoard() {
    // The sheets belong to the hosting window, which may outlive the board.
    discardSheet(editorSheet_);
    discardSheet(removalAlert_);
}

// Deletes a sheet at once, for the destructor and for replacing an open one; null is accepted. The
// filter goes first, so that a Hide sent during deletion does not come back through eventFilter
// into sheetClosed. The comparisons must precede the delete, while the pointers still name the
// sheet.
void ProjectBoard::discardSheet(QWidget* sheet) {
    if (!sheet)
        return;
    sheet->removeEventFilter(this);
    if (sheet == editorSheet_)
        editor_.reset();
    if (sheet == removalAlert_)
        removingProject_.reset();
    delete sheet;
}

QWidget* ProjectBoard::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("boardHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(ui::symbolLabel("rectangle.split.2x2", 15, ui::primaryText(), header), 0,
                   Qt::AlignVCenter);
    row->addWidget(
        ui::textLabel(QStringLiteral("Vormelo"), ui::headlineFont(), ui::primaryText(), header), 0,
        Qt::AlignVCenter);
    row->addSpacing(2);
    row->addWidget(ui::textLabel(QStringLiteral("Projects"), ui::subheadlineFont(),
                                 ui::secondaryText(), header),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    // Always enabled: the manager refuses a thirteenth project or a bad name with its message.
    newProject_ =
        ui::borderlessButton(QStringLiteral("New project"), "plus", ui::systemFont(12), header);
    newProject_->setObjectName(QStringLiteral("newProject"));
    connect(newProject_, &QToolButton::clicked, this,
            [this] { openEditor(ProjectDraft::newProject()); });
    row->addWidget(newProject_, 0, Qt::AlignVCenter);
    return header;
}

namespace {
// The wait between two looks at the mouse buttons in flushRebuild, which polls for the release.
constexpr std::chrono::milliseconds pressRetryInterval{30};
}  // namespace

// Adds to the pending parts and makes sure one flush is on its way; while it is, further calls
// only add their bits. This turns a burst of signals into one rebuild. If the minimum interval
// were 100 ms and the last rebuild 30 ms ago, the timer would run for the remaining 70 ms.
void ProjectBoard::requestRebuild(unsigned parts) {
    pendingParts_ |= parts;
    if (flushScheduled_)
        return;
    flushScheduled_ = true;
    // With no rebuild so far, the interval counts as over.
    const auto sinceLast = lastRebuild_ ? clock_() - *lastRebuild_ : minimumRebuildInterval;
    if (sinceLast < minimumRebuildInterval) {
        rebuildTimer_.start(
            std::chrono::ceil<std::chrono::milliseconds>(minimumRebuildInterval - sinceLast));
        return;
    }
    // Queued even when there is nothing to wait for: signals sent in the same turn of the event
    // loop share the rebuild, and it does not run inside the manager's own signal call.
    QMetaObject::invokeMethod(
        this,
        [this] {
            flushScheduled_ = false;
            flushRebuild();
        },
        Qt::QueuedConnection);
}

// Catches up on what was left pending while the board was hidden, without the waits of
// flushRebuild, so the board does not first appear with old content.
void ProjectBoard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (pendingParts_ != 0)
        rebuildPending();
}

void ProjectBoard::flushRebuild() {
    // Nothing to show it on: the parts stay pending until the board is shown (showEvent), so a
    // switch made with the board away does not pay for rebuilding it.
    if (!isVisible())
        return;
    // A rebuild between a press and its release would take the pressed button away and lose the
    // click: wait until the button is up.
    if (QApplication::mouseButtons() != Qt::NoButton) {
        // flushScheduled_ is already false here, so new requests can start another flush beside
        // this retry. That is harmless: the first to get through takes all pending parts and the
        // next finds none.
        QTimer::singleShot(pressRetryInterval, this, &ProjectBoard::flushRebuild);
        return;
    }
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) {
        rebuildPending();
        return;
    }
    // This popup is already watched; its Hide will resume the flush.
    if (awaitedPopup_ == popup)
        return;
    // Closing a submenu leads to a new flush, which finds the parent menu still active and waits
    // for that one in turn.
    awaitedPopup_ = popup;
    popup->installEventFilter(this);
    // A popup deleted while open is never hidden.
    connect(popup, &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, this, &ProjectBoard::flushRebuild); });
}

void ProjectBoard::rebuildPending() {
    // Taken and cleared before the work starts, so that a part requested during the rebuild stays
    // pending for the next one.
    const unsigned parts = std::exchange(pendingParts_, 0);
    lastRebuild_ = clock_();
    if (parts & cardPart)
        rebuildPermissionCard();
    {
        // A window keeps its row across the parts rebuilt together, wherever it moved.
        WindowRowPool rows(manager_);
        // All parts offer their rows before any part takes one. A window that moved from a column
        // to the strip would otherwise find its row not yet in the pool.
        if (parts & columnsPart) {
            for (QWidget* widget : columns_->columns()) {
                if (auto* column = qobject_cast<ProjectColumn*>(widget)) {
                    for (WindowRow* row : column->rows())
                        rows.offer(row);
                }
            }
        }
        if (parts & unassignedPart) {
            for (QWidget* row : strip_->rows())
                rows.offer(qobject_cast<WindowRow*>(row));
        }
        if (parts & columnsPart)
            rebuildColumns(rows);
        if (parts & unassignedPart)
            rebuildUnassigned(rows);
    }
    if (parts & toolbarPart)
        toolbar_->refresh();
    if (parts & statusPart)
        status_->refresh();
}

// Drops the old card and makes a new one only while the manager is not trusted, so this also
// serves to remove the card once access is granted.
void ProjectBoard::rebuildPermissionCard() {
    ui::retireWidget(permissionCard_);
    permissionCard_ = nullptr;
    if (manager_.isTrusted())
        return;
    permissionCard_ = new PermissionCard(manager_, contentStack_);
    permissionCard_->setObjectName(QStringLiteral("permissionCard"));
    // The cast relies on the constructor having given contentStack_ a QVBoxLayout. Index 0 puts
    // the card above the columns.
    auto* layout = static_cast<QVBoxLayout*>(contentStack_->layout());
    layout->insertWidget(0, permissionCard_);
    permissionCard_->show();
}

// Matches the columns on show to the manager's projects by id, reusing those that match and
// creating the rest, in the order of the projects.
void ProjectBoard::rebuildColumns(WindowRowPool& rows) {
    std::unordered_map<Identifier, ProjectColumn*> shown;
    for (QWidget* widget : columns_->columns()) {
        if (auto* column = qobject_cast<ProjectColumn*>(widget))
            shown.emplace(column->project().id, column);
    }
    std::vector<QWidget*> columns;
    const auto& projects = manager_.state().projects;
    columns.reserve(projects.size());
    QPointer<ProjectBoard> self(this);
    QWidget* added = nullptr;
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const Project& project = projects[i];
        // With A and B shown before and A, B and C now, C is new and gets scrolled to. On the
        // first build nothing was shown, so no project counts as new and the board does not
        // scroll.
        const bool isNew = !shownProjects_.empty() && !shownProjects_.contains(project.id);
        // Both actions hold a copy of the project, because the manager's list may have changed by
        // the time they run, and a guarded pointer, in case the board is gone.
        auto rename = [self, project] {
            if (self)
                self->openEditor(ProjectDraft::rename(project));
        };
        auto remove = [self, project] {
            if (self)
                self->confirmRemoval(project);
        };
        const int index = static_cast<int>(i);
        // A project keeps its column; the columns of projects gone are retired by setColumns.
        if (const auto found = shown.find(project.id); found != shown.end()) {
            found->second->refresh(project, index, std::move(rename), std::move(remove), rows);
            columns.push_back(found->second);
            // Once used, a column is no longer on offer, so it cannot be placed twice.
            shown.erase(found);
        } else {
            columns.push_back(new ProjectColumn(manager_, project, index, std::move(rename),
                                                std::move(remove), rows));
        }
        if (isNew)
            added = columns.back();
    }
    shownProjects_.clear();
    for (const Project& project : projects)
        shownProjects_.insert(project.id);
    // This must come before the scrolling below: a new column is not in the region until now.
    columns_->setColumns(std::move(columns));
    // A project just added may lie beyond the right edge: bring it into view.
    if (added)
        columns_->scrollToColumn(added);
}

// Counts every window without a project, but takes rows from the pool only while the strip is
// expanded. A collapsed strip thus still has the right count.
void ProjectBoard::rebuildUnassigned(WindowRowPool& rows) {
    ui::UnassignedStrip::Content content;
    content.expanded = showUnassigned_;
    content.unassignedSelected = !manager_.state().activeProjectID.has_value();
    for (const ManagedWindow& window : manager_.windows()) {
        if (window.projectID)
            continue;
        ++content.windowCount;
        if (showUnassigned_)
            content.rows.push_back(rows.take(window));
    }
    strip_->setContent(std::move(content));
}

// Replaces an editor that is still open. The save action carries its own copy of the draft, so it
// does not depend on editor_, which is reset when the sheet closes. open() returns at once; the
// result arrives through the save action and the end through the sheet's Hide event.
void ProjectBoard::openEditor(ProjectDraft draft) {
    discardSheet(editorSheet_);
    editor_ = draft;
    QPointer<ProjectBoard> self(this);
    auto save = [self, draft](const std::string& name, const std::string& symbol) {
        if (!self)
            return;
        // A rename keeps the project's symbol; the editor offers no icon choice for it.
        if (draft.projectID)
            self->manager_.renameProject(*draft.projectID, name);
        else
            self->manager_.addProject(name, symbol);
    };
    auto* sheet = new ProjectEditor(draft, std::move(save), window());
    sheet->setObjectName(QStringLiteral("projectEditor"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->installEventFilter(this);
    editorSheet_ = sheet;
    sheet->open();
}

// Without a name the text reads "Windows in this project will become unassigned."
QString ProjectBoard::removalMessage(const std::optional<std::string>& projectName) {
    const QString name = projectName ? ui::embeddable(displayableText(*projectName))
                                     : QStringLiteral("this project");
    return QStringLiteral("Windows in ") + name +
           QStringLiteral(" will become unassigned. Select Unassigned to show them.");
}

void ProjectBoard::confirmRemoval(Project project) {
    discardSheet(removalAlert_);
    removingProject_ = project;
    auto* alert = new ui::RemovalSheet(removalMessage(project.name), window());
    QPushButton* remove = alert->removeButton();
    QPointer<ProjectBoard> self(this);
    // Only the id is kept for the click, so the deletion still finds the project if it was renamed
    // while the alert was open.
    const Identifier id = project.id;
    connect(remove, &QPushButton::clicked, this, [self, id] {
        if (self)
            self->manager_.deleteProject(id);
    });
    alert->installEventFilter(this);
    removalAlert_ = alert;
    alert->open();
}

// Forgets a sheet that has closed by itself, so that a later discardSheet does not touch it. It
// runs inside the sheet's own Hide event, hence deleteLater: deleting at once would destroy an
// object that is still handling an event.
void ProjectBoard::sheetClosed(QObject* sheet) {
    if (sheet == editorSheet_) {
        editor_.reset();
        editorSheet_ = nullptr;
    } else if (sheet == removalAlert_) {
        removingProject_.reset();
        removalAlert_ = nullptr;
    } else {
        return;
    }
    sheet->removeEventFilter(this);
    sheet->deleteLater();
}

// Watches the awaited popup and the two sheets for Hide. It only observes: the event goes on to
// the base class, and watched is still valid there because sheetClosed defers the deletion.
bool ProjectBoard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == awaitedPopup_ && event->type() == QEvent::Hide) {
        watched->removeEventFilter(this);
        awaitedPopup_ = nullptr;
        // After the menu's own handling of the click that closed it.
        QTimer::singleShot(0, this, &ProjectBoard::flushRebuild);
    } else if (event->type() == QEvent::Hide &&
               (watched == editorSheet_ || watched == removalAlert_)) {
        sheetClosed(watched);
    }
    return QWidget::eventFilter(watched, event);
}

void ProjectBoard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The dark translucent material, then black at 72 %.
    ui::paintMaterial(painter, QRectF(rect()), cornerRadius, 0.72, 0.16);
}

}  // namespace vormelo
