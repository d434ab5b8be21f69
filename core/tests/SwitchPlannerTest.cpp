/*
 * Checks which windows SwitchPlanner would minimise or restore on a switch to another project. The
 * planner returns a list of actions and the tests compare it with the expected one, so no real
 * window is involved. The rule behind the cases is that it restores only what the manager itself
 * minimised.
 */
#include "core/SwitchPlanner.h"

#include <gtest/gtest.h>

namespace vormelo {
namespace {

// The two flags belong together: byManager tells whether a minimised window was hidden by the
// manager or by the user. Each window gets a new identifier, which is what ties an action to it.
ManagedWindow window(std::optional<Identifier> project, bool minimized, bool byManager,
                     bool fullScreen = false) {
    return {Identifier::random(),
            "App",
            "org.example.app",
            "Window",
            project,
            minimized,
            byManager,
            Rect{0, 0, 800, 600},
            {},
            "1",
            true,
            fullScreen};
}

TEST(SwitchPlannerTest, ActionsPerWindow) {
    const auto target = Identifier::random();
    const auto other = Identifier::random();
    // An empty identifier serves both as a window without a project and as the Unassigned
    // selection.
    const std::optional<Identifier> unassigned;
    using Kind = WindowAction::Kind;
    // An empty expected value means no action. Windows outside the target are minimised unless
    // they are already minimised or full screen. Unassigned windows are left alone, even when
    // Unassigned is the target, unless managesUnassigned is set.
    const struct {
        const char* name;
        ManagedWindow window;
        std::optional<Identifier> target;
        bool managesUnassigned;
        std::optional<Kind> expected;
    } cases[] = {
        {"target, visible", window(target, false, false), target, true, std::nullopt},
        {"target, hidden by us", window(target, true, true), target, true, Kind::restore},
        {"target, minimised by the user", window(target, true, false), target, true, std::nullopt},
        {"other, visible", window(other, false, false), target, false, Kind::minimize},
        {"other, minimised", window(other, true, false), target, true, std::nullopt},
        {"other, full screen", window(other, false, false, true), target, true, std::nullopt},
        {"unassigned, not managed", window(unassigned, false, false), target, false, std::nullopt},
        {"unassigned, managed", window(unassigned, false, false), target, true, Kind::minimize},
        {"unassigned selected, hidden unassigned", window(unassigned, true, true), unassigned, true,
         Kind::restore},
        {"unassigned selected, project window", window(other, false, false), unassigned, true,
         Kind::minimize},
        {"unassigned selected but not managed", window(unassigned, true, true), unassigned, false,
         std::nullopt},
    };
    for (const auto& c : cases) {
        const auto result = SwitchPlanner::actions({c.window}, c.target, c.managesUnassigned);
        if (c.expected) {
            // The whole list is compared, so an extra action fails the case too.
            EXPECT_EQ(result, (std::vector{WindowAction{*c.expected, c.window.id}})) << c.name;
        } else {
            EXPECT_TRUE(result.empty()) << c.name;
        }
    }
    EXPECT_TRUE(SwitchPlanner::actions({}, target, true).empty());
}

// Actions come in the order of the windows, with minimise and restore mixed. The third window is
// in the target and already visible, so the result covers windows 0, 1 and 3.
TEST(SwitchPlannerTest, ActionsFollowWindowOrder) {
    const auto target = Identifier::random();
    const auto other = Identifier::random();
    const std::vector windows = {window(other, false, false), window(target, true, true),
                                 window(target, false, false), window(other, false, false)};
    EXPECT_EQ(
        SwitchPlanner::actions(windows, target, true),
        (std::vector{WindowAction::minimize(windows[0].id), WindowAction::restore(windows[1].id),
                     WindowAction::minimize(windows[3].id)}));
}

// No target is involved here: windows 0 and 3 come back whatever their project. Window 1 was
// minimised by the user and window 2 is visible, so neither gets an action.
TEST(SwitchPlannerTest, RestoreActionsUndoOnlyOurMinimisations) {
    const std::vector windows = {
        window(std::nullopt, true, true), window(std::nullopt, true, false),
        window(Identifier::random(), false, false), window(Identifier::random(), true, true)};
    EXPECT_EQ(
        SwitchPlanner::restoreActions(windows),
        (std::vector{WindowAction::restore(windows[0].id), WindowAction::restore(windows[3].id)}));
}

}  // namespace
}  // namespace vormelo
