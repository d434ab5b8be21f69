#pragma once

#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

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
//   One group of moves that places nothing is no proof: the plan may have been made for displays
//   that were just changing, or the one window asked may have been changing itself. So the
//   verdict needs refused moves of two different windows (or three groups of moves that placed
//   nothing), none of them while the displays changed; it is forgotten when the displays change
//   and after `placementVerdictLifetime`, and moves are then tried again.
// - hiddenStateMinimize: minimising such windows through EWMH _NET_WM_STATE add
//   _NET_WM_STATE_HIDDEN, tried once unlistedMinimize is refused. bspwm and spectrwm hide the
//   window (Iconic, unmapped) and show it again at its place on remove; i3 ignores it.
class X11WindowManagerExperience {
public:
    enum class Trial { unlistedMinimize, placement, hiddenStateMinimize };
    enum class Outcome { untried, carriedOut, refused };
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::minutes placementVerdictLifetime{5};
    static constexpr std::size_t refusedWindowsForVerdict = 2;
    static constexpr int refusedGroupsForVerdict = 3;

    // `now` gives the time (tests pass their own clock).
    explicit X11WindowManagerExperience(std::function<Clock::time_point()> now = Clock::now)
        : now_(std::move(now)) {}

    // The window manager whose _NET_SUPPORTING_WM_CHECK window is `checkWindow` is in charge; a
    // different one than before starts with nothing tried.
    void windowManagerIs(xcb_window_t checkWindow);
    Outcome outcome(Trial trial) const;
    // Records a trial's outcome for the window manager in charge.
    void learn(Trial trial, Outcome outcome);
    // The request may be made: untried or carried out before.
    bool mayAsk(Trial trial) const { return outcome(trial) != Outcome::refused; }
    // Windows that do not list minimising may still be asked to minimise, one way or the other.
    bool mayMinimizeUnlisted() const {
        return mayAsk(Trial::unlistedMinimize) || mayAsk(Trial::hiddenStateMinimize);
    }
    // Such windows are hidden (and shown) through _NET_WM_STATE_HIDDEN: the ICCCM way was refused.
    bool hidesUnlistedThroughHiddenState() const {
        return outcome(Trial::unlistedMinimize) == Outcome::refused &&
               mayAsk(Trial::hiddenStateMinimize);
    }

    // A group of moves begun while the displays were as `displays()` said placed none of
    // `windows`. True when that makes the verdict: the window manager places windows itself. A
    // group that overlapped a change of the displays tells nothing.
    bool placementRefused(const std::vector<xcb_window_t>& windows, std::uint64_t displays);
    // The displays changed: what was learnt about placing windows is tried again.
    void displaysChanged();
    // Counts the changes of the displays, so that a group of moves can tell one happened.
    std::uint64_t displays() const;

private:
    Outcome outcomeLocked(Trial trial) const;
    void learnLocked(Trial trial, Outcome outcome);

    std::function<Clock::time_point()> now_;
    mutable std::mutex mutex_;
    xcb_window_t windowManager_ = XCB_NONE;
    std::array<Outcome, 3> outcomes_{Outcome::untried, Outcome::untried, Outcome::untried};
    std::uint64_t displays_ = 0;
    // Evidence against placement since it was last carried out or forgotten: the windows whose
    // moves were refused, and in how many groups.
    struct PlacementEvidence {
        std::set<xcb_window_t> windows;
        int groups = 0;
    };
    PlacementEvidence evidence_;
    Clock::time_point placementRefusedAt_{};
};

}  // namespace vormelo::x11
