/*
 * Checks StateStore::validated in memory, without touching a file. The function has three ways to
 * deal with bad input: it refuses the state with a reason, it normalises a value by trimming or
 * clamping, or it repairs a reference that leads nowhere. The tests mostly start from the fixture
 * state, break one aspect and look at the returned copy, since the input itself is not changed.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/StateStore.h"
#include "core/tests/StateFixtures.h"

namespace vormelo {
namespace {

// A new random identifier on every call keeps added projects clear of the duplicate identifier
// rule. The default ratio of 0.6 lies within the limits.
Project project(const char* name, double ratio = 0.6) {
    return {Identifier::random(), name, "house", WindowLayout::grid, ratio};
}

TEST(StateValidationTest, ReasonsForInvalidStates) {
    // The lambdas capture nothing, so they fit a plain function pointer. The blank name holds
    // spaces and a line separator: trimming removes them all, which leaves 0 characters, below the
    // minimum of 1.
    const struct {
        const char* name;
        void (*spoil)(PersistentState&);
        const char* reason;
    } cases[] = {
        {"version 2", [](PersistentState& s) { s.version = 2; }, "unsupported version"},
        {"version 0", [](PersistentState& s) { s.version = 0; }, "unsupported version"},
        {"no projects", [](PersistentState& s) { s.projects.clear(); },
         "expected 1\u201312 projects"},
        {"13 projects",
         [](PersistentState& s) {
             // 13 is the first count above the limit of 12.
             while (s.projects.size() < 13)
                 s.projects.push_back(project("More"));
         },
         "expected 1\u201312 projects"},
        {"duplicate identifiers", [](PersistentState& s) { s.projects[1].id = s.projects[0].id; },
         "duplicate project identifiers"},
        {"blank name", [](PersistentState& s) { s.projects[1].name = "  \u2028 "; },
         "project name must have 1\u201364 characters"},
        {"65 characters", [](PersistentState& s) { s.projects[0].name = std::string(65, 'x'); },
         "project name must have 1\u201364 characters"},
        // Checks run in order: the version is reported before the projects.
        {"version and projects",
         [](PersistentState& s) {
             s.version = 3;
             s.projects.clear();
         },
         "unsupported version"},
    };
    for (const auto& c : cases) {
        // A fresh state per case, so damage from one entry cannot reach the next.
        auto state = fixtures::sampleState();
        c.spoil(state);
        const auto result = StateStore::validated(state);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().reason, c.reason) << c.name;
        // description() puts the fixed prefix before the bare reason, and this is the text a store
        // error shows as well.
        EXPECT_EQ(result.error().description(),
                  std::string("Saved settings are invalid: ") + c.reason);
    }
}

TEST(StateValidationTest, TrimsNamesAndAcceptsTheLimits) {
    auto state = fixtures::sampleState();
    state.projects[0].name = "  Work \n";
    // 70 characters in all, but 64 after trimming. It passes only because names are trimmed before
    // they are counted.
    state.projects[1].name = "   " + std::string(64, 'y') + "   ";
    auto result = StateStore::validated(state);
    ASSERT_TRUE(result) << result.error().reason;
    EXPECT_EQ(result.value().projects[0].name, "Work");
    EXPECT_EQ(result.value().projects[1].name, std::string(64, 'y'));

    // The 64 flags take 896 bytes and 256 code points, so a limit on either of those would refuse
    // the name. Only counting user-perceived characters accepts it.
    std::string emoji64;
    for (int i = 0; i < 64; ++i)
        emoji64 += "\U0001F3F3\uFE0F\u200D\U0001F308";  // rainbow flag: one character, 14 bytes
    state = fixtures::sampleState();
    state.projects[0].name = emoji64;
    EXPECT_TRUE(StateStore::validated(state)) << "64 emoji";
    // One more emoji makes 65 characters, the first length that is refused.
    state.projects[0].name = emoji64 + "\U0001F600";
    EXPECT_FALSE(StateStore::validated(state)) << "65 emoji";

    for (int count : {1, 12}) {
        state = fixtures::sampleState();
        // Cuts the list down to its first project, then fills it up to the count, which covers
        // both ends of the allowed range. References to the erased projects would be repaired, not
        // refused, so they do not disturb the result.
        state.projects.erase(state.projects.begin() + 1, state.projects.end());
        while (static_cast<int>(state.projects.size()) < count)
            state.projects.push_back(project("P"));
        EXPECT_TRUE(StateStore::validated(state)) << count << " projects";
    }
}

// Finite numbers are clamped: the ratio to 0.2–0.8, the gap to 0–32 and the threshold to 0.06–0.3.
// So a gap of -4 becomes 0 and one of 50 becomes 32. Numbers that are not finite get a fallback
// instead of the nearest limit: an infinite gap becomes 10, not 32, and a threshold of minus
// infinity becomes 0.12, not 0.06.
TEST(StateValidationTest, GuardsNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double ratio, gap, threshold;
        double expectedRatio, expectedGap, expectedThreshold;
    } cases[] = {
        {0.95, -4, 1, 0.8, 0, 0.3},
        {0.1, 50, 0.01, 0.2, 32, 0.06},
        {0.5, 7, 0.1, 0.5, 7, 0.1},
        {nan, inf, -inf, 0.6, 10, 0.12},
    };
    for (const auto& c : cases) {
        auto state = fixtures::sampleState();
        state.projects[0].mainRatio = c.ratio;
        state.settings.gap = c.gap;
        state.settings.projectSwipeThreshold = c.threshold;
        const auto result = StateStore::validated(state);
        ASSERT_TRUE(result);
        // Exact comparison of doubles works here because values are passed through or replaced by
        // a constant, with no arithmetic in between.
        EXPECT_EQ(result.value().projects[0].mainRatio, c.expectedRatio) << c.ratio;
        EXPECT_EQ(result.value().settings.gap, c.expectedGap) << c.gap;
        EXPECT_EQ(result.value().settings.projectSwipeThreshold, c.expectedThreshold)
            << c.threshold;
    }
}

TEST(StateValidationTest, RepairsBrokenReferences) {
    auto state = fixtures::sampleState();
    // An identifier that belongs to no project stands for one that was deleted.
    const auto deleted = Identifier::random();
    state.activeProjectID = deleted;
    state.previousProjectID = deleted;
    state.appRules.insert_or_assign("org.example.gone", deleted);
    // This rule points to an existing project and is still dropped, because its bundle identifier
    // is empty.
    state.appRules.insert_or_assign("", fixtures::work);
    state.windows[0].projectID = deleted;
    // The copy keeps the identifier of windows[1] and differs in its title, which shows below
    // which of the two was kept.
    auto duplicate = state.windows[1];
    duplicate.title = "a later copy";
    state.windows.push_back(duplicate);

    const auto result = StateStore::validated(state);
    ASSERT_TRUE(result);
    const auto& v = result.value();
    // A lost active project is replaced by the first one in the list, whereas a lost previous
    // project is simply cleared.
    EXPECT_EQ(v.activeProjectID, v.projects.front().id);
    EXPECT_FALSE(v.previousProjectID);
    EXPECT_EQ(v.appRules,
              (std::map<std::string, Identifier>{{"org.example.editor", fixtures::work}}));
    EXPECT_FALSE(v.windows[0].projectID);
    ASSERT_EQ(v.windows.size(), 2u) << "only the first window with an identifier survives";
    // The empty title is that of the earlier window, so the later copy was dropped.
    EXPECT_EQ(v.windows[1].title, "");
    EXPECT_TRUE(v.managesUnassignedWindows);
}

// An empty activeProjectID means that Unassigned is selected. Unassigned windows must then be
// managed, so validation turns the flag on.
TEST(StateValidationTest, UnassignedSelectionManagesUnassignedWindows) {
    auto state = fixtures::sampleState();
    state.activeProjectID.reset();
    state.managesUnassignedWindows = false;
    const auto result = StateStore::validated(state);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result.value().managesUnassignedWindows);

    // The flag in state is still false, as validation worked on a copy. With a project selected,
    // that choice is respected.
    state.activeProjectID = fixtures::work;
    EXPECT_FALSE(StateStore::validated(state).value().managesUnassignedWindows);
}

// Validation must return a valid state without any change, or saving and loading would slowly
// alter it. A default-constructed state has to be valid too.
TEST(StateValidationTest, ValidStateIsUnchanged) {
    const auto state = fixtures::sampleState();
    EXPECT_EQ(StateStore::validated(state).value(), state);
    const PersistentState fresh;
    EXPECT_EQ(StateStore::validated(fresh).value(), fresh);
}

}  // namespace
}  // namespace vormelo
