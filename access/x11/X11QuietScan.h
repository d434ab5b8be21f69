#pragma once

// The last scan's answer, kept for the next one. On an idle desktop every scan finds what the one
// before found: when nothing a scan reads can have changed (the same client list, window manager
// facts and known snapshots, and no news of any window since its read), the answer is a copy of
// the kept one, without reading or assembling a window again. What can change without an event
// on a window (a process's launch date, an application's name and identifier from its desktop
// entry) is still worked out every time, per application, and a difference makes a full scan.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "access/WindowSnapshot.h"
#include "access/x11/X11ScanAssembly.h"
#include "access/x11/X11WindowReads.h"

namespace vormelo::x11 {

class X11QuietScan {
public:
    // What a scan asked and found. `applications` as assembled, each with its launch date and
    // identity; `facts` the read of every window they own.
    struct Basis {
        std::vector<std::uint32_t> clientList;
        WindowManagerFacts manager;
        std::vector<WindowSnapshot> known;
        std::vector<ScanApplication> applications;
        std::map<WindowElement, WindowFacts> facts;
        ScanResult result;
    };
    // Works out again what an application's launch date and identity are from its windows' facts.
    using Describe = std::function<void(ScanApplication&, const std::vector<const WindowFacts*>&)>;

    void keep(Basis basis);
    void forget();

    // The kept result, when the scan starting now is over the same client list, facts and known
    // snapshots, no listed window has changed since its read (`windowsUnchanged`, as the scan
    // cache answered), and `describe` gives every application as kept.
    std::optional<ScanResult> answer(const std::vector<std::uint32_t>& clientList,
                                     const WindowManagerFacts& manager,
                                     const std::vector<WindowSnapshot>& known,
                                     bool windowsUnchanged, const Describe& describe) const;

private:
    std::optional<Basis> basis_;
    // The facts of each kept application's windows, in `basis_->facts` (whose nodes stay put).
    std::vector<std::vector<const WindowFacts*>> owned_;
};

}  // namespace vormelo::x11
