/*
 * Pins the defaults and the value semantics of the saved state: what a new state holds, which
 * project an unassigned view returns to, what counts as equal, and the names tied to each window
 * layout. Everything runs on values in memory, without files. Identifiers are random for each new
 * state, so the tests compare names and positions across states and use a copy where full equality
 * is wanted.
 */
#include "core/PersistentState.h"

#include <gtest/gtest.h>

#include "core/ManagedWindow.h"
#include "core/WindowLayout.h"

namespace vormelo {
namespace {

TEST(PersistentStateTest, NewStateHasThreeProjectsWithDevelopmentActive) {
    const PersistentState state;
    EXPECT_EQ(state.version, 1);
    ASSERT_EQ(state.projects.size(), 3u);
    const struct {
        const char* name;
        const char* symbol;
        WindowLayout layout;
    } expected[] = {{"Personal", "house", WindowLayout::freeform},
                    {"Development", "hammer", WindowLayout::mainAndStack},
                    {"Design", "paintbrush", WindowLayout::focus}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(state.projects[i].name, expected[i].name);
        EXPECT_EQ(state.projects[i].symbol, expected[i].symbol);
        EXPECT_EQ(state.projects[i].layout, expected[i].layout);
        // The comparison is exact, so the default has to be the very double that 0.6 gives, not a
        // computed value close to it.
        EXPECT_EQ(state.projects[i].mainRatio, 0.6);
    }
    // The identifier is random, so the active project can only be named by its position: index 1,
    // Development.
    EXPECT_EQ(state.activeProjectID, state.projects[1].id);
    EXPECT_FALSE(state.previousProjectID);
    EXPECT_FALSE(state.managesUnassignedWindows);
    EXPECT_TRUE(state.appRules.empty());
    EXPECT_EQ(state.settings, AppSettings());
    EXPECT_TRUE(state.windows.empty());
}

TEST(PersistentStateTest, EachNewStateHasItsOwnIdentifiers) {
    const PersistentState a, b;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(a.projects[i].name, b.projects[i].name);
        EXPECT_NE(a.projects[i].id, b.projects[i].id);
    }
    EXPECT_NE(a.projects[0].id, a.projects[1].id);
    // The random identifiers are enough to make two new states unequal. A fresh state therefore
    // cannot serve as the expected value for another one; only a copy can.
    EXPECT_NE(a, b);
    EXPECT_EQ(a, PersistentState(a));
}

TEST(PersistentStateTest, DefaultSettings) {
    const AppSettings s;
    EXPECT_EQ(s.gap, 10.0);
    EXPECT_TRUE(s.ridividazaEnabled);
    EXPECT_TRUE(s.autoAssignNewWindows);
    EXPECT_TRUE(s.seamResizingEnabled);
    EXPECT_FALSE(s.projectSwipeEnabled);
    EXPECT_FALSE(s.projectSwipeReversed);
    EXPECT_EQ(s.projectSwipeThreshold, 0.12);
}

// The return project is the previous one, but only while no project is active and the previous one
// is still in the list. The random identifier stands for a deleted project because no entry in
// projects carries it.
TEST(PersistentStateTest, UnassignedReturnProject) {
    PersistentState state;
    const auto first = state.projects[0].id;
    const auto deleted = Identifier::random();
    const struct {
        const char* name;
        std::optional<Identifier> active;
        std::optional<Identifier> previous;
        std::optional<Identifier> expected;
    } cases[] = {
        {"unassigned, previous exists", std::nullopt, first, first},
        {"unassigned, previous deleted", std::nullopt, deleted, std::nullopt},
        {"unassigned, no previous", std::nullopt, std::nullopt, std::nullopt},
        {"project selected", first, first, std::nullopt},
    };
    for (const auto& c : cases) {
        // One state serves all cases, so both identifiers are overwritten each round and nothing
        // carries over from the case before.
        state.activeProjectID = c.active;
        state.previousProjectID = c.previous;
        EXPECT_EQ(state.unassignedReturnProjectID(), c.expected) << c.name;
    }
}

TEST(PersistentStateTest, EqualityComparesEveryField) {
    const PersistentState base;
    // Works on a copy, so base stays untouched and each expectation below differs from it by a
    // single change. A new member of the state needs a line of its own here to be covered.
    auto changed = [&](auto change) {
        PersistentState copy = base;
        change(copy);
        return copy;
    };
    // Equality has to reach into the list elements: only the ratio of the last project moves, from
    // 0.6 to 0.5.
    EXPECT_NE(base, changed([](auto& s) { s.projects[2].mainRatio = 0.5; }));
    EXPECT_NE(base, changed([](auto& s) { s.activeProjectID.reset(); }));
    EXPECT_NE(base, changed([](auto& s) {
                  s.appRules.insert_or_assign("org.example.editor", s.projects[0].id);
              }));
    EXPECT_NE(base, changed([](auto& s) { s.settings.projectSwipeReversed = true; }));
    EXPECT_NE(base, changed([](auto& s) {
                  s.windows.push_back({Identifier::random(), "b", "t", "", 1, {}, {}, false, {}});
              }));
    EXPECT_NE(base, changed([](auto& s) { std::swap(s.projects[0], s.projects[1]); }))
        << "lists compare in order";

    SavedWindow w{Identifier::random(), "b", "t", "", 1, Instant{5}, {}, false, Rect{1, 2, 3, 4}};
    SavedWindow other = w;
    other.originalFrame.reset();
    EXPECT_NE(w, other);
    // Starting again from w restores originalFrame, so launchDate is the only difference left. 5
    // against 5.5 also shows that fractions count.
    other = w;
    other.launchDate = Instant{5.5};
    EXPECT_NE(w, other);

    ManagedWindow m{
        Identifier::random(), "App", "b", "t", {}, false, false, {}, {}, "1", true, false};
    ManagedWindow n = m;
    EXPECT_EQ(m, n);
    n.minimumSize.width = 1;
    EXPECT_NE(m, n);
}

TEST(WindowLayoutTest, NamesAndRawValues) {
    const struct {
        WindowLayout layout;
        const char* raw;
        const char* display;
        const char* symbol;
    } cases[] = {
        {WindowLayout::mainAndStack, "mainAndStack", "Main and stack",
         "rectangle.lefthalf.inset.filled"},
        {WindowLayout::sideBySide, "sideBySide", "Side by side", "rectangle.split.3x1"},
        {WindowLayout::grid, "grid", "Grid", "square.grid.2x2"},
        {WindowLayout::focus, "focus", "Focus", "rectangle.inset.filled"},
        {WindowLayout::freeform, "freeform", "Keep my layout", "macwindow.on.rectangle"},
    };
    std::size_t index = 0;
    for (const auto& c : cases) {
        // The array is walked in step with the table, so a row has to stand at the position its
        // layout has in allWindowLayouts.
        EXPECT_EQ(allWindowLayouts[index++], c.layout) << "declaration order";
        EXPECT_EQ(rawValue(c.layout), c.raw);
        EXPECT_EQ(displayName(c.layout), c.display);
        EXPECT_EQ(symbol(c.layout), c.symbol);
        EXPECT_EQ(windowLayoutFromRawValue(c.raw), c.layout);
    }
    // The lookup is exact: a different case, a trailing space or an empty text gives no layout
    // instead of the nearest match.
    for (const char* bad : {"MainAndStack", "", "grid ", "Grid"}) {
        EXPECT_FALSE(windowLayoutFromRawValue(bad)) << bad;
    }
}

}  // namespace
}  // namespace vormelo
