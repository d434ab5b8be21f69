#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vormelo {

// `text` (UTF-8) without the white space and line breaks at both ends: Unicode category Zs, tab,
// U+000A … U+000D, U+0085, U+2028 and U+2029. Invalid UTF-8 is left in place.
std::string trimmedName(std::string_view text);

// The number of user-perceived characters (extended grapheme clusters) in `text` (UTF-8).
std::size_t graphemeCount(std::string_view text);

// Whether two texts are equal up to Unicode canonical equivalence ("é" precomposed or as "e" and
// a combining accent); no case folding, no trimming.
bool canonicallyEqual(std::string_view a, std::string_view b);

// Whether an already trimmed name has 1 to 64 characters.
bool isValidProjectName(std::string_view trimmed);

}  // namespace vormelo
