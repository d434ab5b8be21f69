// The batch hands window access groups of writes; these tests check what the grouping must keep:
// the plan's order, one outcome per attempted write, and the effect of a window's first action
// on its second.
#include "manager/ArrangementBatch.h"

#include <gtest/gtest.h>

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
        return fake_.setMinimized(e, minimized);
    }
    AXError leaveFullScreen(WindowElement e) override { return fake_.leaveFullScreen(e); }
    bool isMovable(WindowElement e) override { return fake_.isMovable(e); }

    std::vector<MinimizedChangeResult> setMinimizedEach(
        const std::vector<MinimizedChange>& changes) override {
        Group group;
        for (const auto& change : changes)
            group.emplace_back(change.element, change.minimized ? "minimize" : "restore");
        groups.push_back(group);
        return AccessibilityClient::setMinimizedEach(changes);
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
        auto now = std::make_shared<std::chrono::steady_clock::time_point>();
        const BatchClock instant{[now] { return *now; },
                                 [now](std::chrono::milliseconds d) { *now += d; }};
        return runArrangementBatch(recorder, handles, ownership, plan, instant);
    }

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

}  // namespace
}  // namespace vormelo::testing
