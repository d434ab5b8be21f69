/*
 * Feeds hand-made property bytes to the decoders and checks what comes out, with no X server
 * involved. Helpers build an owning Property from words, text or icon entries, and view() lends it
 * to the decoder under test together with the atom it should expect. A decoder answers with a
 * value only if type, format and length fit; otherwise the result is empty. Text is the lenient
 * case: bad bytes turn into replacement characters and the rest of the title survives. Other tests
 * pass the contents of /proc files and desktop entries as plain strings.
 */
#include "access/x11/X11PropertyDecoders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "access/x11/X11DesktopEntries.h"

namespace vormelo::x11 {
namespace {

// Atom numbers as a server would hand them out; only their distinctness matters here.
constexpr std::uint32_t utf8Atom = 300;
constexpr std::uint32_t stringAtom = 31;
constexpr std::uint32_t compoundAtom = 301;
constexpr std::uint32_t cardinalAtom = 6;
constexpr std::uint32_t atomAtom = 4;
constexpr std::uint32_t wmStateAtom = 302;
constexpr std::uint32_t sizeHintsAtom = 41;

// Holds the bytes that a PropertyBytes views.
struct Property {
    std::uint32_t type;
    std::uint8_t format;
    std::string bytes;
    // The view borrows the bytes, so the Property must outlive it; a temporary lives to the end of
    // the full expression, long enough for the decoder call around it. The last member is 0 for a
    // value that was fetched whole.
    PropertyBytes view() const { return {type, format, bytes, 0}; }
};

// Format 32 data is laid out as four bytes per value in host byte order. Values are signed so that
// a test can pass -1 and have the decoder meet 0xffffffff.
Property words(std::uint32_t type, const std::vector<std::int32_t>& values) {
    std::string bytes(values.size() * 4, '\0');
    // memcpy must not be given a null pointer even for zero bytes, and data() of an empty vector
    // may be null.
    if (!values.empty()) {
        std::memcpy(bytes.data(), values.data(), bytes.size());
    }
    return {type, 32, bytes};
}

Property text(std::uint32_t type, std::string bytes) {
    return {type, 8, std::move(bytes)};
}

// In these cases each byte outside a valid sequence becomes its own U+FFFD (EF BF BD): the cut E2
// 82 gives two, the surrogate ED A0 80 three, and F4 90 80 80 four. A NUL ends the text, which is
// why that input is built with an explicit length of 12.
TEST(X11PropertyDecodersTest, Utf8TextIsAlwaysValidAndBounded) {
    const struct {
        const char* name;
        std::string input;
        std::string expected;
    } cases[] = {
        {"plain", "Notes", "Notes"},
        {"multibyte", "K\xC3\xB6ln \xE2\x82\xAC", "K\xC3\xB6ln \xE2\x82\xAC"},
        {"stray bytes",
         "a\xFF\xFE"
         "b",
         "a\xEF\xBF\xBD\xEF\xBF\xBD"
         "b"},
        {"cut sequence", "ab\xE2\x82", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"ends at NUL", std::string("first\0second", 12), "first"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeUtf8Text(text(utf8Atom, c.input).view(), utf8Atom), c.expected) << c.name;
    }
}

TEST(X11PropertyDecodersTest, HugeTitlesAreCutAtACharacterBoundary) {
    std::string huge;
    for (int i = 0; i < 400000; ++i) {
        huge += "\xE2\x82\xAC";  // 3 bytes each: 4096 is not a multiple of 3
    }
    const auto decoded = decodeUtf8Text(text(utf8Atom, huge).view(), utf8Atom);
    ASSERT_TRUE(decoded);
    // With a limit of 4096 the cut falls at 4095, after 1365 whole characters; one more would end
    // at 4098.
    EXPECT_EQ(decoded->size(), maximumTextBytes / 3 * 3);
    EXPECT_EQ(sanitizedUtf8(*decoded), *decoded);
    // E9 grows to two bytes, and 4096 is even, so here the limit is met exactly. The cut has to
    // count output bytes and not input characters.
    EXPECT_EQ(latin1ToUtf8(std::string(1 << 20, '\xE9')).size(), maximumTextBytes);
}

// The property type picks the reader: stringAtom means Latin-1, utf8Atom UTF-8, and compoundAtom
// compound text, where bytes ahead of an escape sequence read as Latin-1. So E9 and C3 A9 both
// come out as C3 A9.
TEST(X11PropertyDecodersTest, LegacyTextFollowsItsType) {
    EXPECT_EQ(decodeText(text(stringAtom, "Caf\xE9").view(), stringAtom, utf8Atom, compoundAtom),
              "Caf\xC3\xA9");
    EXPECT_EQ(decodeText(text(utf8Atom, "Caf\xC3\xA9").view(), stringAtom, utf8Atom, compoundAtom),
              "Caf\xC3\xA9");
    EXPECT_EQ(decodeText(text(compoundAtom, "Caf\xE9").view(), stringAtom, utf8Atom, compoundAtom),
              "Caf\xC3\xA9");
    // Wrong format or an unknown type: not text.
    EXPECT_FALSE(decodeText(words(stringAtom, {65}).view(), stringAtom, utf8Atom, compoundAtom));
    EXPECT_FALSE(decodeText(text(cardinalAtom, "x").view(), stringAtom, utf8Atom, compoundAtom));
    EXPECT_FALSE(decodeUtf8Text(text(stringAtom, "x").view(), utf8Atom));
}

// xterm writes titles it cannot express in Latin-1 as compound text with UTF-8 segments.
TEST(X11PropertyDecodersTest, CompoundTextReadsLatin1AndUtf8Segments) {
    const std::string_view replacement = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        std::string expected;
    };
    // ESC % G starts a UTF-8 segment and ESC % @ ends it. ESC - A puts Latin-1 in the upper half
    // and ESC - B Latin-2, so E9 after -B is replaced while the same byte after -A reads as é. ESC
    // $ ) B selects a two-byte set, in which B0 A1 is one character and gets one replacement.
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"Caf\xE9", "Caf\xC3\xA9"},
        {"vormelo \x1b%G\xE2\x80\x94\x1b%@ git log", "vormelo \xE2\x80\x94 git log"},
        {"\x1b%G\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
        // A two-byte set we have no table for: one replacement per character, ASCII around it.
        {"a\x1b$)B\xB0\xA1"
         "b",
         "a" + std::string(replacement) + "b"},
        {"\x1b-B\xE9x\x1b-A\xE9", std::string(replacement) + "x\xC3\xA9"},
        // Direction controls are dropped; a cut escape ends the text.
        {"\x9B"
         "1]abc\x9B]",
         "abc"},
        {"abc\x1b", "abc"},
        {"abc\x1b%", "abc"},
        // Bad UTF-8 inside a segment, and an extended segment whose length overruns the data.
        {"\x1b%G\xFF\x1b%@ok", std::string(replacement) + "ok"},
        {"x\x1b%/1\xFF\xFF"
         "name\x02",
         "x" + std::string(replacement)},
    };
    // In the overrunning segment the two length bytes mean (0xFF - 128) * 128 + (0xFF - 128) =
    // 16383, far more than the five bytes that follow, so the rest becomes one replacement.
    for (const auto& c : cases)
        EXPECT_EQ(compoundTextToUtf8(c.bytes), c.expected) << c.bytes;
    // Long input is cut like every other title.
    EXPECT_LE(compoundTextToUtf8("\x1b%G" + std::string(1 << 20, 'x')).size(), maximumTextBytes);
}

TEST(X11PropertyDecodersTest, CardinalsNeedTypeFormatAndWholeValues) {
    EXPECT_EQ(decodeCardinals(words(cardinalAtom, {1, 2, 3}).view(), cardinalAtom),
              (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(decodeCardinal(words(cardinalAtom, {4242}).view(), cardinalAtom), 4242u);
    EXPECT_FALSE(decodeCardinal(words(cardinalAtom, {}).view(), cardinalAtom));
    EXPECT_FALSE(decodeCardinals(words(atomAtom, {1}).view(), cardinalAtom));
    EXPECT_FALSE(decodeCardinals(text(cardinalAtom, "abcd").view(), cardinalAtom));
    // Six bytes are one word and a half. The complete first word is not returned on its own.
    EXPECT_FALSE(decodeCardinals({cardinalAtom, 32, "abcdef", 0}, cardinalAtom));
    // Three values against a limit of 2 give nothing, not the first two.
    EXPECT_FALSE(decodeCardinals(words(cardinalAtom, {1, 2, 3}).view(), cardinalAtom, 2));
    EXPECT_FALSE(decodeCardinals({}, cardinalAtom));
}

// The state is the first word and the second may be missing, as the lone 0 shows. 2 is not among
// the accepted states, and -1 arrives as 0xffffffff, so a word must not be cast to WmState
// unchecked.
TEST(X11PropertyDecodersTest, WmStateAcceptsOnlyTheIcccmStates) {
    const struct {
        Property property;
        std::optional<WmState> expected;
    } cases[] = {
        {words(wmStateAtom, {1, 0}), WmState::normal},
        {words(wmStateAtom, {3, 0}), WmState::iconic},
        {words(wmStateAtom, {0}), WmState::withdrawn},
        {words(wmStateAtom, {2, 0}), std::nullopt},
        {words(wmStateAtom, {-1, 0}), std::nullopt},
        {words(wmStateAtom, {}), std::nullopt},
        {words(cardinalAtom, {1, 0}), std::nullopt},
        {text(wmStateAtom, "\x01\x00\x00\x00"), std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(decodeWmState(cases[i].property.view(), wmStateAtom), cases[i].expected) << i;
    }
}

TEST(X11PropertyDecodersTest, WmClassSplitsInstanceAndClass) {
    // The length of 12 counts both NULs; a plain literal would end at the first one and lose the
    // class.
    const auto both =
        decodeWmClass(text(stringAtom, std::string("xterm\0XTerm\0", 12)).view(), stringAtom);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->instanceName, "xterm");
    EXPECT_EQ(both->className, "XTerm");
    const auto instanceOnly = decodeWmClass(text(stringAtom, "lonely").view(), stringAtom);
    ASSERT_TRUE(instanceOnly);
    EXPECT_EQ(instanceOnly->className, "");
    // Two empty names identify nothing, so the result is empty rather than a pair of empty
    // strings.
    EXPECT_FALSE(decodeWmClass(text(stringAtom, std::string("\0\0", 2)).view(), stringAtom));
    EXPECT_FALSE(decodeWmClass(words(stringAtom, {1}).view(), stringAtom));
}

// Builds the 18 words of WM_SIZE_HINTS. Word 0 holds the flags: 16 for the minimum in words 5 and
// 6, 32 for the maximum in 7 and 8, 64 for the increment in 9 and 10, 256 for the base size in 15
// and 16. An index in fields must stay below 18.
std::vector<std::int32_t> hints(std::int32_t flags, std::vector<std::pair<int, int>> fields) {
    std::vector<std::int32_t> values(18, 0);
    values[0] = flags;
    for (const auto& [index, value] : fields) {
        values[static_cast<std::size_t>(index)] = value;
    }
    return values;
}

TEST(X11PropertyDecodersTest, SizeHintsIgnoreAbsurdValues) {
    const auto decode = [](const std::vector<std::int32_t>& values) {
        return decodeSizeHints(words(sizeHintsAtom, values).view(), sizeHintsAtom);
    };
    const auto plain =
        decode(hints(16 | 32 | 64 | 256,
                     {{5, 200}, {6, 100}, {7, 800}, {8, 600}, {9, 6}, {10, 13}, {15, 4}, {16, 2}}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->minimum, (Size{200, 100}));
    EXPECT_EQ(plain->maximum, (Size{800, 600}));
    EXPECT_EQ(plain->increment, (Size{6, 13}));
    EXPECT_EQ(plain->base, (Size{4, 2}));
    EXPECT_FALSE(plain->fixedSize());

    const auto fixed = decode(hints(16 | 32, {{5, 300}, {6, 200}, {7, 300}, {8, 200}}));
    ASSERT_TRUE(fixed);
    EXPECT_TRUE(fixed->fixedSize());

    // Flags off: values are not given, whatever they hold.
    const auto unflagged = decode(hints(0, {{5, 200}, {6, 100}}));
    ASSERT_TRUE(unflagged);
    EXPECT_FALSE(unflagged->minimum);

    // One bad side drops the whole pair: the minimum goes because of -50 although 100 would do,
    // the maximum because of 70000, the increment for 0 and -3, the base for -1. The hints as such
    // still decode.
    const auto absurd =
        decode(hints(16 | 32 | 64 | 256,
                     {{5, -50}, {6, 100}, {7, 70000}, {8, 600}, {9, 0}, {10, -3}, {15, -1}}));
    ASSERT_TRUE(absurd);
    EXPECT_FALSE(absurd->minimum);
    EXPECT_FALSE(absurd->maximum);
    EXPECT_FALSE(absurd->increment);
    EXPECT_FALSE(absurd->base);

    // A maximum below the minimum contradicts it: the minimum of 500 stays and the maximum of 100
    // is dropped.
    const auto inverted = decode(hints(16 | 32, {{5, 500}, {6, 500}, {7, 100}, {8, 100}}));
    ASSERT_TRUE(inverted);
    EXPECT_EQ(inverted->minimum, (Size{500, 500}));
    EXPECT_FALSE(inverted->maximum);

    // Base size stands in for a missing minimum (ICCCM).
    EXPECT_EQ(decode(hints(256, {{15, 40}, {16, 30}}))->smallestSize(), (Size{40, 30}));

    // The old 15-value layout has no base size; fewer values are truncated.
    auto old = hints(16 | 256, {{5, 10}, {6, 10}});
    // Words 0 to 14 remain. Flag 256 is still set, but words 15 and 16 are gone, so the flag alone
    // must not lead to a read past the end.
    old.resize(15);
    ASSERT_TRUE(decode(old));
    EXPECT_FALSE(decode(old)->base);
    old.resize(14);
    EXPECT_FALSE(decode(old));
    EXPECT_FALSE(decodeSizeHints(words(cardinalAtom, hints(16, {})).view(), sizeHintsAtom));
}

// The order is left, right, top, bottom, so 20 is the top. -2 read as a cardinal is 4294967294 and
// is refused as a size no frame has.
TEST(X11PropertyDecodersTest, FrameExtentsNeedFourSaneValues) {
    EXPECT_EQ(decodeFrameExtents(words(cardinalAtom, {1, 2, 20, 4}).view(), cardinalAtom),
              (FrameExtents{1, 2, 20, 4}));
    EXPECT_FALSE(decodeFrameExtents(words(cardinalAtom, {1, 2, 20}).view(), cardinalAtom));
    EXPECT_FALSE(decodeFrameExtents(words(cardinalAtom, {1, -2, 20, 4}).view(), cardinalAtom));
    EXPECT_FALSE(decodeFrameExtents(words(atomAtom, {1, 2, 3, 4}).view(), cardinalAtom));
}

TEST(X11PropertyDecodersTest, AHiddenMarkIsOneIdentifierAndNothingElse) {
    const std::string id = "0F6A3E0C-54B4-4C4E-9D0B-6C9B8E2A7F11";
    EXPECT_EQ(decodeHiddenMark(text(stringAtom, id).view(), stringAtom), Identifier::parse(id));
    EXPECT_EQ(decodeHiddenMark(text(stringAtom, "0f6a3e0c-54b4-4c4e-9d0b-6c9b8e2a7f11").view(),
                               stringAtom),
              Identifier::parse(id));
    // Nine words make 36 bytes, the length of an identifier, so the byte count alone does not rule
    // that entry out.
    const std::vector<Property> noMarks{
        {0, 0, ""},                                                // absent
        text(utf8Atom, id),                                        // another type
        words(stringAtom, {1, 2, 3, 4, 5, 6, 7, 8, 9}),            // another format
        text(stringAtom, id + "X"),                                // longer
        text(stringAtom, id.substr(0, 35)),                        // shorter
        text(stringAtom, "0F6A3E0C-54B4-4C4E-9D0B-6C9B8E2A7FZZ"),  // not hexadecimal
        text(stringAtom, std::string(36, '\0')),
    };
    for (std::size_t i = 0; i < noMarks.size(); ++i)
        EXPECT_FALSE(decodeHiddenMark(noMarks[i].view(), stringAtom)) << i;
    // A value longer than what was asked for is no mark either.
    EXPECT_FALSE(decodeHiddenMark({stringAtom, 8, id, 4}, stringAtom));
}

TEST(X11PropertyDecodersTest, ProcessStartTimeFromProcFiles) {
    const std::string procStat = "cpu  1 2 3\nbtime 1700000000\nprocesses 5\n";
    // Field 22 (start time) is 12345 ticks; the name holds spaces and a parenthesis.
    const std::string pidStat =
        "4242 (my (odd) app) S 1 4242 4242 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 12345 1000 "
        "50 18446744073709551615";
    // The start is btime, the boot time in seconds since the epoch, plus field 22 divided by the
    // ticks per second: 12345 / 100 = 123.45. Fields have to be counted from the last closing
    // parenthesis; splitting the whole line at spaces would be off by two with this name.
    const auto start = decodeProcessStartTime(pidStat, procStat, 100);
    ASSERT_TRUE(start);
    EXPECT_DOUBLE_EQ(start->unixSeconds(), 1700000000.0 + 123.45);

    EXPECT_FALSE(decodeProcessStartTime(pidStat, "cpu 1 2 3\n", 100));
    EXPECT_FALSE(decodeProcessStartTime("4242 (cut) S 1 2", procStat, 100));
    EXPECT_FALSE(decodeProcessStartTime("no parenthesis at all", procStat, 100));
    // The tick rate is a divisor, so 0 has to be refused.
    EXPECT_FALSE(decodeProcessStartTime(pidStat, procStat, 0));
    // Field 22 is 12x45 here; it has to be a number to its last character, and not be read as 12.
    EXPECT_FALSE(decodeProcessStartTime("1 (x) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 12x45 1",
                                        procStat, 100));
    EXPECT_FALSE(decodeProcessStartTime("", "", 100));
}

// _NET_WM_ICON values: each entry is width, height and `pixels` pixels of one colour
// (width × height unless the entry lies about its length).
struct IconEntry {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t colour;
    std::optional<std::size_t> pixels = std::nullopt;
};

Property iconList(const std::vector<IconEntry>& entries, std::uint32_t type = cardinalAtom) {
    std::vector<std::uint32_t> values;
    for (const auto& entry : entries) {
        values.push_back(entry.width);
        values.push_back(entry.height);
        // The product is taken as size_t so it does not wrap. Entries with huge sides must set
        // pixels, or 65536 by 65536 would ask for 4294967296 words.
        values.insert(values.end(), entry.pixels.value_or(std::size_t{entry.width} * entry.height),
                      entry.colour);
    }
    std::string bytes(values.size() * 4, '\0');
    if (!values.empty()) {
        std::memcpy(bytes.data(), values.data(), bytes.size());
    }
    return {type, 32, bytes};
}

// The list is read front to back and ends at the first entry that is cut short or has an
// unacceptable side; what came before stays usable. Among those the smallest that covers the size
// in width and height wins, else the one with the largest area.
TEST(X11PropertyDecodersTest, WindowIconsGiveTheBestCompleteImageOrNothing) {
    constexpr std::uint32_t red = 0xffff0000, green = 0xff00ff00, blue = 0xff0000ff;
    constexpr std::uint32_t yellow = 0x80ffff00;  // half transparent: alpha is kept as it is
    const std::vector<IconEntry> sizes = {{16, 16, red}, {64, 64, blue}, {32, 32, green}};
    struct Expected {
        int width;
        int height;
        std::uint32_t colour;
    };
    struct Case {
        const char* what;
        Property property;
        int size;
        std::optional<Expected> icon;
    };
    // For size 30 neither 48x16 nor 20x20 covers, and 768 pixels beat 400. In 32 bits 65536 *
    // 65536 wraps to 0 and 0xffffffff squared to 1, so the four pixels given would then seem
    // enough. The 64x64 image with 4095 pixels is one short.
    const Case cases[] = {
        {"the one image", iconList({{16, 16, red}}), 16, Expected{16, 16, red}},
        {"smallest that covers the size", iconList(sizes), 24, Expected{32, 32, green}},
        {"an exact size", iconList(sizes), 32, Expected{32, 32, green}},
        {"larger than all: the largest", iconList(sizes), 100, Expected{64, 64, blue}},
        {"no size asked: the smallest", iconList(sizes), 0, Expected{16, 16, red}},
        {"negative size: the smallest", iconList(sizes), -8, Expected{16, 16, red}},
        {"both sides must cover the size", iconList({{48, 16, yellow}, {20, 20, red}}), 18,
         Expected{20, 20, red}},
        {"none covers: the largest area", iconList({{48, 16, yellow}, {20, 20, red}}), 30,
         Expected{48, 16, yellow}},
        {"the largest accepted side", iconList({{largestIconSide, 1, red}}), 16,
         Expected{1024, 1, red}},
        {"complete images before a truncated one", iconList({{16, 16, red}, {64, 64, blue, 3}}), 48,
         Expected{16, 16, red}},
        {"complete images before a zero-sized one",
         iconList({{16, 16, red}, {0, 16, blue}, {32, 32, green}}), 32, Expected{16, 16, red}},
        {"a trailing lone word is ignored",
         [] {
             auto property = iconList({{16, 16, red}});
             // A width without a height is not even a header, so it ends the list without harming
             // the image ahead.
             property.bytes.append(4, '\x07');
             return property;
         }(),
         16, Expected{16, 16, red}},
        {"no property", Property{0, 0, ""}, 16, std::nullopt},
        {"empty", iconList({}), 16, std::nullopt},
        {"a header without pixels", iconList({{16, 16, red, 0}}), 16, std::nullopt},
        {"one word", words(cardinalAtom, {16}), 16, std::nullopt},
        {"zero width", iconList({{0, 16, red}}), 16, std::nullopt},
        {"zero height", iconList({{16, 0, red}}), 16, std::nullopt},
        {"a side beyond the limit", iconList({{largestIconSide + 1, 1, red}}), 16, std::nullopt},
        {"sides whose product overflows 32 bits", iconList({{65536, 65536, red, 4}}), 16,
         std::nullopt},
        {"sides of 0xffffffff", iconList({{0xffffffff, 0xffffffff, red, 4}}), 16, std::nullopt},
        {"a truncated last image", iconList({{64, 64, blue, 4095}}), 64, std::nullopt},
        {"wrong type", iconList({{16, 16, red}}, atomAtom), 16, std::nullopt},
        {"wrong format", Property{cardinalAtom, 8, iconList({{1, 1, red}}).bytes}, 16,
         std::nullopt},
        {"bytes that are not whole words", Property{cardinalAtom, 32, std::string(13, '\x01')}, 1,
         std::nullopt},
    };
    for (const auto& c : cases) {
        const auto icon = decodeWindowIcon(c.property.view(), cardinalAtom, c.size);
        ASSERT_EQ(icon.has_value(), c.icon.has_value()) << c.what;
        if (!icon) {
            continue;
        }
        EXPECT_EQ(icon->width, c.icon->width) << c.what;
        EXPECT_EQ(icon->height, c.icon->height) << c.what;
        // One colour fills an image, so a start at the wrong offset would bring in a header word
        // or a neighbour's colour.
        EXPECT_EQ(icon->pixels,
                  std::vector<std::uint32_t>(
                      static_cast<std::size_t>(c.icon->width * c.icon->height), c.icon->colour))
            << c.what;
    }
}

TEST(X11PropertyDecodersTest, WindowIconPixelsStayInRowOrder) {
    // The header says 3 by 2, then come six different pixels; single-coloured images could not
    // show a swapped order.
    const std::vector<std::uint32_t> values = {3, 2, 1, 2, 3, 4, 5, 6};
    Property property{cardinalAtom, 32, std::string(values.size() * 4, '\0')};
    std::memcpy(property.bytes.data(), values.data(), property.bytes.size());
    // Size 3 is not covered by a height of 2, so the image is taken as the largest there is.
    const auto icon = decodeWindowIcon(property.view(), cardinalAtom, 3);
    ASSERT_TRUE(icon);
    EXPECT_EQ(*icon, (ArgbImage{3, 2, {1, 2, 3, 4, 5, 6}}));
}

// Only keys inside [Desktop Entry] count: "New Window" from the action group does not replace the
// name, and Name[de] is a separate key.
TEST(X11PropertyDecodersTest, DesktopEntriesNameVisibleApplications) {
    const auto entry = parseDesktopEntry(
        "# comment\n[Desktop Entry]\nType=Application\nName=Text Editor\nName[de]=Editor\n"
        "StartupWMClass=Gedit\n[Desktop Action new]\nName=New Window\n",
        "org.gnome.gedit");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, "org.gnome.gedit");
    EXPECT_EQ(entry->name, "Text Editor");
    EXPECT_EQ(entry->startupWMClass, "Gedit");
    EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nType=Link\nName=x\n", "a"));
    EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nType=Application\nHidden=true\n", "a"));
    EXPECT_FALSE(parseDesktopEntry("Type=Application\nName=x\n", "a"));
    EXPECT_FALSE(parseDesktopEntry(std::string("\0\xff[", 3), "a"));

    // A subdirectory becomes part of the id with a dash for the slash, an absolute path loses its
    // directories, and an id without the suffix comes back unchanged.
    EXPECT_EQ(desktopFileId("kde/org.kde.konsole.desktop"), "kde-org.kde.konsole");
    EXPECT_EQ(desktopFileId("/usr/share/applications/org.kde.konsole.desktop"), "org.kde.konsole");
    EXPECT_EQ(desktopFileId("org.kde.konsole"), "org.kde.konsole");
}

}  // namespace
}  // namespace vormelo::x11
