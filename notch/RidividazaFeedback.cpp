/*
 * Puts up two capsules: a launcher, when the pointer enters a display's launcher area, and a
 * notice that names a project or says "Unassigned". updateLauncher compares each pointer position
 * with the area entered last, while showProjectFeedback picks the display under the pointer. Both
 * make their panel on first use and keep it in a member for later calls. The two give way to each
 * other: a notice hides the launcher, and a visible notice keeps the launcher from opening.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <limits>

#include "manager/WindowManager.h"
#include "notch/RidividazaController.h"
#include "notch/RidividazaGeometry.h"
#include "ui/BoardStyle.h"
#include "ui/WindowText.h"

namespace vormelo {

using namespace ridividaza;

namespace {

// A symbol and a text side by side, centred in the capsule.
QWidget* symbolAndText(const std::string& symbol, const QString& text, int pixels,
                       QFont::Weight weight, int padding, QWidget* parent = nullptr) {
    auto* row = new QWidget(parent);
    // Leaves mouse events to the widget beneath: in LauncherButton this row covers the button, and
    // hover and clicks belong to the button.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(padding, 0, padding, 0);
    layout->setSpacing(8);
    // Equal stretches on both sides share the spare width, which keeps the pair in the middle.
    layout->addStretch(1);
    layout->addWidget(ui::symbolLabel(symbol, pixels + 2, Qt::white, row));
    auto* label = ui::textLabel(text, ui::systemFont(pixels, weight), Qt::white, row);
    label->setObjectName(QStringLiteral("capsuleText"));
    layout->addWidget(label, 0);
    layout->addStretch(1);
    return row;
}

// The launcher's content: one flat button filling the capsule.
class LauncherButton : public QPushButton {
public:
    LauncherButton() {
        setObjectName(QStringLiteral("launcherButton"));
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(QStringLiteral("Show Vormelo projects"));
        // The button has no text of its own, since the word sits in a child label, so assistive
        // technologies need this name.
        setAccessibleName(QStringLiteral("Show Vormelo projects"));
        setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        // A push button keeps its text's height by default; the launcher's button is the whole
        // capsule, so that a click anywhere on what is drawn opens the board.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(symbolAndText("rectangle.split.2x2", QStringLiteral("Vormelo"), 14,
                                        QFont::DemiBold, 0, this));
    }
};

}  // namespace

// Compositing is asked about at the moment of the call; without a callback it counts as off.
FeedbackEnvironment RidividazaController::feedbackEnvironment() const {
    return {env_.timers, env_.panelEnvironment, env_.compositing && env_.compositing(), env_.log};
}

// The panel object stays, ready for the next entry. Before the first launcher there is nothing to
// hide.
void RidividazaController::hideLauncher() {
    if (launcher_)
        launcher_->hide(false);
}

// Gives the milliseconds a very fast pointer would need to reach the nearest launcher area: 600
// pixels away gives 200. The fraction is cut off, so less than 3 pixels gives 0, as does a drag or
// a visible panel.
int RidividazaController::motionInterval(Point location) const {
    if (draggedWindow_ || draggingSeam_ || panelVisible())
        return 0;
    double nearest = std::numeric_limits<double>::infinity();
    for (const auto& screen : env_.screens())
        nearest = std::min(nearest, distance(location, launcherArea(screen.screen)));
    constexpr double fastestPointer = 3;  // pixels per millisecond: a fast flick
    // Without any screen the distance is still infinite, which has no int value.
    return std::isfinite(nearest) ? int(nearest / fastestPointer) : 0;
}

void RidividazaController::updateLauncher(Point point) {
    const auto screens = env_.screens();
    const auto entered = std::find_if(screens.begin(), screens.end(), [&](const auto& screen) {
        return mouseInRect(point, launcherArea(screen.screen));
    });
    if (entered == screens.end()) {
        launcherEntry_.screenID.reset();
        return;
    }
    const bool justEntered = launcherEntry_.screenID != entered->id;
    // Recorded before the checks below, so an entry during a drag or under a visible panel is used
    // up: the launcher then waits until the pointer leaves and returns, or enters another
    // display's area.
    launcherEntry_.screenID = entered->id;
    if (!justEntered)
        return;
    if (draggedWindow_ || draggingSeam_ || panelVisible() ||
        (projectFeedback_ && projectFeedback_->panel().isVisible())) {
        return;
    }
    if (!launcher_)
        launcher_ = std::make_unique<NotchFeedbackPanel>(feedbackEnvironment());
    auto* button = new LauncherButton;
    // A weak reference: a click that arrives after self_ has gone does nothing.
    std::weak_ptr<RidividazaController*> weak = self_;
    connect(button, &QPushButton::clicked, this, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        (*self)->hideLauncher();
        if ((*self)->env_.manager.onShowBoard)
            (*self)->env_.manager.onShowBoard();
    });
    launcher_->show(entered->screen, 174, 2.0, true, button);
}

void RidividazaController::showProjectFeedback(const std::optional<Project>& project) {
    const auto screens = env_.screens();
    const Point mouse = env_.mouseLocation ? env_.mouseLocation() : Point{};
    auto chosen = std::find_if(screens.begin(), screens.end(), [&](const auto& screen) {
        return mouseInRect(mouse, screen.screen.frame);
    });
    if (chosen == screens.end())
        chosen = screens.begin();  // the main screen: the primary one comes first
    if (chosen == screens.end())
        return;
    // Comes after the display is settled, so with no display at all the launcher is left as it is.
    hideLauncher();
    if (!projectFeedback_)
        projectFeedback_ = std::make_unique<NotchFeedbackPanel>(feedbackEnvironment());
    QWidget* content =
        project
            ? symbolAndText(project->symbol, displayableText(project->name), 15, QFont::Medium, 18)
            : symbolAndText("tray", QStringLiteral("Unassigned"), 15, QFont::Medium, 18);
    projectFeedback_->show(chosen->screen, 280, 1.0, false, content);
}

}  // namespace vormelo
