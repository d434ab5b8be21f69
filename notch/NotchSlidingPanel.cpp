#include "notch/NotchSlidingPanel.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <algorithm>
#include <cmath>
#include <utility>

#include "notch/DesktopMotion.h"
#include "notch/QtPanelAnimator.h"
#include "notch/TaskListHints.h"

namespace vormelo {

NotchSlidingPanel::NotchSlidingPanel(PanelEnvironment environment)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      animator_(std::move(environment.animator)),
      reduceMotion_(std::move(environment.reduceMotion)) {
    if (!animator_)
        animator_ = std::make_unique<QtPanelAnimator>();
    if (!reduceMotion_)
        reduceMotion_ = desktopReducesMotion;
    // Hiding is ours to animate; the window manager adds no effect of its own to a tool window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The board and the capsules are no windows to switch to from a task list.
    keepOutOfTaskLists(*this);
}

NotchSlidingPanel::~NotchSlidingPanel() {
    // Completions that are still pending must not find a half-destroyed panel.
    animator_.reset();
}

void NotchSlidingPanel::present(const Rect& frame, const NotchScreen& screen) {
    // Returning here leaves the generation and a running slide-in alone, so repeated calls do not
    // restart it.
    if (isPresented_ && restingFrame_ == frame && !contentWasReplaced_) {
        // Already where it should be, with the same content.
        bringToFront();
        return;
    }
    ++generation_;
    // A panel still visible on the same screen with the same content does not start over: it
    // carries on from its present opacity and offset, even halfway through a dismissal.
    const bool slideIn = !(isVisible() && sourceScreen_ == screen.frame) || contentWasReplaced_;
    sourceScreen_ = screen.frame;
    restingFrame_ = frame;
    isPresented_ = true;
    contentWasReplaced_ = false;

    const bool reduce = reducingMotion();
    if (slideIn)
        setAlpha(reduce ? 1 : 0);
    const QtRect placed = qtRect(frame, primaryScreenTop());
    // The geometry and layout must be settled first, as hiddenOffset() reads both the frame and
    // the container's height.
    setGeometry(placed.x, placed.y, placed.width, placed.height);
    layoutContent();
    if (contentView_ && slidingContent_ && (slideIn || reduce)) {
        animator_->halt();
        // Done before the window is shown, so that the content does not flash at its resting place
        // before sliding in.
        setContentOrigin(reduce ? Point{0, 0} : Point{0, hiddenOffset()});
    }
    bringToFront();
    if (reduce) {
        animator_->halt();
        setAlpha(1);
        return;
    }

    const double startAlpha = alpha_;
    const Point startOrigin = contentOrigin_;
    QPointer<NotchSlidingPanel> self(this);
    animator_->run({slideInDuration, TimingFunction::easeOut(),
                    [self, startAlpha, startOrigin](double f) {
                        if (!self)
                            return;
                        // Starting at 0.4, the halfway value is 0.4 + 0.6 * 0.5 = 0.7; at f = 1
                        // the opacity is 1 and the offset zero, whatever the start.
                        self->setAlpha(startAlpha + (1 - startAlpha) * f);
                        self->setContentOrigin({startOrigin.x * (1 - f), startOrigin.y * (1 - f)});
                    },
                    nullptr});
}

void NotchSlidingPanel::dismiss(bool animated) {
    // While a window-modal dialog of the panel is open, the request is dropped, animated or not,
    // since hiding the panel would take the dialog's parent away.
    if (hasAttachedSheet())
        return;
    if (animated && !reducingMotion()) {
        // A dismissal already under way is left to finish rather than restarted.
        if (!isVisible() || !isPresented_)
            return;
        isPresented_ = false;
        // The completion compares this number with the current one before it hides the window.
        const std::uint64_t g = ++generation_;
        const double offset = hiddenOffset();
        const double startAlpha = alpha_;
        const Point startOrigin = contentOrigin_;
        QPointer<NotchSlidingPanel> self(this);
        animator_->run({slideOutDuration, TimingFunction::easeIn(),
                        [self, startAlpha, startOrigin, offset](double f) {
                            if (!self)
                                return;
                            self->setAlpha(startAlpha * (1 - f));
                            // Vertically the content goes from where it is now to the hidden
                            // offset: from 10 to 45, halfway is 27.5.
                            self->setContentOrigin({startOrigin.x * (1 - f),
                                                    startOrigin.y + (offset - startOrigin.y) * f});
                        },
                        [self, g] {
                            // A newer presentation or dismissal has taken over.
                            if (!self || self->generation_ != g || self->isPresented_)
                                return;
                            self->reallyOrderOut();
                        }});
        return;
    }
    // The immediate path also raises the generation, so the completion of an earlier animated
    // dismissal finds itself out of date.
    ++generation_;
    isPresented_ = false;
    reallyOrderOut();
}

void NotchSlidingPanel::reallyOrderOut() {
    // Halt first, so that the old animation does not overwrite the values reset below. The reset
    // follows the hiding, so the panel is not seen jumping back to full opacity.
    animator_->halt();
    QWidget::hide();
    // The next presentation starts from a known state.
    setAlpha(1);
    setContentOrigin({0, 0});
}

void NotchSlidingPanel::bringToFront() {
    // The window manager may have minimised the panel (with a dialog of it, say). Qt still
    // counts a minimised window as shown, so show() alone would leave it hidden.
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    QWidget::show();
    raise();
    if (canBecomeKey())
        activateWindow();
}

// Gives the content a fresh container that does the clipping. The content must be the container's
// child before layoutContent() runs, because that resizes only sliding content whose parent is the
// current container. The replaced flag lasts until the next present().
void NotchSlidingPanel::installContent(QWidget* hostingView) {
    auto* container = new QWidget;
    // Child widgets are clipped to their parent: content above the container's top is invisible.
    hostingView->setParent(container);
    setContentView(container);
    setSlidingContent(hostingView);
    setContentWasReplaced(true);
    layoutContent();
}

void NotchSlidingPanel::setContentView(QWidget* contentView) {
    if (contentView_ == contentView)
        return;
    // Deleting the old container also deletes its child widgets, so pointers to earlier content
    // held elsewhere become invalid.
    delete contentView_;
    contentView_ = contentView;
    if (contentView_) {
        contentView_->setParent(this);
        contentView_->show();
    }
    layoutContent();
}

Rect NotchSlidingPanel::frame() const {
    const QRect g = geometry();
    return frameworkRect(g.x(), g.y(), g.width(), g.height(), primaryScreenTop());
}

bool NotchSlidingPanel::isOnScreen() const {
    return isVisible() && !(windowState() & Qt::WindowMinimized);
}

// A dialog counts when it is a direct child that is a window of its own, visible and window-modal;
// ordinary child widgets are not windows.
bool NotchSlidingPanel::hasAttachedSheet() const {
    const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return std::any_of(children.begin(), children.end(), [](const QWidget* child) {
        return child->isWindow() && child->isVisible() &&
               child->windowModality() == Qt::WindowModal;
    });
}

void NotchSlidingPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cancelOperation();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NotchSlidingPanel::closeEvent(QCloseEvent* event) {
    // Closing only hides the panel, through the same slide as every other request.
    event->ignore();
    orderOut();
}

void NotchSlidingPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
}

void NotchSlidingPanel::setAlpha(double alpha) {
    alpha_ = alpha;
    setWindowOpacity(alpha);
}

void NotchSlidingPanel::setContentOrigin(Point origin) {
    // Remembered even without content, so that layoutContent() can apply it once there is some.
    contentOrigin_ = origin;
    if (!contentView_ || !slidingContent_)
        return;
    // Qt places a child by its top-left corner with y down.
    const double top = contentView_->height() - (origin.y + slidingContent_->height());
    // With container and content both 44 high, an origin of y = 45 gives a top of 44 - (45 + 44) =
    // -45, which is just out of sight above the container.
    slidingContent_->move(static_cast<int>(std::lround(origin.x)),
                          static_cast<int>(std::lround(top)));
}

void NotchSlidingPanel::layoutContent() {
    if (!contentView_)
        return;
    contentView_->setGeometry(0, 0, width(), height());
    if (slidingContent_ && slidingContent_->parentWidget() == contentView_) {
        slidingContent_->resize(contentView_->size());
        // The top edge depends on both heights, so the offset has to be applied again after a
        // resize, also in the middle of a slide.
        setContentOrigin(contentOrigin_);
    }
}

// Far enough to clear both the container and the screen's top edge, plus 1 for rounding. A panel
// 44 high whose bottom lies 54 below the screen's top gives max(44, 54) + 1 = 55.
double NotchSlidingPanel::hiddenOffset() const {
    const double contentHeight = contentView_ ? contentView_->height() : 0;
    return std::max(contentHeight, sourceScreen_.maxY() - frame().minY()) + 1;
}

// Asked again for each presentation and animated dismissal rather than stored at construction.
bool NotchSlidingPanel::reducingMotion() const {
    return reduceMotion_ && reduceMotion_();
}

}  // namespace vormelo
