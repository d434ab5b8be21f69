#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/Geometry.h"
#include "notch/NotchScreen.h"
#include "notch/PanelAnimator.h"

namespace vormelo {

// What a panel needs from outside; tests give a manual animator and their own motion setting.
struct PanelEnvironment {
    std::unique_ptr<PanelAnimator> animator;  // a QtPanelAnimator when absent
    // Whether the desktop asks to reduce motion; desktopReducesMotion() when absent.
    std::function<bool()> reduceMotion;
};

// The window behind everything that appears at the top of a display. It presents its content by
// sliding it down out of the top edge of the display while fading in, and dismisses it by sliding
// it back up while fading out. A generation counter keeps overlapping steps correct: a slide-out
// that completes after a newer step leaves the panel alone.
//
// Frames are in framework coordinates (y up, NotchScreen.h); the conversion to Qt's happens only
// where the window is placed. The sliding content's origin is its bottom-left corner in the
// content view, y up: a larger y moves the content up, out of the clipped content view.
class NotchSlidingPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr double slideInDuration = 0.32;
    static constexpr double slideOutDuration = 0.22;

    explicit NotchSlidingPanel(PanelEnvironment environment = {});
    ~NotchSlidingPanel() override;

    // A panel never becomes the main window, and the key window only where a subclass says so.
    virtual bool canBecomeKey() const { return false; }
    bool canBecomeMain() const { return false; }

    // Shows the panel with `frame` on `screen`, sliding the content in.
    void present(const Rect& frame, const NotchScreen& screen);
    // Hides the panel, sliding the content out when `animated`. A sheet keeps the panel up.
    void dismiss(bool animated);
    // Every ordinary request to hide the panel slides it out.
    void orderOut() { dismiss(true); }
    // The Escape key while the panel has focus.
    void cancelOperation() { orderOut(); }

    // The content as owners build it: `hostingView` fills a clipping container that becomes the
    // content view; it becomes the sliding content, and the content counts as replaced.
    void installContent(QWidget* hostingView);
    // The parts of that, for owners that build the container themselves. The panel takes
    // ownership of `contentView`, which always fills the panel.
    void setContentView(QWidget* contentView);
    void setSlidingContent(QWidget* content) { slidingContent_ = content; }
    void setContentWasReplaced(bool replaced) { contentWasReplaced_ = replaced; }

    // --- State ---------------------------------------------------------------------------------
    bool isPresented() const { return isPresented_; }
    std::uint64_t generation() const { return generation_; }
    const Rect& sourceScreen() const { return sourceScreen_; }
    const Rect& restingFrame() const { return restingFrame_; }
    QWidget* contentView() const { return contentView_; }
    QWidget* slidingContent() const { return slidingContent_; }
    bool contentWasReplaced() const { return contentWasReplaced_; }
    double alpha() const { return alpha_; }
    Point slidingContentOrigin() const { return contentOrigin_; }
    // The panel's frame now, in framework coordinates.
    Rect frame() const;
    // A window-modal dialog of this panel is showing.
    bool hasAttachedSheet() const;
    // Shown and not minimised by the window manager (which Qt still counts as visible).
    bool isOnScreen() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void bringToFront();
    void reallyOrderOut();
    void setAlpha(double alpha);
    void setContentOrigin(Point origin);
    // Fits the content view to the panel and the sliding content to the content view.
    void layoutContent();
    // How far up the content must be to start entirely above the top edge of the display.
    double hiddenOffset() const;
    bool reducingMotion() const;

    bool isPresented_ = false;
    std::uint64_t generation_ = 0;
    Rect sourceScreen_;
    Rect restingFrame_;
    QPointer<QWidget> slidingContent_;
    bool contentWasReplaced_ = false;

    QPointer<QWidget> contentView_;
    double alpha_ = 1;
    Point contentOrigin_;
    std::unique_ptr<PanelAnimator> animator_;
    std::function<bool()> reduceMotion_;
};

}  // namespace vormelo
