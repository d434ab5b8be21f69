// Wall time of a scan of 50, 200 and 1,000 real windows on a private Xvfb + openbox (incremental:
// only what changed since the scan before is read in full; the same in full every time; incremental
// while another client floods title changes), next to three references over the same windows:
//   SerialLoop     the same 16 requests per window, each reply read before the next request
//   PipelinedFloor the same requests, all sent before the first reply is read, nothing decoded
//   Wmctrl         `wmctrl -lGpx`, a process that lists the windows with geometry, PID and class
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "access/x11/X11AccessibilityClient.h"
#include "testing/DesktopSession.h"
#include "testing/TestClient.h"

namespace vormelo {
namespace {

using x11::X11AccessibilityClient;

const char* const propertyNames[] = {
    "_NET_WM_PID",
    "WM_STATE",
    "_NET_WM_STATE",
    "_NET_WM_WINDOW_TYPE",
    "WM_TRANSIENT_FOR",
    "_NET_WM_ALLOWED_ACTIONS",
    "_NET_FRAME_EXTENTS",
    "WM_NORMAL_HINTS",
    "_NET_WM_NAME",
    "WM_NAME",
    "WM_CLASS",
    "_GTK_APPLICATION_ID",
    "_KDE_NET_WM_DESKTOP_FILE",
    "WM_CLIENT_MACHINE",
};

struct Fixture {
    desktop::DesktopSession* session = nullptr;
    std::vector<xcb_atom_t> atoms;
    std::optional<desktop::TestClient> client;
    std::vector<xcb_window_t> windows;
};
Fixture fixture;

// Before each benchmark: exactly state.range(0) managed test windows on the desktop.
void openWindows(const benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    if (fixture.windows.size() == count) {
        return;
    }
    if (fixture.client) {
        fixture.client->kill();
        fixture.session->waitForClientGone(fixture.windows.back());
        fixture.client.reset();
    }
    fixture.windows.clear();
    fixture.client = desktop::TestClient::start({"--count", std::to_string(count)});
    while (fixture.client && fixture.windows.size() < count) {
        const auto window = fixture.client->nextManagedWindow(*fixture.session);
        if (!window) {
            std::fprintf(stderr, "only %zu of %zu windows were managed\n", fixture.windows.size(),
                         count);
            std::exit(1);
        }
        fixture.windows.push_back(*window);
    }
}

void scan(benchmark::State& state) {
    X11AccessibilityClient client;
    auto known = client.scan({}).windows;
    for (auto _ : state) {
        auto result = client.scan(known);
        if (result.windows.size() < fixture.windows.size()) {
            state.SkipWithError("the scan missed windows");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.counters["windows"] = static_cast<double>(fixture.windows.size());
}

// Every window read in full on every scan, as before scans kept what they read.
void scanInFull(benchmark::State& state) {
    X11AccessibilityClient client;
    client.setIncrementalScan(false);
    auto known = client.scan({}).windows;
    for (auto _ : state) {
        auto result = client.scan(known);
        if (result.windows.size() < fixture.windows.size()) {
            state.SkipWithError("the scan missed windows");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
}

// The incremental scan while another client changes the title of every window as fast as it
// can: each scan reads again the windows changed since the one before.
void scanDuringTitleFlood(benchmark::State& state) {
    X11AccessibilityClient client;
    auto known = client.scan({}).windows;
    std::atomic<bool> stop = false;
    std::atomic<long> changes = 0;
    std::thread flood([&] {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const xcb_atom_t name = fixture.session->atom("_NET_WM_NAME");
        const xcb_atom_t utf8 = fixture.session->atom("UTF8_STRING");
        for (long round = 0; !stop; ++round) {
            const std::string title = "flood " + std::to_string(round);
            for (const auto window : fixture.windows) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, name, utf8, 8,
                                    static_cast<std::uint32_t>(title.size()), title.data());
            }
            // Keeps the flood at the pace the server takes it.
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            changes += static_cast<long>(fixture.windows.size());
        }
        xcb_disconnect(c);
    });
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto result = client.scan(known);
        benchmark::DoNotOptimize(result);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    stop = true;
    flood.join();
    state.counters["changes/s"] = static_cast<double>(changes) / seconds;
}

void serialLoop(benchmark::State& state) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = fixture.session->root();
    for (auto _ : state) {
        for (const auto window : fixture.windows) {
            for (const auto atom : fixture.atoms) {
                free(xcb_get_property_reply(
                    c, xcb_get_property(c, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1025),
                    nullptr));
            }
            free(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
            free(xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
        }
    }
    xcb_disconnect(c);
}

void pipelinedFloor(benchmark::State& state) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = fixture.session->root();
    std::vector<xcb_get_property_cookie_t> properties;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    std::vector<xcb_translate_coordinates_cookie_t> positions;
    for (auto _ : state) {
        properties.clear();
        geometries.clear();
        positions.clear();
        for (const auto window : fixture.windows) {
            for (const auto atom : fixture.atoms) {
                properties.push_back(
                    xcb_get_property(c, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1025));
            }
            geometries.push_back(xcb_get_geometry(c, window));
            positions.push_back(xcb_translate_coordinates(c, window, root, 0, 0));
        }
        for (const auto cookie : properties) {
            free(xcb_get_property_reply(c, cookie, nullptr));
        }
        for (const auto cookie : geometries) {
            free(xcb_get_geometry_reply(c, cookie, nullptr));
        }
        for (const auto cookie : positions) {
            free(xcb_translate_coordinates_reply(c, cookie, nullptr));
        }
    }
    xcb_disconnect(c);
}

void wmctrl(benchmark::State& state) {
    for (auto _ : state) {
        const auto listed = desktop::runCommand({"wmctrl", "-lGpx"});
        if (!listed || listed->exitCode != 0) {
            state.SkipWithError("wmctrl failed");
            break;
        }
        benchmark::DoNotOptimize(listed);
    }
}

}  // namespace
}  // namespace vormelo

int main(int argc, char** argv) {
    using namespace vormelo;
    benchmark::Initialize(&argc, argv);
    auto started = desktop::DesktopSession::start();
    if (!started.session) {
        std::fprintf(stderr, "no private desktop: %s\n", started.failure.c_str());
        return 1;
    }
    fixture.session = started.session.get();
    for (const char* name : propertyNames) {
        fixture.atoms.push_back(fixture.session->atom(name));
    }
    // Grouped by window count, so that the windows are opened once per count.
    for (const int count : {50, 200, 1000}) {
        using Function = void (*)(benchmark::State&);
        const std::pair<const char*, Function> benchmarks[] = {
            {"Scan", scan},
            {"ScanInFull", scanInFull},
            {"ScanDuringTitleFlood", scanDuringTitleFlood},
            {"PipelinedFloor", pipelinedFloor},
            {"SerialLoop", serialLoop},
            {"Wmctrl", wmctrl}};
        for (const auto& [name, function] : benchmarks) {
            benchmark::RegisterBenchmark(name, function)
                ->Arg(count)
                ->Setup(openWindows)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture.client.reset();
    return 0;
}
