/*
 * Feeds refusals, successes, display changes and window manager changes into a record of how
 * earlier requests fared, and reads the verdict back through mayAsk and outcome. Time comes from a
 * value the fixture holds, so a verdict can age without any waiting. Each report of a refusal
 * carries the displays it was planned for, and a report with an outdated value does not count.
 */
#include "access/x11/X11WindowManagerExperience.h"

#include <gtest/gtest.h>

namespace vormelo::x11 {
namespace {

using Experience = X11WindowManagerExperience;
using Outcome = Experience::Outcome;
constexpr auto placement = Experience::Trial::placement;

class ExperienceTest : public ::testing::Test {
protected:
    // The lambda below reads this member at each call, so adding to it moves the clock of
    // `experience`; otherwise time stands still.
    Experience::Clock::time_point now{};
    Experience experience{[this] { return now; }};
};

// A verdict against placement needs refused moves of two different windows, or three groups of
// moves that placed nothing; until then the window manager is asked again.
TEST_F(ExperienceTest, PlacementIsRefusedOnlyOnEvidenceThatLasts) {
    const struct {
        const char* what;
        std::vector<std::vector<xcb_window_t>> groups;
        bool verdict;
    } cases[] = {
        {"one window once", {{1}}, false},
        {"one window twice", {{1}, {1}}, false},
        {"one window three times", {{1}, {1}, {1}}, true},
        {"two windows in one group", {{1, 2}}, true},
        {"two windows one after the other", {{1}, {2}}, true},
        {"an empty group", {{}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new record for each row, so that refusals from one case cannot count in the next.
        Experience fresh{[this] { return now; }};
        bool verdict = false;
        // Only the answer to the last group is compared: for {1}, {1}, {1} that is the third call.
        for (const auto& group : c.groups)
            verdict = fresh.placementRefused(group, fresh.displays());
        EXPECT_EQ(verdict, c.verdict);
        EXPECT_EQ(fresh.mayAsk(placement), !c.verdict);
    }
}

TEST_F(ExperienceTest, AMoveCarriedOutDropsTheEvidence) {
    EXPECT_FALSE(experience.placementRefused({1}, experience.displays()));
    experience.learn(placement, Outcome::carriedOut);
    // Windows 1 and 2 in turn would make a verdict, so false shows that the success wiped out the
    // first refusal.
    EXPECT_FALSE(experience.placementRefused({2}, experience.displays()));
    EXPECT_TRUE(experience.mayAsk(placement));
}

// Moves planned for displays that changed meanwhile tell nothing, and a change of the displays
// has the window manager asked again.
TEST_F(ExperienceTest, DisplayChangesNeitherMakeNorKeepAVerdict) {
    const auto before = experience.displays();
    experience.displaysChanged();
    // Two windows in one group make a verdict at once when the displays are current.
    EXPECT_FALSE(experience.placementRefused({1, 2}, before)) << "begun before the change";
    EXPECT_TRUE(experience.mayAsk(placement));

    EXPECT_FALSE(experience.placementRefused({1}, experience.displays()));
    experience.displaysChanged();
    EXPECT_FALSE(experience.placementRefused({2}, experience.displays())) << "evidence dropped";

    ASSERT_TRUE(experience.placementRefused({3, 4}, experience.displays()));
    EXPECT_FALSE(experience.mayAsk(placement));
    experience.displaysChanged();
    EXPECT_EQ(experience.outcome(placement), Outcome::untried);
}

TEST_F(ExperienceTest, AVerdictAgainstPlacementIsTriedAgainAfterAWhile) {
    ASSERT_TRUE(experience.placementRefused({1, 2}, experience.displays()));
    // One second short of the lifetime the verdict still holds; at exactly the lifetime it has
    // lapsed.
    now += Experience::placementVerdictLifetime - std::chrono::seconds(1);
    EXPECT_EQ(experience.outcome(placement), Outcome::refused);
    now += std::chrono::seconds(1);
    EXPECT_EQ(experience.outcome(placement), Outcome::untried);
    // Tried again, and refused again: the same evidence is needed once more.
    EXPECT_FALSE(experience.placementRefused({1}, experience.displays()));
    EXPECT_TRUE(experience.placementRefused({2}, experience.displays()));
    EXPECT_EQ(experience.outcome(placement), Outcome::refused);
}

TEST_F(ExperienceTest, AnotherWindowManagerStartsWithNothingTried) {
    experience.windowManagerIs(10);
    ASSERT_TRUE(experience.placementRefused({1, 2}, experience.displays()));
    experience.learn(Experience::Trial::unlistedMinimize, Outcome::refused);
    // Naming the same window manager again must keep what was learnt; only another id clears it.
    experience.windowManagerIs(10);
    EXPECT_EQ(experience.outcome(placement), Outcome::refused);
    experience.windowManagerIs(11);
    EXPECT_EQ(experience.outcome(placement), Outcome::untried);
    EXPECT_EQ(experience.outcome(Experience::Trial::unlistedMinimize), Outcome::untried);
}

}  // namespace
}  // namespace vormelo::x11
