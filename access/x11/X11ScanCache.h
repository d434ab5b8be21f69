#pragma once

// What the periodic scan keeps between runs so that it reads again only what has changed: a
// connection of its own selecting property and structure events on every listed client and
// structure events on every window between a client and the root (its frame: each X client has
// its own event mask on a window, so this neither disturbs the application, the window manager
// nor the watches of writes), the windows those events name, and the last complete read of the
// others. Used by one scan at a time (the client holds a lock across a scan).

#include <xcb/xcb.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "access/x11/X11Connection.h"
#include "access/x11/X11WindowReads.h"

namespace vormelo::x11 {

class X11ScanCache {
public:
    // How often the scan reads every window in full all the same: the fallback for changes that
    // raise no event (an override-redirect flag turned on, say). With more windows than
    // `fullReadWindows` the time between full reads grows in proportion, so that the fallback
    // costs no more a minute than it does for that many (a full read costs the scan thread about
    // 35 µs of CPU per window).
    static constexpr std::chrono::seconds fullReadInterval{30};
    static constexpr std::size_t fullReadWindows = 200;
    // How long the round trip that makes the events up to now arrive may take.
    static constexpr std::chrono::milliseconds syncDeadline{180};

    // Opens its connection to `display` at the first scan; without one every scan reads in full.
    explicit X11ScanCache(std::string display);
    ~X11ScanCache();
    X11ScanCache(const X11ScanCache&) = delete;
    X11ScanCache& operator=(const X11ScanCache&) = delete;

    // Every read in full, from now on (`false`) or again incremental (`true`).
    void setIncremental(bool incremental);
    // The time between the full reads; nothing: never (tests that check the incremental reads
    // alone).
    void setFullReadInterval(std::optional<std::chrono::milliseconds> interval);

    // The start of a scan over `listed`, the distinct windows of the client list, read under
    // `manager`: selects events on the windows new to the list (and stops on those that left
    // it), makes every event up to now arrive and notes the windows they name. One answer per
    // window of `listed`: its last complete read when nothing can have changed since, else
    // null (the window is to be checked and read in full). The reads stay the cache's: valid
    // until the next `store` or `begin`.
    std::vector<const WindowFacts*> begin(const std::vector<xcb_window_t>& listed,
                                          const WindowManagerFacts& manager);
    // After `begin`: the frame of `window` (whose last read `begin` gave) cannot have moved or
    // changed size since, as neither it nor any window above it has had a structure event.
    bool frameCurrent(xcb_window_t window) const;
    // The read of a listed window in full (or of its frame): kept when complete, forgotten
    // otherwise.
    void store(const WindowFacts& facts);

private:
    struct Entry {
        bool selected = false;     // events are selected on it: they tell when it changed
        bool changed = true;       // an event since its last complete read
        bool frameChanged = true;  // a structure event on it or above it since its frame's read
        bool chainKnown = false;   // events are selected on every window between it and the root
        std::vector<xcb_window_t> ancestors;  // its parent, the parent's parent, ... (not the root)
        std::optional<WindowFacts> facts;
    };
    using Entries = std::map<xcb_window_t, Entry>;

    bool connect();
    // The time between two full reads of `windows` windows, `interval` apart for at most
    // `fullReadWindows` (fullReadInterval above).
    static std::chrono::milliseconds fullReadSpacing(std::chrono::milliseconds interval,
                                                     std::size_t windows);
    // Selects events on `added` and waits until the server has handled the selections and sent
    // every earlier event; false when it did not answer in time.
    bool selectAndSync(const std::vector<xcb_window_t>& added);
    void noteEvents();
    // Selects events on the windows above each client whose chain is not known yet, parent by
    // parent up to the root: every link is read after its lower window is watched, so no
    // reparenting between the read and now goes unseen.
    void watchAncestors();
    // The client's frame needs reading again; with its chain of ancestors forgotten (walked
    // again at the next scan) when one of them was reparented or destroyed.
    void forgetChain(xcb_window_t client, Entry& entry);
    Entries::iterator forget(Entries::iterator entry);
    bool relevant(xcb_atom_t property) const;

    std::string display_;
    std::shared_ptr<X11Connection> connection_;
    bool connectTried_ = false;
    bool incremental_ = true;
    std::optional<std::chrono::milliseconds> fullReadInterval_ = fullReadInterval;
    std::optional<std::chrono::steady_clock::time_point> lastFullRead_;
    std::optional<WindowManagerFacts> manager_;
    std::set<xcb_atom_t> properties_;
    Entries entries_;
    std::map<xcb_window_t, std::set<xcb_window_t>> clientsUnder_;  // ancestor -> listed clients
};

}  // namespace vormelo::x11
