#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "access/MainThreadScheduler.h"
#include "notch/NotchOverlayPanel.h"

namespace vormelo {

// What a capsule needs from outside. The references must outlive the capsule.
struct FeedbackEnvironment {
    MainThreadScheduler& timers;                         // the time-out
    std::function<PanelEnvironment()> panelEnvironment;  // Qt's animator when absent
    bool compositing = false;  // translucent with a compositing manager, else a rounded mask
    std::function<void(const std::string&)> log;  // diagnostic lines; none when absent
};

// One capsule hanging from the top of a display, centred on its notch: the launcher or the
// project-switch capsule. It slides in, stays for its duration and slides out; every show
// restarts the time-out, and a time-out that fires after a newer show or hide does nothing.
class NotchFeedbackPanel {
public:
    static constexpr double height = 44;

    explicit NotchFeedbackPanel(FeedbackEnvironment environment);
    ~NotchFeedbackPanel();

    // Shows `content` (the capsule takes ownership) in a capsule at most `width` wide on
    // `screen` for `duration` seconds. An interactive capsule takes clicks (the launcher); any
    // other lets them through to the windows below.
    void show(const NotchScreen& screen, double width, double duration, bool interactive,
              QWidget* content);
    void hide(bool animated);

    NotchOverlayPanel& panel() { return *panel_; }
    const NotchOverlayPanel& panel() const { return *panel_; }
    std::uint64_t generation() const { return generation_; }
    bool hasPendingTimeout() const { return timeout_.has_value(); }

private:
    void cancelTimeout();

    FeedbackEnvironment env_;
    std::unique_ptr<NotchOverlayPanel> panel_;
    std::optional<MainThreadScheduler::TaskID> timeout_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<NotchFeedbackPanel*> self_ = std::make_shared<NotchFeedbackPanel*>(this);
};

}  // namespace vormelo
