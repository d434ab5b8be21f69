#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/Instant.h"
#include "core/PersistentState.h"
#include "core/SavedWindow.h"

namespace vormelo {

// Which project a newly met window joins, and which saved record a live window continues.
namespace WindowAssignment {

// The application's rule wins (when its project exists); otherwise a window seen being created
// joins the active project when automatic assignment is on. `isInitialScan` is true for windows
// found by a scan rather than seen being created.
std::optional<Identifier> project(std::string_view bundleID, const PersistentState& state,
                                  bool isInitialScan);

// Whether a live window with these properties is the window `saved` describes: same
// application, same process instance (identifier and launch date), same document and title.
bool matches(const SavedWindow& saved, std::string_view bundleID, std::string_view title,
             std::string_view document, std::int32_t processID,
             const std::optional<Instant>& launchDate);

// The one saved record the live window continues, when that is unambiguous: the live window is
// the only one of its process with that title and document (`liveMatchCount` 1) and exactly one
// record matches it.
std::optional<SavedWindow> uniqueMatch(const std::vector<SavedWindow>& saved,
                                       std::string_view bundleID, std::string_view title,
                                       std::string_view document, std::int32_t processID,
                                       const std::optional<Instant>& launchDate,
                                       int liveMatchCount);

// The saved record one of several live windows that look the same (`liveMatchCount` 2 or more:
// same process, title and document) continues: the first record that matches, when every
// matching record names the same project. Records of two projects leave the window unmatched,
// since nothing tells which window belonged where. The caller leaves out the records earlier
// look-alikes took, so that they take the records in order, one each.
std::optional<SavedWindow> lookAlikeMatch(const std::vector<SavedWindow>& saved,
                                          std::string_view bundleID, std::string_view title,
                                          std::string_view document, std::int32_t processID,
                                          const std::optional<Instant>& launchDate,
                                          int liveMatchCount);

}  // namespace WindowAssignment

}  // namespace vormelo
