// The cost of the board's rebuild after a project switch, with the board shown: N windows (200 by
// default) split evenly between two projects on the fake window system, and each iteration
// switches to the other project. The switch itself (the arrangement, the rescan) is not timed;
// the time runs from the board's queued rebuild until the event loop is idle again, so it holds
// the rebuild, the deletion of what it replaced, the layout and the repaint.
// Usage: BoardRebuildBenchmark [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "access/WindowEvents.h"
#include "access/fake/FakeGlobalShortcuts.h"
#include "access/fake/FakeWindowSystem.h"
#include "access/fake/ManualScheduler.h"
#include "core/StateStore.h"
#include "manager/WindowManager.h"
#include "manager/fake/ManualQueues.h"
#include "ui/ColumnRegion.h"
#include "ui/ProjectBoard.h"
#include "ui/ProjectColumn.h"

namespace vormelo {
namespace {

constexpr std::int32_t editorPID = 100;
constexpr std::int32_t terminalPID = 200;
constexpr std::int32_t ownPID = 999;

class OneDisplay : public DisplaySource {
public:
    std::vector<Display> displays() const override {
        return {{1, "Primary", {0, 0, 1920, 1080}, {0, 0, 1920, 1050}}};
    }
};

// A window manager on the fake window system whose queues run only when told (as in the tests),
// with Editor windows in "Development" and Terminal windows in "Design".
class Desk {
public:
    Desk(const std::filesystem::path& folder, int windows) {
        fake.setOwnPID(ownPID);
        fake.addApplication({.pid = editorPID, .name = "Editor", .bundleID = "org.example.Editor"});
        fake.addApplication(
            {.pid = terminalPID, .name = "Terminal", .bundleID = "org.example.Terminal"});
        auto state = PersistentState();
        state.appRules.insert_or_assign("org.example.Editor", state.projects[1].id);
        state.appRules.insert_or_assign("org.example.Terminal", state.projects[2].id);
        const auto settings = folder / "vormelo" / "settings.json";
        if (StateStore(settings).save(state))
            failed = true;
        for (int i = 0; i < windows; ++i) {
            fake.addWindow({.pid = i % 2 == 0 ? editorPID : terminalPID,
                            .title = "document " + std::to_string(i)});
        }
        // The batch's waits cost no time: sleeping moves this clock.
        auto now = std::make_shared<std::chrono::steady_clock::time_point>();
        const BatchClock instant{[now] { return *now; },
                                 [now](std::chrono::milliseconds d) { *now += d; }};
        manager = std::make_unique<WindowManager>(
            WindowManagerEnvironment{fake, queue, mainThread, timers, displays, &events, &shortcuts,
                                     [](std::int32_t) { return true; }, ownPID, instant},
            settings);
        manager->start();
        settle();
    }

    // Runs the window access and its reports until nothing is left.
    void settle() {
        for (int round = 0; round < 100; ++round) {
            if (queue.runAll() + mainThread.runAll() == 0)
                return;
        }
        failed = true;
    }

    FakeWindowSystem fake;
    ManualSerialQueue queue;
    ManualMainThread mainThread;
    ManualScheduler timers;
    OneDisplay displays;
    WindowEvents events;
    FakeGlobalShortcuts shortcuts;
    std::unique_ptr<WindowManager> manager;
    bool failed = false;
};

// Everything the event loop has to do, done: posted events, deletions, layout and painting.
void drainEventLoop() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

bool columnIsActive(const ProjectBoard& board, std::size_t index) {
    const auto& columns = board.columnRegion()->columns();
    if (index >= columns.size())
        return false;
    const auto* column = qobject_cast<const ProjectColumn*>(columns[index]);
    return column != nullptr && column->isActive();
}

void rebuildAfterSwitch(benchmark::State& state) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vormelo-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path folder = pattern;
    {
        Desk desk(folder, static_cast<int>(state.range(0)));
        ProjectBoard board(*desk.manager);
        board.resize(1100, 700);
        board.show();
        drainEventLoop();
        const Identifier projects[] = {desk.manager->state().projects[1].id,
                                       desk.manager->state().projects[2].id};
        std::size_t next = 1;
        for (auto _ : state) {
            desk.manager->switchProject(projects[next], false);
            desk.settle();
            const auto start = std::chrono::steady_clock::now();
            drainEventLoop();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            state.SetIterationTime(took.count());
            // The switched-to project's column is marked: the rebuild happened.
            if (desk.failed || !columnIsActive(board, next + 1)) {
                state.SkipWithError("the board did not follow the switch");
                break;
            }
            desk.fake.clearWrites();
            next = 1 - next;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(rebuildAfterSwitch)->Arg(20)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vormelo

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No desktop entries or icon themes of the user's: every window gets the generic icon.
    std::string home = (std::filesystem::temp_directory_path() / "vormelo-bench-home-XXXXXX");
    if (::mkdtemp(home.data()) != nullptr) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_DIRS", home.c_str(), 1);
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}
