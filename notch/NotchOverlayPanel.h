#pragma once

#include "notch/NotchSlidingPanel.h"

namespace vormelo {

// The panel of the notch capsules (the launcher and the project-switch capsule). It never takes
// the keyboard focus (ICCCM 4.1.7: WM_HINTS input false), so showing or clicking a capsule leaves
// the active window active. The window manager does not manage it (override-redirect): it
// shows above a full-screen window and is never a window of the user's.
class NotchOverlayPanel : public NotchSlidingPanel {
    Q_OBJECT

public:
    explicit NotchOverlayPanel(PanelEnvironment environment = {})
        : NotchSlidingPanel(std::move(environment)) {
        setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        setWindowFlag(Qt::BypassWindowManagerHint);
    }
};

}  // namespace vormelo
