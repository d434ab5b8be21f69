#pragma once

#include <xcb/xcb.h>

#include <array>
#include <mutex>

namespace vormelo::x11 {

// What the window manager in charge has shown about requests that window managers differ on. The
// first such request is a trial that waits longer; its outcome holds until another window manager
// takes over. Safe to use from several threads.
//
// - unlistedMinimize: minimising a window whose _NET_WM_ALLOWED_ACTIONS leave minimising out, or
//   that publishes no allowed actions. matchbox and evilwm iconify such windows all the same;
//   spectrwm, i3 and bspwm ignore the request, and KWin refuses it for windows that take no
//   keyboard input.
// - placement: moving and sizing windows. Tiling window managers (i3, bspwm, herbstluftwm) keep
//   every window where their own layout puts it. As a tiler's first tile can sit where a move
//   was asked to put a window, a later group of moves that places nothing can still show it.
class X11WindowManagerExperience {
public:
    enum class Trial { unlistedMinimize, placement };
    enum class Outcome { untried, carriedOut, refused };

    // The window manager whose _NET_SUPPORTING_WM_CHECK window is `checkWindow` is in charge; a
    // different one than before starts with nothing tried.
    void windowManagerIs(xcb_window_t checkWindow);
    Outcome outcome(Trial trial) const;
    // Records a trial's outcome for the window manager in charge.
    void learn(Trial trial, Outcome outcome);
    // The request may be made: untried or carried out before.
    bool mayAsk(Trial trial) const { return outcome(trial) != Outcome::refused; }

private:
    mutable std::mutex mutex_;
    xcb_window_t windowManager_ = XCB_NONE;
    std::array<Outcome, 2> outcomes_{Outcome::untried, Outcome::untried};
};

}  // namespace vormelo::x11
