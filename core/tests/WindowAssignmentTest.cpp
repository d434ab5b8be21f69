/*
 * Checks the three decisions about which project a window belongs to: rules and settings for a new
 * window, an exact match with a saved record, and a shared-out match for windows that look the
 * same. The first is a table run on copies of one state. The saved-record tests start from a
 * record that matches and change one thing at a time. The look-alike test runs a small simulated
 * scan, in which a record that has been taken is gone for the windows after it.
 */
#include "core/WindowAssignment.h"

#include <gtest/gtest.h>

namespace vormelo {
namespace {

TEST(WindowAssignmentTest, ProjectOfANewWindow) {
    PersistentState state;
    // Both reads rely on the default state: it must have an active project and at least three
    // projects.
    const auto active = *state.activeProjectID;
    const auto ruled = state.projects[2].id;
    // A fresh random identifier belongs to no project in the state, so the rule that uses it
    // points nowhere, like a rule that outlived its project.
    const auto deleted = Identifier::random();
    state.appRules.insert_or_assign("org.example.ruled", ruled);
    state.appRules.insert_or_assign("org.example.stale", deleted);

    // An absent `expected` means the window stays unassigned. In the last row the scan flag rules
    // out the active project, so the miscased key has nothing to fall back on.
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
        // Each case changes its own copy; otherwise a reset active project would carry over into
        // the rows after it.
        auto s = state;
        s.settings.autoAssignNewWindows = c.autoAssign;
        // "Unassigned" being selected is represented by the absence of an active project.
        if (c.unassignedSelected)
            s.activeProjectID.reset();
        EXPECT_EQ(WindowAssignment::project(c.bundleID, s, c.initialScan), c.expected) << c.name;
    }
}

class SavedWindowMatchTest : public testing::Test {
protected:
    // The record has no project and no frame, so these tests show that neither is needed for a
    // match.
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
    // The process number is the same but the launch date is 0.75 later, so an equal number alone
    // does not make it the same process.
    EXPECT_FALSE(matches(saved, "org.example.editor", "notes.txt", "", 4242, Instant{787000001}))
        << "the application restarted";
    EXPECT_FALSE(matches(saved, "org.example.editor", "notes.txt", "", 4242, std::nullopt))
        << "live launch date unknown";
    auto undated = saved;
    // A record without a launch date matches nothing, not even a live window whose date is also
    // unknown: two unknowns do not count as equal.
    undated.launchDate.reset();
    EXPECT_FALSE(matches(undated, "org.example.editor", "notes.txt", "", 4242, launch));
    EXPECT_FALSE(matches(undated, "org.example.editor", "notes.txt", "", 4242, std::nullopt));

    auto accented = saved;
    // One precomposed character here, but a plain "e" plus a combining accent in the live title.
    // The bytes differ, so a bytewise comparison would fail.
    accented.title = "caf\u00E9";
    EXPECT_TRUE(matches(accented, "org.example.editor", "cafe\u0301", "", 4242, launch))
        << "canonically equivalent titles match";
}

TEST_F(SavedWindowMatchTest, UniqueMatch) {
    const auto launch = saved.launchDate;
    auto other = saved;
    other.id = Identifier::random();
    other.title = "other.txt";
    // A result needs exactly one matching record and a live count of exactly 1; the checks below
    // break each condition separately.
    auto unique = [&](const std::vector<SavedWindow>& list, int liveCount) {
        return WindowAssignment::uniqueMatch(list, "org.example.editor", "notes.txt", "", 4242,
                                             launch, liveCount);
    };
    EXPECT_EQ(unique({other, saved}, 1), saved);
    EXPECT_FALSE(unique({other}, 1));
    EXPECT_FALSE(unique({saved}, 2)) << "two live windows share process, title and document";
    EXPECT_FALSE(unique({saved}, 0));
    auto twin = saved;
    // The twin differs only in its identifier, which matching ignores, so both records fit and
    // neither is chosen.
    twin.id = Identifier::random();
    EXPECT_FALSE(unique({saved, twin}, 1)) << "two records match";
}

// Live windows of one process with one title and document, met in scan order: each takes the
// look-alike match among the records no earlier window took, as a scan does.
std::vector<std::optional<SavedWindow>> lookAlikeScan(std::vector<SavedWindow> records,
                                                      int liveWindows) {
    std::vector<std::optional<SavedWindow>> taken;
    for (int i = 0; i < liveWindows; ++i) {
        // The count passed is the total for the whole scan, not the windows still to come. With
        // two windows, counting down would pass 1 for the second, and a count of 1 yields no
        // look-alike match.
        auto match =
            WindowAssignment::lookAlikeMatch(records, "org.mozilla.firefox", "Mozilla Firefox", "",
                                             4242, Instant{787000000.25}, liveWindows);
        // Without this, every window would be given the same first record. A refusal removes
        // nothing, so the next window faces the same ambiguity.
        if (match)
            std::erase(records, *match);
        taken.push_back(match);
    }
    return taken;
}

TEST(LookAlikeMatchTest, LookAlikesTakeTheRecordsOfTheirOneProjectInOrder) {
    const auto research = Identifier::random();
    const auto work = Identifier::random();
    // `n` varies the flag and the frame: 3 gives true and x = 30, 4 gives false and x = 40.
    // Look-alike records may therefore differ in both and still be handed out.
    auto record = [&](std::optional<Identifier> project, int n, const char* title) {
        return SavedWindow{Identifier::random(),
                           "org.mozilla.firefox",
                           title,
                           "",
                           4242,
                           Instant{787000000.25},
                           project,
                           n % 2 == 1,
                           Rect{double(10 * n), 20, 640, 480}};
    };
    auto firefox = [&](std::optional<Identifier> project, int n) {
        return record(project, n, "Mozilla Firefox");
    };
    const auto r0 = firefox(research, 0), r1 = firefox(research, 1), r2 = firefox(research, 2);
    const auto w0 = firefox(work, 3), w1 = firefox(work, 4);
    const auto u0 = firefox(std::nullopt, 5), u1 = firefox(std::nullopt, 6);
    const auto otherTitle = record(work, 7, "Downloads");
    auto restarted = r0;
    restarted.launchDate = Instant{787000999};  // the browser itself restarted: not a match

    // Records 0 to 6 belong to `research` and 7 to 9 to `work`.
    std::vector<SavedWindow> tenAcrossTwo;
    for (int n = 0; n < 10; ++n)
        tenAcrossTwo.push_back(firefox(n < 7 ? research : work, n));

    // `expected` has one entry per live window, in scan order. In the case with three windows and
    // two records, the third finds the list empty and gets nothing.
    const struct {
        const char* name;
        std::vector<SavedWindow> records;
        int liveWindows;
        std::vector<std::optional<SavedWindow>> expected;
    } cases[] = {
        {"two look-alikes, two records of one project", {r0, r1}, 2, {r0, r1}},
        {"two look-alikes, records of two projects", {r0, w0}, 2, {std::nullopt, std::nullopt}},
        {"a third record of another project is an ambiguity",
         {r0, r1, w0},
         2,
         {std::nullopt, std::nullopt}},
        {"more live windows than records", {r0, r1}, 3, {r0, r1, std::nullopt}},
        {"more records than live windows", {r0, r1, r2}, 2, {r0, r1}},
        {"records of other titles do not count",
         {otherTitle, r0, w0, r1},
         2,
         {std::nullopt, std::nullopt}},
        {"records of other titles are skipped", {otherTitle, r0, r1}, 2, {r0, r1}},
        {"records of another launch are skipped", {restarted, w0, w1}, 2, {w0, w1}},
        {"unassigned records agree with each other", {u0, u1}, 2, {u0, u1}},
        {"unassigned and assigned records disagree", {u0, r0}, 2, {std::nullopt, std::nullopt}},
        {"a single live window is left to uniqueMatch", {r0, r1}, 1, {std::nullopt}},
        {"no records", {}, 2, {std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lookAlikeScan(c.records, c.liveWindows), c.expected) << c.name;

    // Ten windows face ten records, so equal numbers are not enough: the records must also agree
    // on the project.
    for (const auto& match : lookAlikeScan(tenAcrossTwo, 10))
        EXPECT_FALSE(match) << "ten look-alikes across two projects: none is guessed";
}

}  // namespace
}  // namespace vormelo
