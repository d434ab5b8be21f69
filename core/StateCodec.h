#pragma once

#include <string>
#include <string_view>

#include "core/PersistentState.h"
#include "core/Result.h"

namespace vormelo {

// The settings file format, version 1: one JSON object, members sorted by key, pretty printed.
// Identifiers are upper-case strings, points in time seconds since 2001-01-01 UTC, rectangles
// [[x, y], [width, height]]; optional members are omitted when absent.

// The file's bytes for `state`; an error when a number cannot be written (not finite).
Result<std::string, std::string> encodeState(const PersistentState& state);

// The state the bytes describe, not yet validated; an error naming the first offending member.
// Any input yields one or the other.
Result<PersistentState, std::string> decodeState(std::string_view bytes);

}  // namespace vormelo
