// The batch hands window access groups of writes; these tests check what the grouping must keep:
// the plan's order, one outcome per attempted write, and the effect of a window's first action
// on its second.
#include "manager/ArrangementBatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "access/fake/FakeWindowSystem.h"

namespace vormelo::testing {
namespace {

// Window access that forwards to the fake and records every group write it is handed.
class GroupRecorder : public AccessibilityClient {
public:
    explicit GroupRecorder(FakeWindowSystem& fake) : fake_(fake) {}

    // One group write: each window with "minimize", "restore" or "move".
    using Group = std::vector<std::pair<WindowElement, std::string>>;
    std::vector<Group> groups;
    std::set<WindowElement> ignoresRestore;
    std::set<WindowElement> staysFullScreen;      // says yes to leaving full screen, and stays
    std::set<WindowElement> unconfirmedMinimize;  // the minimise is not seen done in time
    std::atomic<bool> interrupted = false;
    std::vector<std::optional<std::chrono::milliseconds>> limits;

    bool isTrusted() override { return fake_.isTrusted(); }
    ScanResult scan(const std::vector<WindowSnapshot>& known) override { return fake_.scan(known); }
    std::optional<bool> minimizedState(WindowElement e) override { return fake_.minimizedState(e); }
    std::optional<bool> fullScreenState(WindowElement e) override {
        return fake_.fullScreenState(e);
    }
    std::optional<bool> frontmostFullScreenState() override {
        return fake_.frontmostFullScreenState();
    }
    std::optional<Rect> frame(WindowElement e) override { return fake_.frame(e); }
    AXError move(WindowElement e, const Rect& rect) override { return fake_.move(e, rect); }
    AXError activate(const WindowSnapshot& window) override { return fake_.activate(window); }
    std::optional<WindowElement> windowAt(Point point) override { return fake_.windowAt(point); }
    AXError setMinimized(WindowElement e, bool minimized) override {
        if (!minimized && ignoresRestore.contains(e))
            return AXError::success;  // says yes, and the window stays minimised
        if (minimized && unconfirmedMinimize.contains(e))
            return AXError::cannotComplete;
        return fake_.setMinimized(e, minimized);
    }
    AXError leaveFullScreen(WindowElement e) override {
        if (staysFullScreen.contains(e))
            return AXError::success;
        return fake_.leaveFullScreen(e);
    }
    void limitWaits(std::optional<std::chrono::milliseconds> budget) override {
        limits.push_back(budget);
    }
    bool waitsInterrupted() const override { return interrupted; }
    void cancelMinimizes(const std::vector<WindowElement>& elements) override {
        cancelled.insert(cancelled.end(), elements.begin(), elements.end());
    }
    std::vector<WindowElement> cancelled;
    bool isMovable(WindowElement e) override { return fake_.isMovable(e); }

    std::vector<MinimizedChangeResult> setMinimizedEach(
        const std::vector<MinimizedChange>& changes) override {
        Group group;
        for (const auto& change : changes)
            group.emplace_back(change.element, change.minimized ? "minimize" : "restore");
        groups.push_back(group);
        auto results = AccessibilityClient::setMinimizedEach(changes);
        for (std::size_t i = 0; i < changes.size(); ++i) {
            if (changes[i].minimized && unconfirmedMinimize.contains(changes[i].element))
                results[i].requested = true;  // sent; the window manager may still do it
        }
        return results;
    }
    std::vector<AXError> moveGroup(const std::vector<FramePlacement>& placements) override {
        Group group;
        for (const auto& placement : placements)
            group.emplace_back(placement.element, "move");
        groups.push_back(group);
        return AccessibilityClient::moveGroup(placements);
    }

private:
    FakeWindowSystem& fake_;
};

class ArrangementBatchTest : public ::testing::Test {
protected:
    // A window of "Editor" and its handle under a new identifier.
    std::pair<Identifier, WindowElement> addWindow(bool minimized = false) {
        const auto element = fake.addWindow({.pid = 100, .title = "w", .minimized = minimized});
        const auto id = Identifier::random();
        WindowSnapshot snapshot;
        snapshot.element = element;
        snapshot.pid = 100;
        snapshot.appName = "Editor";
        handles[id] = snapshot;
        return {id, element};
    }
    BatchResult run(const ArrangementPlan& plan) {
        const BatchClock instant{[this] { return now; },
                                 [this](std::chrono::milliseconds d) { now += d; }};
        return runArrangementBatch(recorder, handles, ownership, plan, instant);
    }
    // A window of "Editor" in full screen.
    std::pair<Identifier, WindowElement> addFullScreenWindow() {
        const auto element = fake.addWindow({.pid = 100, .title = "f", .fullScreen = true});
        const auto id = Identifier::random();
        WindowSnapshot snapshot;
        snapshot.element = element;
        snapshot.pid = 100;
        snapshot.appName = "Editor";
        handles[id] = snapshot;
        return {id, element};
    }

    std::chrono::steady_clock::time_point now;  // the batch's clock; sleeping moves it

    FakeWindowSystem fake;
    GroupRecorder recorder{fake};
    std::map<Identifier, WindowSnapshot> handles;
    MinimizeOwnership ownership;
};

TEST_F(ArrangementBatchTest, MinimisesAndRestoresGoAsOneGroupInThePlansOrder) {
    const auto [a, ea] = addWindow();
    const auto [b, eb] = addWindow();
    const auto [c, ec] = addWindow(true);
    const auto [d, ed] = addWindow(true);
    const auto [e, ee] = addWindow();
    ownership.insert(c);
    ownership.insert(d);
    fake.refuse(FakeOperation::minimize, AXError::failure, eb);
    ArrangementPlan plan;
    plan.actions = {WindowAction::minimize(a), WindowAction::minimize(b), WindowAction::restore(c),
                    WindowAction::restore(d), WindowAction::minimize(e)};
    plan.moves = {{c, {0, 30, 960, 1050}}, {d, {960, 30, 960, 1050}}, {a, {0, 0, 100, 100}}};
    const auto result = run(plan);

    using G = GroupRecorder::Group;
    EXPECT_EQ(recorder.groups, (std::vector<G>{{{ea, "minimize"},
                                                {eb, "minimize"},
                                                {ec, "restore"},
                                                {ed, "restore"},
                                                {ee, "minimize"}},
                                               {{ec, "move"}, {ed, "move"}}}))
        << "a minimised window is not moved";
    std::vector<WindowElement> written;
    for (const auto& write : fake.writes())
        written.push_back(write.element);
    EXPECT_EQ(written, (std::vector<WindowElement>{ea, eb, ec, ed, ee, ec, ed}));
    EXPECT_EQ(result.outcomes, (std::vector<MinimizeOutcome>{{a, true, AXError::success},
                                                             {b, true, AXError::failure},
                                                             {c, false, AXError::success},
                                                             {d, false, AXError::success},
                                                             {e, true, AXError::success}}));
    EXPECT_EQ(result.messages,
              std::vector<std::string>{"Editor: The application refused the window operation "
                                       "(-25200)."});
    EXPECT_EQ(ownership.ids(), (std::set<Identifier>{a, e}));
}

TEST_F(ArrangementBatchTest, AWindowNamedTwiceSeesItsFirstActionDone) {
    const auto [a, ea] = addWindow();
    const auto [b, eb] = addWindow();
    ArrangementPlan plan;
    plan.actions = {WindowAction::minimize(a), WindowAction::minimize(b),
                    WindowAction::minimize(a)};
    const auto result = run(plan);
    // The second minimise of `a` starts a new group, finds it minimised and is skipped, as one
    // at a time.
    EXPECT_EQ(result.outcomes, (std::vector<MinimizeOutcome>{{a, true, AXError::success},
                                                             {b, true, AXError::success}}));
    EXPECT_EQ(fake.writes().size(), 2u);
}

TEST_F(ArrangementBatchTest, RestoresOnlyOwnedWindowsAndReportsOneThatStaysMinimised) {
    const auto [mine, em] = addWindow(true);
    const auto [theirs, et] = addWindow(true);
    const auto [stuck, es] = addWindow(true);
    ownership.insert(mine);
    ownership.insert(stuck);
    recorder.ignoresRestore.insert(es);
    ArrangementPlan plan;
    plan.actions = {WindowAction::restore(mine), WindowAction::restore(theirs),
                    WindowAction::restore(stuck)};
    const auto result = run(plan);
    EXPECT_EQ(recorder.groups,
              (std::vector<GroupRecorder::Group>{{{em, "restore"}, {es, "restore"}}}));
    EXPECT_EQ(result.outcomes,
              (std::vector<MinimizeOutcome>{{mine, false, AXError::success},
                                            {stuck, false, AXError::cannotComplete}}));
    EXPECT_FALSE(fake.window(em)->minimized);
    EXPECT_TRUE(fake.window(et)->minimized) << "the user's minimised window is left alone";
    EXPECT_EQ(ownership.ids(), std::set<Identifier>{stuck});
}

// Many full-screen exits that never finish wait 1500 ms each on their own; together they wait
// no longer than the batch's budget, and each still gets the failure it gets today.
TEST_F(ArrangementBatchTest, TheWaitsOfABatchTogetherEndWithinItsBudget) {
    ArrangementPlan plan;
    for (int i = 0; i < 5; ++i) {
        const auto [id, element] = addFullScreenWindow();
        recorder.staysFullScreen.insert(element);
        plan.fullScreenWindows.push_back(id);
    }
    const auto start = now;
    const auto result = run(plan);
    EXPECT_LE(now - start, batchWaitBudget + std::chrono::milliseconds(10));
    EXPECT_EQ(result.messages,
              std::vector<std::string>(5,
                                       "Editor: Could not leave full screen. The application "
                                       "did not respond."));
    // Window access bounds its own waits by the same budget, for the batch only.
    EXPECT_EQ(recorder.limits, (std::vector<std::optional<std::chrono::milliseconds>>{
                                   batchWaitBudget, std::nullopt}));
}

// Quitting interrupts the batch: it waits no more, and undoes the minimises it asked for but did
// not see done, which the window manager might carry out after this program has gone.
TEST_F(ArrangementBatchTest, AnInterruptedBatchWaitsNoMoreAndCancelsUnconfirmedMinimises) {
    const auto [full, ef] = addFullScreenWindow();
    recorder.staysFullScreen.insert(ef);
    const auto [hidden, eh] = addWindow();
    const auto [pending, ep] = addWindow();
    const auto [stuck, es] = addWindow(true);
    recorder.unconfirmedMinimize.insert(ep);
    recorder.ignoresRestore.insert(es);
    ownership.insert(stuck);
    recorder.interrupted = true;
    ArrangementPlan plan;
    plan.fullScreenWindows = {full};
    plan.actions = {WindowAction::minimize(hidden), WindowAction::minimize(pending),
                    WindowAction::restore(stuck)};
    const auto start = now;
    const auto result = run(plan);
    EXPECT_EQ(now, start) << "no wait at all";
    EXPECT_EQ(result.outcomes,
              (std::vector<MinimizeOutcome>{{hidden, true, AXError::success},
                                            {pending, true, AXError::success, false},
                                            {stuck, false, AXError::cannotComplete}}));
    EXPECT_EQ(recorder.cancelled, std::vector<WindowElement>{ep});
    // The cancelled minimise's window stays ours: the window manager may do it before the
    // cancellation, and a later run restores it then.
    EXPECT_EQ(ownership.ids(), (std::set<Identifier>{hidden, pending, stuck}));
}

}  // namespace
}  // namespace vormelo::testing
