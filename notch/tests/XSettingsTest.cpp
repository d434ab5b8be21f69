/*
 * Checks xsettingsInteger() against values built with XSettingsBytes. One test reads integers back
 * from well-formed values in both byte orders; the other feeds it damaged, mismatched and
 * truncated ones and expects no result. Most damaged cases start from a correct value and
 * overwrite single bytes at known offsets, so they depend on the builder's record layout.
 */
#include "notch/XSettings.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "notch/tests/XSettingsBytes.h"

namespace vormelo {
namespace {

using testing::XSettingsBytes;
constexpr const char* animations = "Gtk/EnableAnimations";

std::optional<std::int32_t> read(const std::vector<std::uint8_t>& bytes) {
    return xsettingsInteger(bytes, animations);
}

TEST(XSettings, FindsTheIntegerAmongOtherRecordsInBothByteOrders) {
    for (const bool bigEndian : {false, true}) {
        const auto bytes = XSettingsBytes(bigEndian)
                               .string("Net/ThemeName", "Adwaita")
                               .colour("Gtk/Colour")
                               .integer("Net/DoubleClickTime", 400)
                               .integer(animations, 0)
                               .bytes();
        // The value is 0 on purpose: a found zero must differ from nothing found.
        EXPECT_EQ(read(bytes), 0) << bigEndian;
        EXPECT_EQ(xsettingsInteger(bytes, "Net/DoubleClickTime"), 400) << bigEndian;
        EXPECT_EQ(read(XSettingsBytes(bigEndian).integer(animations, 1).bytes()), 1);
        // The builder stores -5 as the unsigned 0xfffffffb, so this checks that the sign survives
        // the way back.
        EXPECT_EQ(read(XSettingsBytes(bigEndian).integer(animations, -5).bytes()), -5);
    }
}

TEST(XSettings, BadOrForeignBytesGiveNothing) {
    // The integer asked for is the second and last record, which the short-count case and the
    // truncations below rely on.
    const auto good = XSettingsBytes().string("Net/ThemeName", "Adwaita").integer(animations, 0);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"only the byte order", {0}},
        {"an unknown byte order",
         [&] {
             auto b = good.bytes();
             b[0] = 2;
             return b;
         }()},
        {"no settings", XSettingsBytes().bytes()},
        {"the name missing", XSettingsBytes().integer("Net/CursorBlink", 1).bytes()},
        {"the name as a string", XSettingsBytes().string(animations, "0").bytes()},
        {"the name as a colour", XSettingsBytes().colour(animations).bytes()},
        {"a count larger than the records",
         XSettingsBytes().integer("Net/CursorBlink", 1).claimCount(0xffffffff).bytes()},
        {"a count smaller than the records", good.bytes()},
        {"a string longer than the data",
         [&] {
             auto b =
                 XSettingsBytes().string("Net/ThemeName", "Adwaita").integer(animations, 0).bytes();
             // The string's length field follows the 12-byte header and its 24-byte record head.
             b[12 + 24] = 0xff;
             b[12 + 25] = 0xff;
             b[12 + 26] = 0xff;
             // The builder defaults to little-endian, so this is the high byte: the length becomes
             // 0x7fffffff, the largest positive signed 32-bit number.
             b[12 + 27] = 0x7f;
             return b;
         }()},
        {"a name longer than the data",
         [&] {
             auto b = XSettingsBytes().integer(animations, 0).bytes();
             // Bytes 2 and 3 of a record hold its name length, here raised to 65535.
             b[12 + 2] = 0xff;
             b[12 + 3] = 0xff;
             return b;
         }()},
        {"an unknown record type before it",
         [&] {
             auto b =
                 XSettingsBytes().string("Net/ThemeName", "Adwaita").integer(animations, 0).bytes();
             // A record's first byte is its type. The size of the value follows from it, so an
             // unknown type leaves no way to find the next record.
             b[12] = 9;
             return b;
         }()},
    };
    // Index 8 is "a count smaller than the records", whose table entry holds unchanged bytes that
    // would read as 0. A case inserted above it shifts this index.
    cases[8].bytes = [&] {
        auto b = good.bytes();
        b[8] = 1;  // claims one record; the one asked for is the second
        return b;
    }();
    for (const auto& c : cases)
        EXPECT_EQ(read(c.bytes), std::nullopt) << c.name;

    // Every truncation of a good value reads nothing or the value, never past the end.
    const auto bytes = good.bytes();
    // The full size is left out because it would read 0. The wanted value fills the last four of
    // the 80 bytes, so even a cut at 79 damages it.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        EXPECT_EQ(read(cut), std::nullopt) << size;
    }
}

}  // namespace
}  // namespace vormelo
