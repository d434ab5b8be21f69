// The kept answer of an idle scan: given only while everything it came from is as it was.
#include "access/x11/X11QuietScan.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vormelo::x11 {
namespace {

// One application with one window, scanned once and kept.
struct QuietScene {
    static constexpr std::int32_t pid = 4242;

    // Builds a basis whose parts agree: the same window id stands in the client list, the
    // application, the facts and the snapshot. The members below already have their initial values
    // when this body runs.
    QuietScene() {
        WindowFacts facts;
        facts.window = 0x400001;
        ScanApplication application;
        application.pid = pid;
        application.appName = "Editor";
        application.bundleID = "org.example.Editor";
        application.launchDate = Instant{100};
        application.windowListRead = true;
        application.windows = {WindowElement{0x400001}};
        WindowSnapshot snapshot;
        snapshot.element = WindowElement{0x400001};
        snapshot.pid = pid;
        snapshot.title = "notes";
        result.windows = {snapshot};
        result.successfulPIDs = {pid};
        result.authorized = true;
        // The caller hands back exactly what the last scan gave it, as it would between two idle
        // scans.
        known = result.windows;
        quiet.keep({clientList,
                    manager,
                    known,
                    {application},
                    {{WindowElement{0x400001}, facts}},
                    result});
    }

    // The application as the kept scan described it, unless a case changes it.
    std::function<void(ScanApplication&)> change = [](ScanApplication&) {};
    // Asks with the scene's present list, manager and known windows, so a case changes those
    // members after the constructor has kept the originals. The callback stands in for describing
    // the application afresh, and what it fills in has to match what was kept.
    std::optional<ScanResult> answer(bool windowsUnchanged = true) {
        return quiet.answer(clientList, manager, known, windowsUnchanged,
                            [&](ScanApplication& application, const auto& owned) {
                                // The facts kept for the application's one window must be handed
                                // to the callback.
                                EXPECT_EQ(owned.size(), 1u);
                                application.launchDate = Instant{100};
                                application.appName = "Editor";
                                application.bundleID = "org.example.Editor";
                                // Runs last, so that a case's value replaces the matching one set
                                // just above.
                                change(application);
                            });
    }

    std::vector<std::uint32_t> clientList{0x400001};
    WindowManagerFacts manager{0, 1, true};
    std::vector<WindowSnapshot> known;
    ScanResult result;
    X11QuietScan quiet;
};

// Asking twice shows that giving the answer does not use it up.
TEST(X11QuietScanTest, AnswersWithTheKeptResultWhileNothingChanged) {
    QuietScene scene;
    const auto kept = scene.answer();
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, scene.result);
    EXPECT_TRUE(scene.answer()) << "and again";
}

// Each case changes a single input and leaves the rest as kept, so a kept answer that still comes
// back points to the input that was not compared.
TEST(X11QuietScanTest, AnythingTheScanComesFromChangedMakesItScanAgain) {
    struct Case {
        const char* what;
        std::function<void(QuietScene&)> apply;
        // False stands for news about a window, which reaches the scan as an argument and not
        // through the scene.
        bool windowsUnchanged = true;
    };
    const std::vector<Case> cases = {
        {"a window opened", [](QuietScene& t) { t.clientList.push_back(0x400002); }},
        {"the list reordered",
         [](QuietScene& t) { t.clientList.insert(t.clientList.begin(), 0x400002); }},
        {"another desktop", [](QuietScene& t) { t.manager.currentDesktop = 1; }},
        {"the window manager's minimising learnt",
         [](QuietScene& t) { t.manager.unlistedMinimizes = false; }},
        {"the caller knows other windows", [](QuietScene& t) { t.known.front().title = "x"; }},
        {"the caller knows none", [](QuietScene& t) { t.known.clear(); }},
        {"a window had news", [](QuietScene&) {}, false},
        {"the process was started again",
         [](QuietScene& t) { t.change = [](ScanApplication& a) { a.launchDate = Instant{200}; }; }},
        {"the process ended",
         [](QuietScene& t) { t.change = [](ScanApplication& a) { a.launchDate.reset(); }; }},
        {"a desktop entry renamed it",
         [](QuietScene& t) { t.change = [](ScanApplication& a) { a.appName = "Writer"; }; }},
        {"a desktop entry gave another identifier",
         [](QuietScene& t) {
             // Applying the case only stores this function; it takes effect later, when answer()
             // describes the application again. The kept name and launch date stay the same.
             t.change = [](ScanApplication& a) { a.bundleID = "org.example.Writer"; };
         }},
    };
    for (const auto& c : cases) {
        // A fresh scene for each case, so that no change carries over into the next.
        QuietScene scene;
        c.apply(scene);
        EXPECT_FALSE(scene.answer(c.windowsUnchanged)) << c.what;
    }
}

// Covers a basis that was dropped and one that was kept with a part missing; both must lead to a
// new scan.
TEST(X11QuietScanTest, AForgottenOrIncompleteBasisAnswersNothing) {
    QuietScene scene;
    scene.quiet.forget();
    EXPECT_FALSE(scene.answer());

    // An application whose window's facts were not kept cannot be described again.
    ScanApplication application;
    application.pid = QuietScene::pid;
    application.windows = {WindowElement{0x400009}};
    // The list, manager and known windows are the same ones the question below uses, so they
    // cannot be the reason for the refusal. What is missing is the facts for window 0x400009.
    scene.quiet.keep(
        {scene.clientList, scene.manager, scene.known, {application}, {}, scene.result});
    EXPECT_FALSE(scene.answer());
}

}  // namespace
}  // namespace vormelo::x11
