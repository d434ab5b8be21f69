/*
 * Answers come only from the values passed in; no state is kept or changed here. Both record
 * searches compare through `matches`, and `liveMatchCount` separates them: 1 suits `uniqueMatch`,
 * 2 or more `lookAlikeMatch`, and 0 gets nothing from either.
 */
#include "core/WindowAssignment.h"

#include <string>

#include "core/UnicodeText.h"

namespace vormelo {

std::optional<Identifier> WindowAssignment::project(std::string_view bundleID,
                                                    const PersistentState& state,
                                                    bool isInitialScan) {
    // A rule naming a project the state lacks falls through to automatic assignment, so its stale
    // identifier is not returned.
    if (auto rule = state.appRules.find(std::string(bundleID));
        rule != state.appRules.end() && state.hasProject(rule->second)) {
        return rule->second;
    }
    if (state.settings.autoAssignNewWindows && !isInitialScan)
        return state.activeProjectID;
    return std::nullopt;
}

bool WindowAssignment::matches(const SavedWindow& saved, std::string_view bundleID,
                               std::string_view title, std::string_view document,
                               std::int32_t processID, const std::optional<Instant>& launchDate) {
    // Two absent dates would compare equal, so the live date must be present; otherwise a reused
    // process number could match another process's record.
    return saved.processID == processID && canonicallyEqual(saved.bundleID, bundleID) &&
           launchDate && saved.launchDate == launchDate &&
           canonicallyEqual(saved.document, document) && canonicallyEqual(saved.title, title);
}

std::optional<SavedWindow> WindowAssignment::uniqueMatch(
    const std::vector<SavedWindow>& saved, std::string_view bundleID, std::string_view title,
    std::string_view document, std::int32_t processID, const std::optional<Instant>& launchDate,
    int liveMatchCount) {
    if (liveMatchCount != 1)
        return std::nullopt;
    std::optional<SavedWindow> found;
    for (const auto& record : saved) {
        if (!matches(record, bundleID, title, document, processID, launchDate))
            continue;
        // A second match makes the answer ambiguous, even when both records name the same project.
        if (found)
            return std::nullopt;
        found = record;
    }
    return found;
}

std::optional<SavedWindow> WindowAssignment::lookAlikeMatch(
    const std::vector<SavedWindow>& saved, std::string_view bundleID, std::string_view title,
    std::string_view document, std::int32_t processID, const std::optional<Instant>& launchDate,
    int liveMatchCount) {
    if (liveMatchCount < 2)
        return std::nullopt;
    std::optional<SavedWindow> first;
    for (const auto& record : saved) {
        if (!matches(record, bundleID, title, document, processID, launchDate))
            continue;
        // Later records are still checked against the first: projects P, P give the first record,
        // P, Q nothing. An absent project counts as a differing value too.
        if (!first)
            first = record;
        else if (record.projectID != first->projectID)
            return std::nullopt;
    }
    return first;
}

}  // namespace vormelo
