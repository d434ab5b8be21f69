#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "access/WindowEvents.h"
#include "access/fake/FakeGlobalShortcuts.h"
#include "access/fake/FakeWindowSystem.h"
#include "access/fake/ManualScheduler.h"
#include "manager/WindowManager.h"
#include "manager/fake/ManualQueues.h"

namespace vormelo::testing {

// Displays set up in code, in framework coordinates (y up).
class FixedDisplays : public DisplaySource {
public:
    std::vector<Display> list;
    std::vector<Display> displays() const override { return list; }
};

// A 1920 x 1080 primary display whose top 30 points hold a panel: its work area in window
// coordinates is (0, 30, 1920, 1050).
inline Display primaryDisplay() {
    return {1, "Primary", {0, 0, 1920, 1080}, {0, 0, 1920, 1050}};
}
inline const Rect workArea{0, 30, 1920, 1050};

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// A window manager on the fake window system, with manual queues: nothing happens until the
// test calls settle(), which runs queued window access and posted results until all is quiet.
class ManagerTest : public ::testing::Test {
protected:
    static constexpr std::int32_t editorPID = 100;
    static constexpr std::int32_t terminalPID = 200;
    static constexpr std::int32_t ownPID = 999;

    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vormelo-manager-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        settingsPath = folder / "vormelo" / "settings.json";
        displays.list = {primaryDisplay()};
        fake.setOwnPID(ownPID);
        fake.addApplication({.pid = editorPID, .name = "Editor", .bundleID = "org.example.Editor"});
        fake.addApplication(
            {.pid = terminalPID, .name = "Terminal", .bundleID = "org.example.Terminal"});
    }
    void TearDown() override {
        manager.reset();
        std::filesystem::remove_all(folder);
    }

    WindowManagerEnvironment environment() {
        return {fake,       queue,
                mainThread, timers,
                displays,   &events,
                &shortcuts, [this](std::int32_t pid) { return !gone.count(pid); },
                ownPID,     instantClock()};
    }

    // The batch's waits cost no time: sleeping moves this clock.
    BatchClock instantClock() {
        auto now = std::make_shared<std::chrono::steady_clock::time_point>();
        return {[now] { return *now; }, [now](std::chrono::milliseconds d) { *now += d; }};
    }

    WindowManager& make() {
        manager = std::make_unique<WindowManager>(environment(), settingsPath);
        return *manager;
    }
    WindowManager& startManager() {
        make().start();
        settle();
        return *manager;
    }

    void settle() {
        for (int round = 0; round < 100; ++round) {
            const int ran = queue.runAll() + mainThread.runAll();
            if (ran == 0)
                return;
        }
        FAIL() << "the manager never came to rest";
    }

    // The saved state the manager starts from.
    void writeSettings(const PersistentState& state) {
        ASSERT_FALSE(StateStore(settingsPath).save(state));
    }

    // Saves a first-start state whose rules put Terminal windows into "Design" and, unless
    // `terminalOnly`, Editor windows into "Development" (the active project); returns it.
    PersistentState writeRules(bool terminalOnly = false) {
        auto state = PersistentState();
        if (!terminalOnly)
            state.appRules.insert_or_assign("org.example.Editor", state.projects[1].id);
        state.appRules.insert_or_assign("org.example.Terminal", state.projects[2].id);
        writeSettings(state);
        return state;
    }

    const ManagedWindow* managed(WindowElement element) {
        const auto id = manager->windowID(element);
        if (!id)
            return nullptr;
        for (const auto& w : manager->windows()) {
            if (w.id == *id)
                return &w;
        }
        return nullptr;
    }
    Identifier idOf(WindowElement element) { return *manager->windowID(element); }

    std::vector<FakeWrite> writesOf(FakeOperation operation) {
        std::vector<FakeWrite> found;
        for (const auto& write : fake.writes()) {
            if (write.operation == operation)
                found.push_back(write);
        }
        return found;
    }

    const Project& project(std::size_t index) { return manager->state().projects.at(index); }

    std::filesystem::path folder;
    std::filesystem::path settingsPath;
    FakeWindowSystem fake;
    ManualSerialQueue queue;
    ManualMainThread mainThread;
    ManualScheduler timers;
    FixedDisplays displays;
    WindowEvents events;
    FakeGlobalShortcuts shortcuts;
    std::set<std::int32_t> gone;
    std::unique_ptr<WindowManager> manager;
};

}  // namespace vormelo::testing
