#pragma once

#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "access/WindowEvents.h"
#include "access/x11/X11WindowEventsSupport.h"

namespace vormelo {

// WindowEvents from an X11 desktop, read on a connection of its own that a QSocketNotifier
// watches on the main thread:
// - window created / destroyed: a window joins / leaves the root's EWMH `_NET_CLIENT_LIST`
//   (a minimised window stays in the list, so minimising is never mistaken for closing);
// - de-minimised: the window's ICCCM `WM_STATE` goes from Iconic to Normal;
// - application launched: a process (`_NET_WM_PID`, else the X-Resource client PID) owns a listed
//   window for the first time; terminated: its last window left the list and the process has
//   ended (checked again every `exitPollInterval` while it is still running);
// - active space / window: `_NET_CURRENT_DESKTOP` / `_NET_ACTIVE_WINDOW` of the root changed;
// - display configuration: RandR screen, CRTC or output change.
// Windows of `ownPID` are never reported. The windows present at start are taken silently.
class X11WindowEvents : public WindowEvents {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds exitPollInterval{250};
    // How long the events of a burst are gathered before they are read.
    static constexpr std::chrono::milliseconds gatherTime{3};

    // Connects to `displayName` (DISPLAY when null) and starts watching; nothing when the display
    // cannot be reached or refuses the event selection.
    static std::unique_ptr<X11WindowEvents> start(const char* displayName, std::int32_t ownPID);
    ~X11WindowEvents() override;

private:
    struct Atoms {
        xcb_atom_t clientList = 0;
        xcb_atom_t activeWindow = 0;
        xcb_atom_t currentDesktop = 0;
        xcb_atom_t wmPID = 0;
        xcb_atom_t wmState = 0;
    };
    struct Client {
        std::int32_t pid = 0;
        bool own = false;
        std::optional<std::uint32_t> wmState;
    };

    X11WindowEvents(x11::XcbConnection connection, std::int32_t ownPID);
    bool setUp();
    void readEvents();
    void handle(const xcb_generic_event_t* event);
    // Whether a change of this root property is reported (rootPropertyChanged acts on it).
    bool reportsRootChange(xcb_atom_t atom) const;
    void rootPropertyChanged(xcb_atom_t atom);
    void clientListChanged(bool announce);
    void addClients(const std::vector<xcb_window_t>& windows, bool announce);
    void removeClient(xcb_window_t window);
    // Asks for the WM_STATE of the windows in `changedStates_`, all at once (a switch changes
    // many together); the replies are taken as they come, without waiting for them.
    void requestChangedStates();
    // Takes the replies that have come, in order, and notes the de-minimised windows; false
    // while one is still on its way.
    bool collectStates();
    void checkEndedProcesses();
    void deliver();

    x11::XcbConnection connection_;
    Atoms atoms_;
    std::int32_t ownPID_;
    std::optional<std::uint8_t> randrEventBase_;
    bool hasResourceExtension_ = false;
    std::map<xcb_window_t, Client> clients_;
    std::set<std::int32_t> announcedPIDs_;
    std::set<std::int32_t> windowlessPIDs_;  // last window gone, process still running
    // Signals are emitted after the state is updated, so that a slot sees a consistent source.
    std::vector<std::function<void()>> pending_;
    bool displaysChanged_ = false;
    bool lost_ = false;  // the connection broke: connectionLost was emitted, nothing more is read
    // Windows whose WM_STATE changed in the events read so far, in the order of the events.
    std::vector<xcb_window_t> changedStates_;
    struct StateRead {
        xcb_window_t window;
        xcb_get_property_cookie_t cookie;
    };
    // WM_STATE requests sent, in order; and the root property whose change waits for their
    // replies.
    std::deque<StateRead> stateReads_;
    std::optional<xcb_atom_t> heldRootChange_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer gather_;
    QTimer exitPoll_;
};

// The process has ended (it no longer exists, or it is a zombie waiting to be reaped).
bool processHasEnded(std::int32_t pid);

}  // namespace vormelo
