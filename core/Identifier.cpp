/*
 * Creates identifiers from kernel randomness and converts them to and from text, with the 16 bytes
 * in the same order as the digits. Parsing accepts both cases and writing uses upper case, so a
 * round trip normalises the text. The version and variant bits are set by random() but not checked
 * by parse().
 */
#include "core/Identifier.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <random>

namespace vormelo {

namespace {

// Fills the buffer from getrandom(2); falls back to std::random_device (which reads the same
// kernel source) on the rare kernels without the call.
void fillRandom(Identifier::Bytes& bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // The call may deliver fewer bytes than asked or be interrupted by a signal; either way
        // the loop resumes at the first unfilled byte.
        ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n > 0) {
            filled += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
    if (filled == bytes.size())
        return;
    // Starts over and overwrites bytes already filled, keeping the low 8 bits of each draw.
    std::random_device device;
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(device());
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr bool isHyphenPosition(std::size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

}  // namespace

Identifier Identifier::random() {
    Bytes bytes;
    fillRandom(bytes);
    // Keeps the low four bits and fixes the high ones: 0xAB becomes 0x4B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Identifier(bytes);
}

std::optional<Identifier> Identifier::parse(std::string_view text) {
    if (text.size() != 36)
        return std::nullopt;
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            continue;
        }
        int v = hexValue(text[i]);
        if (v < 0)
            return std::nullopt;
        // The first digit of a pair sets the high half and the second is merged in: "A7" gives
        // 160, then 167. The 36 characters less 4 hyphens make 32 digits, so the index stays below
        // 16.
        auto& byte = bytes[nibble / 2];
        byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? v << 4 : byte | v);
        ++nibble;
    }
    return Identifier(bytes);
}

std::string Identifier::string() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // These are byte indexes; in the text the hyphens land at 8, 13, 18 and 23, where parse()
        // expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out.push_back(digits[bytes_[i] >> 4]);
        out.push_back(digits[bytes_[i] & 0x0F]);
    }
    return out;
}

}  // namespace vormelo
