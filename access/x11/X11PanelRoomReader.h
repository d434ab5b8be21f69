#pragma once

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "access/x11/X11Struts.h"
#include "access/x11/X11WindowEventsSupport.h"

namespace vormelo::x11 {

// Reads the room the panels keep (their struts, the window manager's work areas) on a connection
// of its own, and keeps it: a read takes the events that have arrived since the last one and
// asks the server again only for what they name (nothing, most of the time). The panels are the
// windows that are docks or have a strut when they appear; they alone are watched, so that the busy
// property traffic of ordinary windows never reaches this connection.
class PanelRoomReader {
public:
    // `display` empty: $DISPLAY. Nothing when the display cannot be reached.
    static std::unique_ptr<PanelRoomReader> open(const std::string& display = {});

    // The room as it is now; nothing when the server does not answer in time.
    std::optional<PanelRoom> read();

private:
    struct Panel {
        std::optional<Strut> strut;
        bool shown = false;
    };

    PanelRoomReader(XcbConnection connection, std::vector<xcb_atom_t> atoms)
        : connection_(std::move(connection)), atoms_(std::move(atoms)) {}

    void takeEvents();
    bool changed() const;
    bool concernsPanelOrRoot(const xcb_generic_event_t* event) const;
    bool rediscover();
    bool readRoot();
    bool readPanels(const std::set<xcb_window_t>& windows);
    bool readShownAndRoot();
    std::optional<xcb_atom_t> monitorWorkAreasAtom(std::uint32_t desktop);

    XcbConnection connection_;
    // see AtomIndex in the .cpp
    std::vector<xcb_atom_t> atoms_;
    std::map<std::uint32_t, xcb_atom_t> monitorAtoms_;

    // Every window seen as a root child or in the client list, and the panels among them.
    std::set<xcb_window_t> known_;
    std::map<xcb_window_t, Panel> panels_;
    PanelRoom room_;
    std::uint32_t desktop_ = 0;

    // What events said has to be read again.
    bool listChanged_ = true;
    bool rootChanged_ = true;
    bool shownChanged_ = true;
    std::set<xcb_window_t> panelsChanged_;
};

}  // namespace vormelo::x11
