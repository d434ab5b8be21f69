/*
 * Checks two decisions about windows: which project a new window belongs to, and whether a live
 * window is the one a saved record describes. The first looks at the application rules before it
 * falls back to the active project. The second compares every identifying detail and gives up when
 * more than one window or record could be meant.
 */
#include "core/WindowAssignment.h"

#include <gtest/gtest.h>

namespace vormelo {
namespace {

TEST(WindowAssignmentTest, ProjectOfANewWindow) {
    PersistentState state;
    const auto active = *state.activeProjectID;
    const auto ruled = state.projects[2].id;
    // No project has this identifier, so the second rule leads nowhere and must be treated as if
    // there were no rule.
    const auto deleted = Identifier::random();
    state.appRules.insert_or_assign("org.example.ruled", ruled);
    state.appRules.insert_or_assign("org.example.stale", deleted);

    // A rule to an existing project wins whatever the three flags say. Without one, the active
    // project is used only if auto-assign is on, a project is selected and the window was not
    // found by the initial scan; otherwise the window stays unassigned. In the case-sensitivity
    // entry the scan flag rules out the fallback, so the result is empty.
    const struct {
        const char* name;
        const char* bundleID;
        bool autoAssign;
        bool unassignedSelected;
        bool initialScan;
        std::optional<Identifier> expected;
    } cases[] = {
        {"rule wins", "org.example.ruled", true, false, false, ruled},
        {"rule applies to scanned windows", "org.example.ruled", true, false, true, ruled},
        {"rule applies with auto-assign off", "org.example.ruled", false, false, false, ruled},
        {"rule applies with Unassigned selected", "org.example.ruled", true, true, false, ruled},
        {"stale rule: active project", "org.example.stale", true, false, false, active},
        {"no rule: active project", "org.example.new", true, false, false, active},
        {"no rule, Unassigned selected", "org.example.new", true, true, false, std::nullopt},
        {"no rule, auto-assign off", "org.example.new", false, false, false, std::nullopt},
        {"no rule, found by a scan", "org.example.new", true, false, true, std::nullopt},
        {"rule keys are case-sensitive", "ORG.example.ruled", true, false, true, std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case changes a copy, since a reset activeProjectID would otherwise carry over to
        // the later cases.
        auto s = state;
        s.settings.autoAssignNewWindows = c.autoAssign;
        if (c.unassignedSelected)
            s.activeProjectID.reset();
        EXPECT_EQ(WindowAssignment::project(c.bundleID, s, c.initialScan), c.expected) << c.name;
    }
}

class SavedWindowMatchTest : public testing::Test {
protected:
    // The record the tests compare with; its process 4242 and launch date together identify one
    // run of the application.
    SavedWindow saved{Identifier::random(),  "org.example.editor", "notes.txt", "",          4242,
                      Instant{787000000.25}, std::nullopt,         true,        std::nullopt};
    bool matches(const SavedWindow& s, const char* bundle, const char* title, const char* document,
                 std::int32_t pid, std::optional<Instant> launch) {
        return WindowAssignment::matches(s, bundle, title, document, pid, launch);
    }
};

TEST_F(SavedWindowMatchTest, MatchesOnlyTheSameWindowOfTheSameProcessInstance) {
    const auto launch = saved.launchDate;
    EXPECT_TRUE(matches(saved, "org.example.editor", "notes.txt", "", 4242, launch));
    EXPECT_TRUE(matches(saved, "org.example.editor", "notes.txt", "", 4242, launch));
    EXPECT_FALSE(matches(saved, "org.example.other", "notes.txt", "", 4242, launch));
    EXPECT_FALSE(matches(saved, "org.example.editor", "Notes.txt", "", 4242, launch));
    EXPECT_FALSE(matches(saved, "org.example.editor", "notes.txt", "file:///a", 4242, launch));
    EXPECT_FALSE(matches(saved, "org.example.editor", "notes.txt", "", 4243, launch));
    // Same process number, but a launch date that differs by 0.75. Systems reuse process numbers,
    // so the number alone does not prove that it is the same run.
    EXPECT_FALSE(matches(saved, "org.example.editor", "notes.txt", "", 4242, Instant{787000001}))
        << "the application restarted";
    EXPECT_FALSE(matches(saved, "org.example.editor", "notes.txt", "", 4242, std::nullopt))
        << "live launch date unknown";
    // A missing launch date never matches, not even another missing one, because two unknown dates
    // do not show that the run is the same.
    auto undated = saved;
    undated.launchDate.reset();
    EXPECT_FALSE(matches(undated, "org.example.editor", "notes.txt", "", 4242, launch));
    EXPECT_FALSE(matches(undated, "org.example.editor", "notes.txt", "", 4242, std::nullopt));

    auto accented = saved;
    accented.title = "caf\u00E9";
    EXPECT_TRUE(matches(accented, "org.example.editor", "cafe\u0301", "", 4242, launch))
        << "canonically equivalent titles match";
}

TEST_F(SavedWindowMatchTest, UniqueMatch) {
    const auto launch = saved.launchDate;
    auto other = saved;
    other.id = Identifier::random();
    other.title = "other.txt";
    // The list holds the saved records; liveCount is how many live windows share the details
    // looked for. A match needs exactly one fitting record and a count of exactly 1.
    auto unique = [&](const std::vector<SavedWindow>& list, int liveCount) {
        return WindowAssignment::uniqueMatch(list, "org.example.editor", "notes.txt", "", 4242,
                                             launch, liveCount);
    };
    // The record that does not fit comes first, so the search has to go past it.
    EXPECT_EQ(unique({other, saved}, 1), saved);
    EXPECT_FALSE(unique({other}, 1));
    EXPECT_FALSE(unique({saved}, 2)) << "two live windows share process, title and document";
    EXPECT_FALSE(unique({saved}, 0));
    // The twin differs only in its identifier, which is not part of the comparison. Both records
    // fit, and neither is picked.
    auto twin = saved;
    twin.id = Identifier::random();
    EXPECT_FALSE(unique({saved, twin}, 1)) << "two records match";
}

}  // namespace
}  // namespace vormelo
