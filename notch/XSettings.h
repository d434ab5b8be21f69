#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vormelo {

// The integer setting `name` in the value of an XSETTINGS manager's _XSETTINGS_SETTINGS property
// (freedesktop XSETTINGS 0.5: byte order, serial, count, then typed name/value records). Nothing
// when the setting is missing, is not an integer, or the bytes are malformed in any way: the
// property is written by another program.
std::optional<std::int32_t> xsettingsInteger(std::span<const std::uint8_t> data,
                                             std::string_view name);

}  // namespace vormelo
