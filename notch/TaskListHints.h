#pragma once

class QWidget;

namespace vormelo {

// Keeps `window`, a top-level widget of ours, out of the desktop's task lists and pagers: its
// X11 window carries _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER from before every
// time it is mapped (Qt keeps states it finds there when it adds its own). The panels are no
// windows the user switches to; some window managers add the hints to tool windows themselves,
// others (openbox) leave them to us. Nothing happens off X11; a failure is logged.
void keepOutOfTaskLists(QWidget& window);

}  // namespace vormelo
