#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vormelo {

// A random 128-bit identifier (RFC 4122 version 4). Written in the canonical upper-case
// hyphenated form; read in either case.
class Identifier {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // A new identifier from the operating system's random source.
    static Identifier random();
    // The identifier written as 8-4-4-4-12 hexadecimal digits, or nothing.
    static std::optional<Identifier> parse(std::string_view text);
    static Identifier fromBytes(const Bytes& bytes) { return Identifier(bytes); }

    std::string string() const;
    const Bytes& bytes() const { return bytes_; }

    auto operator<=>(const Identifier&) const = default;

private:
    explicit Identifier(const Bytes& bytes) : bytes_(bytes) {}
    Bytes bytes_{};
};

}  // namespace vormelo

template <>
struct std::hash<vormelo::Identifier> {
    std::size_t operator()(const vormelo::Identifier& id) const noexcept {
        std::size_t h = 0;
        for (auto b : id.bytes())
            h = h * 131 + b;
        return h;
    }
};
