// Time from a project-switch request to the last window change it causes, on a private Xvfb +
// openbox with N real windows (half in each of two projects), for three ways of switching:
//   vormelo  Control + Alt + 1/2 pressed through XTest, the real program doing the switch
//   bare     the same minimise, restore and move requests sent by this program, all at once
//   script   a shell script of wmctrl and xdotool calls doing the same switch
// The end of a switch is observed from X events: every window of the project left is Iconic,
// every window of the new project is Normal and sits on one of the planned frames (1 px
// tolerance). Bare and vormelo rounds take turns in `--blocks` blocks (vormelo is started for each
// of its blocks), so that the machine's load changing during the run weighs on both alike; the
// script rounds run once (with up to 200 windows: beyond, a round of it takes many seconds). Then
// the idle CPU of vormelo over a period with the largest window count, and the time vormelo takes
// to quit (restoring the windows of the project it hid).
// The board, shown at launch, is dismissed first with a click elsewhere, as when the shortcut is
// pressed while working in another program; with the board shown it is rebuilt on every switch.
// `--board both` (the default) measures every count both ways. Vormelo runs with a main-thread
// stall probe (VORMELO_STALL_LOG): the longest stall during its rounds is reported, and its
// resident memory after them. For both kinds of rounds it prints the CPU time spent per round
// (the pause after it included) by Xvfb, openbox and each of vormelo's threads: on a machine
// with few cores that work is what a switch waits behind.
// `--window-manager openbox-still` turns openbox's minimise and restore animation off, so that
// the growth of a switch with the number of windows shows apart from openbox's own drawing.
// Usage: SwitchBenchmark VORMELO_BINARY [--rounds N] [--blocks B] [--idle-seconds S]
//                                       [--counts 10,50] [--board hidden|shown|both]
//                                       [--window-manager openbox|openbox-still]
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/LayoutPlanner.h"
#include "core/StateStore.h"
#include "testing/DesktopSession.h"
#include "testing/TestClient.h"

namespace vormelo::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint32_t normalState = 1;
constexpr std::uint32_t iconicState = 3;

struct Extents {
    int left = 0, right = 0, top = 0, bottom = 0;
};

struct Options {
    std::string vormelo;
    int rounds = 10;
    int idleSeconds = 60;
    int blocks = 4;
    std::vector<int> counts{10, 50};
    std::vector<bool> boardModes{false, true};  // board shown during the switches
    desktop::WindowManagerKind windowManager = desktop::WindowManagerKind::openbox;
};

// The script of wmctrl and xdotool calls runs with this many windows at most.
constexpr int largestScriptCount = 200;

// Watches the client windows through this program's own connection.
class Observer {
public:
    Observer(const desktop::DesktopSession& session, std::vector<xcb_window_t> windows)
        : session_(session), windows_(std::move(windows)) {
        connection_ = xcb_connect(session.display().c_str(), nullptr);
        wmState_ = session.atom("WM_STATE");
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        for (auto w : windows_)
            xcb_change_window_attributes(connection_, w, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        for (auto w : windows_) {
            state_[w] = readState(w);
            if (auto frame = session_.outerFrame(w))
                frames_[w] = *frame;
        }
    }
    ~Observer() { xcb_disconnect(connection_); }
    xcb_connection_t* connection() const { return connection_; }

    // Waits until `done` holds; returns when it first held, or nothing after the deadline.
    template <typename Done>
    std::optional<Clock::time_point> waitUntil(Done done, std::chrono::milliseconds deadline) {
        const auto end = Clock::now() + deadline;
        if (done(*this))
            return Clock::now();
        while (Clock::now() < end) {
            xcb_generic_event_t* event = xcb_poll_for_event(connection_);
            if (event == nullptr) {
                std::this_thread::sleep_for(100us);
                continue;
            }
            const auto at = Clock::now();
            handle(event);
            free(event);
            if (done(*this))
                return at;
        }
        return std::nullopt;
    }

    std::uint32_t state(xcb_window_t w) const { return state_.at(w); }
    const desktop::OuterFrame& frame(xcb_window_t w) const { return frames_.at(w); }
    Extents extents(xcb_window_t w) const {
        auto values = session_.property32(w, "_NET_FRAME_EXTENTS");
        if (!values || values->size() < 4)
            return {};
        return {int((*values)[0]), int((*values)[1]), int((*values)[2]), int((*values)[3])};
    }

private:
    std::uint32_t readState(xcb_window_t w) {
        auto values = session_.property32(w, "WM_STATE");
        return values && !values->empty() ? values->front() : 0;
    }
    void handle(xcb_generic_event_t* event) {
        const auto type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (e->atom == wmState_ && state_.count(e->window))
                state_[e->window] = readState(e->window);
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            // ICCCM 4.1.5: the window manager's synthetic ConfigureNotify gives root coordinates;
            // the server's own one (after a resize) is relative to the frame, so the frame is
            // read then.
            if (frames_.count(e->window) && (event->response_type & 0x80) != 0) {
                const auto x = extents(e->window);
                frames_[e->window] = {e->x - x.left, e->y - x.top, e->width + x.left + x.right,
                                      e->height + x.top + x.bottom};
            } else if (frames_.count(e->window)) {
                if (auto frame = session_.outerFrame(e->window))
                    frames_[e->window] = *frame;
            }
        }
    }

    const desktop::DesktopSession& session_;
    std::vector<xcb_window_t> windows_;
    xcb_connection_t* connection_ = nullptr;
    xcb_atom_t wmState_ = 0;
    std::map<xcb_window_t, std::uint32_t> state_;
    std::map<xcb_window_t, desktop::OuterFrame> frames_;
};

bool near(const desktop::OuterFrame& f, const Rect& r) {
    return std::abs(f.x - r.x) <= 1 && std::abs(f.y - r.y) <= 1 &&
           std::abs(f.width - r.width) <= 1 && std::abs(f.height - r.height) <= 1;
}

// The switch is complete: `hidden` are Iconic, `shown` are Normal and cover the planned frames.
bool complete(const Observer& o, const std::vector<xcb_window_t>& hidden,
              const std::vector<xcb_window_t>& shown, const std::vector<Rect>& planned) {
    for (auto w : hidden) {
        if (o.state(w) != iconicState)
            return false;
    }
    std::vector<bool> used(planned.size(), false);
    for (auto w : shown) {
        if (o.state(w) != normalState)
            return false;
        bool placed = false;
        for (std::size_t i = 0; i < planned.size() && !placed; ++i) {
            if (!used[i] && near(o.frame(w), planned[i]))
                used[i] = placed = true;
        }
        if (!placed)
            return false;
    }
    return true;
}

bool allIn(const Observer& o, const std::vector<xcb_window_t>& windows, std::uint32_t state) {
    return std::all_of(windows.begin(), windows.end(), [&](auto w) { return o.state(w) == state; });
}

Rect workArea(const desktop::DesktopSession& session) {
    auto area = session.property32(session.root(), "_NET_WORKAREA");
    if (!area || area->size() < 4)
        return {0, 0, 1920, 1080};
    return {double((*area)[0]), double((*area)[1]), double((*area)[2]), double((*area)[3])};
}

// ICCCM 4.1.4 iconify, map to restore, EWMH _NET_MOVERESIZE_WINDOW with NorthWest gravity: the
// requests a switch needs. With `moves` false only the minimise and restore requests are sent,
// with `moves` true only the moves; each group is sent whole before anything is awaited.
void sendBareSwitch(const desktop::DesktopSession& session, xcb_connection_t* c,
                    const std::vector<xcb_window_t>& hidden, const std::vector<xcb_window_t>& shown,
                    const std::vector<Rect>& planned, const Observer& observer, bool moves) {
    const auto changeState = session.atom("WM_CHANGE_STATE");
    const auto moveResize = session.atom("_NET_MOVERESIZE_WINDOW");
    auto send = [&](xcb_window_t window, xcb_atom_t type, std::array<std::uint32_t, 5> data) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        std::copy(data.begin(), data.end(), event.data.data32);
        xcb_send_event(c, 0, session.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    };
    if (!moves) {
        for (auto w : hidden)
            send(w, changeState, {iconicState, 0, 0, 0, 0});
        for (auto w : shown)
            xcb_map_window(c, w);
        xcb_flush(c);
        return;
    }
    for (std::size_t i = 0; i < shown.size() && i < planned.size(); ++i) {
        const auto x = observer.extents(shown[i]);
        const auto& r = planned[i];
        const std::uint32_t flags = 1 | (0xF << 8) | (2 << 12);  // NorthWest, x/y/w/h, pager
        send(shown[i], moveResize,
             {flags, std::uint32_t(std::lround(r.x)), std::uint32_t(std::lround(r.y)),
              std::uint32_t(std::lround(r.width) - x.left - x.right),
              std::uint32_t(std::lround(r.height) - x.top - x.bottom)});
    }
    xcb_flush(c);
}

std::string scriptFor(const std::vector<xcb_window_t>& hidden,
                      const std::vector<xcb_window_t>& shown, const std::vector<Rect>& planned,
                      const Observer& observer) {
    std::ostringstream script;
    for (auto w : hidden)
        script << "xdotool windowminimize " << w << "\n";
    for (auto w : shown)
        script << "xdotool windowmap " << w << "\n";
    for (std::size_t i = 0; i < shown.size() && i < planned.size(); ++i) {
        const auto x = observer.extents(shown[i]);
        const auto& r = planned[i];
        script << "wmctrl -i -r " << shown[i] << " -e 1," << std::lround(r.x) << ","
               << std::lround(r.y) << "," << (std::lround(r.width) - x.left - x.right) << ","
               << (std::lround(r.height) - x.top - x.bottom) << "\n";
    }
    return script.str();
}

// A user switches away from the project they work in: a window of it has the focus, so the
// window manager also moves the focus while it hides them. Every way of switching starts so.
void focusWindow(const desktop::DesktopSession& session, xcb_connection_t* c, xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = session.atom("_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2;  // a pager
    xcb_send_event(c, 0, session.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    const auto end = Clock::now() + 2s;
    while (session.activeWindow() != window && Clock::now() < end)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);  // let the window manager finish with the focus change
}

xcb_keycode_t keycodeFor(xcb_connection_t* c, std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto* mapping = xcb_get_keyboard_mapping_reply(
        c,
        xcb_get_keyboard_mapping(
            c, setup->min_keycode,
            static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1)),
        nullptr);
    if (mapping == nullptr)
        return 0;
    const auto* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    const int per = mapping->keysyms_per_keycode;
    const int length = xcb_get_keyboard_mapping_keysyms_length(mapping);
    xcb_keycode_t found = 0;
    for (int i = 0; i < length && found == 0; ++i) {
        if (syms[i] == keysym)
            found = static_cast<xcb_keycode_t>(setup->min_keycode + i / per);
    }
    free(mapping);
    return found;
}

// The key codes of Control, Alt and the digits, looked up once before the rounds: the lookup is a
// round trip with a large reply, no part of pressing a key.
struct ShortcutKeys {
    xcb_keycode_t control = 0;
    xcb_keycode_t alt = 0;
    std::array<xcb_keycode_t, 10> digits{};
};

ShortcutKeys lookUpShortcutKeys(xcb_connection_t* c) {
    ShortcutKeys keys;
    keys.control = keycodeFor(c, 0xffe3);  // Control_L
    keys.alt = keycodeFor(c, 0xffe9);      // Alt_L
    for (std::uint32_t d = 0; d < keys.digits.size(); ++d)
        keys.digits[d] = keycodeFor(c, '0' + d);
    return keys;
}

// Control + Alt + digit through XTest.
void pressShortcut(xcb_connection_t* c, const ShortcutKeys& keys, int digit) {
    const auto control = keys.control, alt = keys.alt;
    const auto key = keys.digits.at(static_cast<std::size_t>(digit));
    const xcb_window_t none = XCB_NONE;
    for (auto code : {control, alt, key})
        xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, none, 0, 0, 0);
    for (auto code : {key, alt, control})
        xcb_test_fake_input(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, none, 0, 0, 0);
    xcb_flush(c);
}

double median(std::vector<double> values) {
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The CPU time, in seconds, of a process or thread from its /proc stat file; its name too.
struct CpuReading {
    std::string name;
    double seconds = 0;
};
std::optional<CpuReading> readCpu(const std::string& statPath) {
    std::ifstream stat(statPath);
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15)
            ticks += std::stod(field);  // utime, stime
    }
    return CpuReading{text.substr(open + 1, close - open - 1),
                      ticks / double(sysconf(_SC_CLK_TCK))};
}

double cpuSeconds(pid_t pid) {
    const auto reading = readCpu("/proc/" + std::to_string(pid) + "/stat");
    return reading ? reading->seconds : NAN;
}

// The CPU seconds of each thread of a process, summed by thread name (Qt names its threads),
// from the scheduler's nanosecond count: the tick count of the stat file is too coarse for a round.
std::map<std::string, double> cpuByThread(pid_t pid) {
    std::map<std::string, double> byName;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        const auto reading = readCpu((task.path() / "stat").string());
        std::ifstream schedstat(task.path() / "schedstat");
        double nanoseconds = 0;
        if (reading && schedstat >> nanoseconds)
            byName[reading->name] += nanoseconds / 1e9;
    }
    return byName;
}

double threadsCpuSeconds(pid_t pid) {
    double total = 0;
    for (const auto& [name, seconds] : cpuByThread(pid))
        total += seconds;
    return total;
}

// Where the CPU time of a kind of round went: the X server, the window manager and (in
// vormelo's rounds) vormelo's threads by name, summed over the rounds.
struct CpuSpent {
    double server = 0, windowManager = 0;
    std::map<std::string, double> vormelo;
    int rounds = 0;
};

// Takes the CPU readings at the start of a round and adds what was spent at its end.
class CpuMeter {
public:
    CpuMeter(const desktop::DesktopSession& session, pid_t vormelo, CpuSpent* spent)
        : session_(session), vormelo_(vormelo), spent_(spent) {
        if (spent_ == nullptr)
            return;
        server_ = threadsCpuSeconds(session.xServerPid());
        windowManager_ = threadsCpuSeconds(session.windowManagerPid());
        if (vormelo_ > 0)
            threads_ = cpuByThread(vormelo_);
    }
    void finish() {
        if (spent_ == nullptr)
            return;
        spent_->server += threadsCpuSeconds(session_.xServerPid()) - server_;
        spent_->windowManager += threadsCpuSeconds(session_.windowManagerPid()) - windowManager_;
        if (vormelo_ > 0) {
            // A thread started during the round counts from zero.
            for (const auto& [name, seconds] : cpuByThread(vormelo_))
                spent_->vormelo[name] += seconds - threads_[name];
        }
        ++spent_->rounds;
        spent_ = nullptr;
    }

private:
    const desktop::DesktopSession& session_;
    pid_t vormelo_;
    CpuSpent* spent_;
    double server_ = 0, windowManager_ = 0;
    std::map<std::string, double> threads_;
};

// "Xvfb 1.20, openbox 0.80, vormelo 0.90 (vormelo 0.50, o.accessibility 0.40)": ms per round,
// vormelo's threads by the names the kernel keeps (15 characters; the main thread's is the
// program's).
std::string describe(const CpuSpent& spent) {
    if (spent.rounds == 0)
        return "-";
    const double perRound = 1000.0 / spent.rounds;
    char text[256];
    std::snprintf(text, sizeof text, "Xvfb %.2f, openbox %.2f", spent.server * perRound,
                  spent.windowManager * perRound);
    std::string line = text;
    if (spent.vormelo.empty())
        return line;
    double total = 0;
    for (const auto& [name, seconds] : spent.vormelo)
        total += seconds;
    std::snprintf(text, sizeof text, ", vormelo %.2f (", total * perRound);
    line += text;
    bool first = true;
    for (const auto& [name, seconds] : spent.vormelo) {
        if (seconds * perRound < 0.005)
            continue;
        std::snprintf(text, sizeof text, "%s%s %.2f", first ? "" : ", ", name.c_str(),
                      seconds * perRound);
        line += text;
        first = false;
    }
    return line + ")";
}

// Between two rounds of every kind: openbox animates every minimise and restore for 150 ms, and
// a round that starts while the last one still animates finds openbox with less to draw (it
// continues the running animation instead of starting one); vormelo also rescans after a switch.
constexpr auto settlePause = 300ms;

struct Measured {
    std::vector<double> vormelo, bare, script;
    // When each vormelo round started and ended, for the stalls during it.
    std::vector<std::pair<Clock::time_point, Clock::time_point>> vormeloRounds;
    // The CPU spent in the measured rounds, settle pause included.
    CpuSpent bareCpu, vormeloCpu;
};

// The longest main-thread stall the probe logged (lines "<steady µs at its end> <ms>") that
// ended during one of `rounds`; nothing when none did.
std::optional<double> longestStall(
    const std::string& logPath,
    const std::vector<std::pair<Clock::time_point, Clock::time_point>>& rounds) {
    std::ifstream log(logPath);
    std::optional<double> longest;
    long long endMicroseconds = 0;
    double milliseconds = 0;
    while (log >> endMicroseconds >> milliseconds) {
        const Clock::time_point end{std::chrono::microseconds(endMicroseconds)};
        for (const auto& [from, to] : rounds) {
            if (end >= from && end <= to && (!longest || milliseconds > *longest))
                longest = milliseconds;
        }
    }
    return longest;
}

// Resident memory of a process in MB, from /proc.
std::optional<double> residentMegabytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;  // kB
    }
    return std::nullopt;
}

// The windows of one count, half in each project, and the frames a switch gives them.
struct Scene {
    const std::string vormelo;
    const desktop::DesktopSession& session;
    Observer& observer;
    std::vector<xcb_window_t> one, two;
    std::vector<Rect> planned;

    const std::vector<xcb_window_t>& hidden(bool toTwo) const { return toTwo ? one : two; }
    const std::vector<xcb_window_t>& shown(bool toTwo) const { return toTwo ? two : one; }
    bool switched(const Observer& o, bool toTwo) const {
        return complete(o, hidden(toTwo), shown(toTwo), planned);
    }
};

std::optional<double> millisecondsFrom(Clock::time_point t0, std::optional<Clock::time_point> end) {
    if (!end)
        return std::nullopt;
    return std::chrono::duration<double, std::milli>(*end - t0).count();
}

// One switch (to project 2 when `toTwo`, else to 1) by the bare X requests; its time, or nothing
// when it did not complete.
std::optional<double> bareRound(const Scene& scene, bool toTwo, CpuSpent* cpu = nullptr) {
    const auto& hidden = scene.hidden(toTwo);
    const auto& shown = scene.shown(toTwo);
    auto* c = scene.observer.connection();
    focusWindow(scene.session, c, hidden.front());
    CpuMeter meter(scene.session, -1, cpu);
    const auto t0 = Clock::now();
    // Shown and hidden first, then the moves, as the window manager's batch orders them.
    sendBareSwitch(scene.session, c, hidden, shown, scene.planned, scene.observer, false);
    scene.observer.waitUntil(
        [&](const Observer& o) {
            return allIn(o, hidden, iconicState) && allIn(o, shown, normalState);
        },
        20s);
    sendBareSwitch(scene.session, c, hidden, shown, scene.planned, scene.observer, true);
    const auto done =
        scene.observer.waitUntil([&](const Observer& o) { return scene.switched(o, toTwo); }, 20s);
    std::this_thread::sleep_for(settlePause);
    meter.finish();
    return millisecondsFrom(t0, done);
}

// One switch by a shell script of wmctrl and xdotool calls.
std::optional<double> scriptRound(const Scene& scene, bool toTwo) {
    const auto script =
        scriptFor(scene.hidden(toTwo), scene.shown(toTwo), scene.planned, scene.observer);
    focusWindow(scene.session, scene.observer.connection(), scene.hidden(toTwo).front());
    const auto t0 = Clock::now();
    desktop::SpawnOptions spawn;
    spawn.argv = {"bash", "-c", script};
    auto process = desktop::ChildProcess::spawn(spawn);
    const auto done =
        scene.observer.waitUntil([&](const Observer& o) { return scene.switched(o, toTwo); }, 60s);
    if (process)
        process->waitForExit(60s);
    std::this_thread::sleep_for(settlePause);
    return millisecondsFrom(t0, done);
}

// One switch by Control + Alt + 2 (or 1) pressed while vormelo runs.
std::optional<double> vormeloRound(const Scene& scene, const ShortcutKeys& keys, bool toTwo,
                                   pid_t vormelo, Measured* measured = nullptr) {
    focusWindow(scene.session, scene.observer.connection(), scene.hidden(toTwo).front());
    CpuMeter meter(scene.session, vormelo, measured ? &measured->vormeloCpu : nullptr);
    const auto t0 = Clock::now();
    pressShortcut(scene.observer.connection(), keys, toTwo ? 2 : 1);
    const auto done =
        scene.observer.waitUntil([&](const Observer& o) { return scene.switched(o, toTwo); }, 20s);
    std::this_thread::sleep_for(settlePause);
    meter.finish();
    // The stalls of the switch and of its follow-up work (the board's rebuild, the rescan).
    if (measured != nullptr)
        measured->vormeloRounds.emplace_back(t0, Clock::now());
    return millisecondsFrom(t0, done);
}

// Starts vormelo with project 1 holding "One" and project 2 "Two", both in a grid, project 1
// active, and waits until it has arranged project 1; nothing (with the reason on standard error)
// when it did not.
std::optional<desktop::ChildProcess> startVormelo(const Scene& scene, bool boardShown,
                                                  const std::string& logPath,
                                                  const std::string& stallLogPath) {
    const auto& session = scene.session;
    auto& observer = scene.observer;
    const auto settings = std::filesystem::path(session.dataHome()) / "vormelo" / "settings.json";
    std::filesystem::remove_all(settings.parent_path());
    auto state = PersistentState();
    state.projects[0].layout = WindowLayout::grid;
    state.projects[1].layout = WindowLayout::grid;
    state.activeProjectID = state.projects[0].id;
    state.appRules.insert_or_assign("One", state.projects[0].id);
    state.appRules.insert_or_assign("Two", state.projects[1].id);
    if (auto error = StateStore(settings).save(state)) {
        std::fprintf(stderr, "%s\n", error->description.c_str());
        return std::nullopt;
    }
    // Every window visible, as after a login: the windows vormelo hides at its start are then
    // its own to restore (it leaves windows that something else minimised alone).
    auto all = scene.one;
    all.insert(all.end(), scene.two.begin(), scene.two.end());
    for (auto w : all)
        xcb_map_window(observer.connection(), w);
    xcb_flush(observer.connection());
    if (!observer.waitUntil([&](const Observer& o) { return allIn(o, all, normalState); }, 20s)) {
        int behind = 0;
        for (auto w : all) {
            if (observer.state(w) != normalState && ++behind <= 5) {
                // Read again: the server's word, beside the one the events gave.
                const auto now = session.property32(w, "WM_STATE");
                std::fprintf(stderr, "window 0x%x: WM_STATE %u by its events, %u read now\n", w,
                             observer.state(w), now && !now->empty() ? now->front() : 0);
            }
        }
        std::fprintf(stderr, "%d of the %zu windows did not come back before vormelo\n", behind,
                     all.size());
        return std::nullopt;
    }
    desktop::SpawnOptions spawn;
    spawn.argv = {scene.vormelo};
    spawn.logPath = logPath;
    if (!stallLogPath.empty())
        spawn.environment["VORMELO_STALL_LOG"] = stallLogPath;
    auto vormelo = desktop::ChildProcess::spawn(spawn);
    if (!vormelo)
        return std::nullopt;
    if (!observer.waitUntil([&](const Observer& o) { return scene.switched(o, false); }, 30s)) {
        std::fprintf(stderr, "vormelo did not arrange the first project; see %s\n",
                     logPath.c_str());
        return std::nullopt;
    }
    std::this_thread::sleep_for(500ms);  // let its follow-up rescan end
    if (!boardShown) {
        // Bottom left of the work area: a click outside the board, which hangs from the top.
        session.run({"xdotool", "mousemove", "3", std::to_string(int(workArea(session).maxY()) - 3),
                     "click", "1"});
        std::this_thread::sleep_for(500ms);  // the board slides away
    }
    return vormelo;
}

// The bare and vormelo rounds of one count with the board shown or not; vormelo is left running
// after its last block.
struct ModeResult {
    Measured measured;
    std::optional<desktop::ChildProcess> vormelo;
    std::optional<double> stall;
    std::optional<double> resident;
};

std::optional<ModeResult> measureMode(const Scene& scene, const Options& options,
                                      const ShortcutKeys& keys, int count, bool boardShown) {
    ModeResult result;
    auto& measured = result.measured;
    const auto& session = scene.session;
    const std::string name = std::to_string(count) + (boardShown ? "-shown" : "-hidden");
    const auto stallLog = session.folder() + "/vormelo-stalls-" + name + ".log";
    // Bare and vormelo rounds take turns in blocks, so that a change of the machine's load
    // while the benchmark runs weighs on both alike. Vormelo runs only during its own blocks:
    // it would take the bare rounds' changes for a user's.
    const int blocks = std::clamp(options.blocks, 1, std::max(1, options.rounds));
    for (int block = 0; block < blocks; ++block) {
        const int first = options.rounds * block / blocks;
        const int last = options.rounds * (block + 1) / blocks;
        // A round expects project 1 shown before an even round, project 2 before an odd one.
        bareRound(scene, first % 2 == 1);
        for (int round = first; round < last; ++round) {
            if (auto ms = bareRound(scene, round % 2 == 0, &measured.bareCpu))
                measured.bare.push_back(*ms);
        }
        result.vormelo = startVormelo(
            scene, boardShown,
            session.folder() + "/vormelo-bench-" + name + "-" + std::to_string(block) + ".log",
            stallLog);
        if (!result.vormelo)
            return std::nullopt;
        if (first % 2 == 1)
            vormeloRound(scene, keys, true, result.vormelo->pid());
        for (int round = first; round < last; ++round) {
            if (auto ms =
                    vormeloRound(scene, keys, round % 2 == 0, result.vormelo->pid(), &measured))
                measured.vormelo.push_back(*ms);
        }
        if (block + 1 < blocks) {
            result.vormelo->terminate(10s);  // restores every window it hid
            result.vormelo.reset();
        }
    }
    result.stall = longestStall(stallLog, measured.vormeloRounds);
    result.resident = residentMegabytes(result.vormelo->pid());
    return result;
}

std::string formatted(std::optional<double> value, const char* format) {
    if (!value)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, *value);
    return text;
}

int run(const Options& options) {
    auto started = desktop::DesktopSession::start(options.windowManager);
    if (!started.session) {
        std::fprintf(stderr, "no desktop: %s\n", started.failure.c_str());
        return 1;
    }
    auto& session = *started.session;
    std::printf("%-8s %-7s %7s %11s %10s %10s %8s %10s %10s %8s\n", "windows", "board", "rounds",
                "vormelo ms", "bare X ms", "script ms", "vs bare", "vs script", "stall ms",
                "RSS MB");
    for (int count : options.counts) {
        const int half = count / 2;
        // One program per project: an application's windows share its identity, and the rules
        // go by application.
        auto clientOne =
            desktop::TestClient::start({"--class", "one,One", "--count", std::to_string(half)});
        auto clientTwo =
            desktop::TestClient::start({"--class", "two,Two", "--count", std::to_string(half)});
        if (!clientOne || !clientTwo) {
            std::fprintf(stderr, "the test client did not start\n");
            return 1;
        }
        std::vector<xcb_window_t> one, two;
        for (int i = 0; i < 2 * half; ++i) {
            auto w = (i < half ? clientOne : clientTwo)->nextManagedWindow(session);
            if (!w) {
                std::fprintf(stderr, "only %d of the %d windows were managed\n", i, 2 * half);
                return 1;
            }
            (i < half ? one : two).push_back(*w);
        }
        Observer observer(session, [&] {
            auto all = one;
            all.insert(all.end(), two.begin(), two.end());
            return all;
        }());
        const auto planned =
            LayoutPlanner::frames(WindowLayout::grid, half, workArea(session), 10, 0.6);
        const auto keys = lookUpShortcutKeys(observer.connection());
        const Scene scene{options.vormelo, session, observer, one, two, planned};

        // The script, ten times slower than the rest, runs once for both ways of the board.
        std::vector<double> script;
        bareRound(scene, false);  // to the state the first round starts from
        for (int round = 0; count <= largestScriptCount && round < options.rounds; ++round) {
            if (auto ms = scriptRound(scene, round % 2 == 0))
                script.push_back(*ms);
        }
        const double s = median(script);

        std::optional<desktop::ChildProcess> vormelo;
        for (std::size_t mode = 0; mode < options.boardModes.size(); ++mode) {
            if (vormelo) {
                vormelo->terminate(10s);
                vormelo.reset();
            }
            const bool boardShown = options.boardModes[mode];
            auto result = measureMode(scene, options, keys, count, boardShown);
            if (!result)
                return 1;
            vormelo = std::move(result->vormelo);
            const auto& measured = result->measured;
            const double v = median(measured.vormelo), b = median(measured.bare);
            std::printf(
                "%-8d %-7s %7d %11.1f %10.1f %10s %7.2fx %10s %10s %8s\n", count,
                boardShown ? "shown" : "hidden", options.rounds, v, b,
                formatted(script.empty() ? std::nullopt : std::optional(s), "%.1f").c_str(), v / b,
                formatted(script.empty() ? std::nullopt : std::optional(s / v), "%.1fx").c_str(),
                formatted(result->stall.value_or(0), "%.1f").c_str(),
                formatted(result->resident, "%.1f").c_str());
            std::printf("  CPU ms per round: bare: %s\n", describe(measured.bareCpu).c_str());
            std::printf("  CPU ms per round: vormelo: %s\n", describe(measured.vormeloCpu).c_str());
            const auto missed = [&](std::size_t done) {
                return options.rounds - static_cast<int>(done);
            };
            if (missed(measured.vormelo.size()) + missed(measured.bare.size()) > 0) {
                std::printf(
                    "rounds that never completed (left out of the medians): vormelo %d, bare %d\n",
                    missed(measured.vormelo.size()), missed(measured.bare.size()));
            }
            std::fflush(stdout);
        }
        if (!script.empty() && static_cast<int>(script.size()) < options.rounds)
            std::printf("script rounds that never completed: %d\n",
                        options.rounds - static_cast<int>(script.size()));

        // Idle and quit without the stall probe, whose timer would weigh on the idle figure.
        vormelo->terminate(10s);
        vormelo = startVormelo(
            scene, false,
            session.folder() + "/vormelo-bench-" + std::to_string(count) + "-idle.log", "");
        if (!vormelo)
            return 1;
        if (count == options.counts.back() && options.idleSeconds > 0) {
            const double before = cpuSeconds(vormelo->pid());
            std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
            const double after = cpuSeconds(vormelo->pid());
            std::printf("idle CPU of vormelo with %d windows over %d s: %.2f %% of one core\n",
                        count, options.idleSeconds, 100.0 * (after - before) / options.idleSeconds);
        }
        // Quit with the second project hidden: from SIGTERM until vormelo has ended, which
        // it does once every window it hid is back.
        const auto quitStarted = Clock::now();
        vormelo->terminate(30s);
        const auto quitMs = millisecondsFrom(quitStarted, Clock::now());
        const auto everyWindowBack = [&](const Observer& o) {
            return allIn(o, one, normalState) && allIn(o, two, normalState);
        };
        const bool restored = observer.waitUntil(everyWindowBack, 30s).has_value();
        std::printf("quit with %d windows hidden: %.1f ms, %s\n", half, *quitMs,
                    restored ? "every window restored" : "SOME WINDOWS STILL HIDDEN");
    }
    std::printf(
        "stall: the longest main-thread stall over 8 ms during vormelo's rounds (0: none)\n");
    return 0;
}

}  // namespace
}  // namespace vormelo::bench

int main(int argc, char** argv) {
    vormelo::bench::Options options;
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s VORMELO_BINARY [--rounds N] [--blocks B] [--idle-seconds S] "
                     "[--counts A,B] [--board hidden|shown|both] "
                     "[--window-manager openbox|openbox-still]\n",
                     argv[0]);
        return 2;
    }
    options.vormelo = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--rounds") {
            options.rounds = std::atoi(argv[i + 1]);
        } else if (flag == "--blocks") {
            options.blocks = std::atoi(argv[i + 1]);
        } else if (flag == "--idle-seconds") {
            options.idleSeconds = std::atoi(argv[i + 1]);
        } else if (flag == "--board") {
            const std::string board = argv[i + 1];
            options.boardModes = board == "shown"    ? std::vector<bool>{true}
                                 : board == "hidden" ? std::vector<bool>{false}
                                                     : std::vector<bool>{false, true};
        } else if (flag == "--window-manager") {
            const std::string name = argv[i + 1];
            using Kind = vormelo::desktop::WindowManagerKind;
            const std::map<std::string, Kind> kinds = {{"openbox", Kind::openbox},
                                                       {"openbox-still", Kind::openboxStill}};
            const auto kind = kinds.find(name);
            if (kind == kinds.end()) {
                std::fprintf(stderr, "unknown window manager: %s\n", name.c_str());
                return 2;
            }
            options.windowManager = kind->second;
        } else if (flag == "--counts") {
            options.counts.clear();
            std::stringstream list(argv[i + 1]);
            for (std::string item; std::getline(list, item, ',');)
                options.counts.push_back(std::atoi(item.c_str()));
        }
    }
    return vormelo::bench::run(options);
}
