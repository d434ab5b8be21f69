/*
 * Wraps given content in a capsule, hands it to the overlay panel and times its removal. show()
 * cancels the old time-out, replaces the content, presents the panel and schedules a new time-out;
 * hide() cancels that and starts the dismissal. A generation counter, raised by both, ties each
 * time-out to the show that scheduled it.
 */
#include "notch/NotchFeedbackPanel.h"

#include <QPainter>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "notch/FirstMouseHostingView.h"
#include "notch/PanelShape.h"
#include "notch/RidividazaGeometry.h"
#include "ui/BoardStyle.h"

namespace vormelo {

namespace {

// The capsule's look: the dark material clipped to a capsule with a 1 px white outline inside
// it, the content in white on top.
class CapsuleBackground : public QWidget {
public:
    // The layout makes the content a child and stretches it over the whole capsule. Only the three
    // text colours change in the copied palette; the content keeps its other colours.
    explicit CapsuleBackground(QWidget* content) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        QPalette palette = content->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::ButtonText, Qt::white);
        palette.setColor(QPalette::Text, Qt::white);
        content->setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        ui::paintMaterial(painter, QRectF(rect()), height() / 2.0, 0.55, 0.16);
    }
};

}  // namespace

NotchFeedbackPanel::NotchFeedbackPanel(FeedbackEnvironment environment)
    : env_(std::move(environment)),
      panel_(std::make_unique<NotchOverlayPanel>(env_.panelEnvironment ? env_.panelEnvironment()
                                                                       : PanelEnvironment{})) {
    // Half the height as corner radius, 22 for 44, gives fully round ends.
    dressPanel(*panel_, env_.compositing, int(height / 2));
}

NotchFeedbackPanel::~NotchFeedbackPanel() {
    cancelTimeout();
}

void NotchFeedbackPanel::show(const NotchScreen& screen, double width, double duration,
                              bool interactive, QWidget* content) {
    cancelTimeout();
    const std::uint64_t g = ++generation_;

    auto* host = new FirstMouseHostingView(new CapsuleBackground(content));
    // Must come before present(): it marks the content as replaced, which makes the panel slide in
    // again even when its frame has not changed.
    panel_->installContent(host);

    panel_->setWindowTitle(interactive ? QStringLiteral("Vormelo launcher")
                                       : QStringLiteral("Project switched"));
    // Changing a window flag re-creates a shown window; only change it when it differs.
    if (panel_->testAttribute(Qt::WA_TransparentForMouseEvents) == interactive) {
        panel_->setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
        panel_->setWindowFlag(Qt::WindowTransparentForInput, !interactive);
    }

    panel_->present(ridividaza::capsuleFrame(screen, width), screen);

    if (env_.log) {
        char line[200];
        std::snprintf(
            line, sizeof line, "Vormelo UI feedback shown title=%s duration=%.1f visible=%d",
            panel_->windowTitle().toUtf8().constData(), duration, panel_->isVisible() ? 1 : 0);
        env_.log(line);
    }

    // The callback holds only a weak pointer to self_, which expires with the capsule, so a late
    // callback finds nothing to touch.
    std::weak_ptr<NotchFeedbackPanel*> weak = self_;
    const auto delay = std::chrono::milliseconds(std::lround(duration * 1000));
    timeout_ = env_.timers.schedule(delay, [weak, g] {
        auto self = weak.lock();
        if (!self)
            return;
        (*self)->timeout_.reset();
        // If show() made generation 1 and a later hide() made it 2, the first time-out still holds
        // 1 and hides nothing.
        if ((*self)->generation_ == g)
            (*self)->hide(true);
    });
}

void NotchFeedbackPanel::hide(bool animated) {
    cancelTimeout();
    ++generation_;
    panel_->dismiss(animated);
}

void NotchFeedbackPanel::cancelTimeout() {
    if (timeout_) {
        env_.timers.cancel(*timeout_);
        timeout_.reset();
    }
}

}  // namespace vormelo
