/*
 * Turns raw property bytes and /proc text into checked values, giving nothing or cleaned text when
 * the input does not fit. Property decoders test type and format before they interpret the data,
 * and 32-bit values are copied out with memcpy because a byte view promises no alignment. Text
 * passes through one of three converters that stop at the first NUL and share one length limit;
 * decodeText picks the converter by property type. No state is kept between calls, so each result
 * depends on the arguments alone.
 */
#include "access/x11/X11PropertyDecoders.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>

namespace vormelo::x11 {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::int32_t largestWindowSide = 32767;

// Appends `character` unless the text would outgrow the limit; returns whether it fitted.
bool appendLimited(std::string& text, std::string_view character) {
    // The test comes before the append, so a character is kept whole or left out: at 4095 bytes a
    // two-byte character is refused and the text stays at 4095.
    if (text.size() + character.size() > maximumTextBytes) {
        return false;
    }
    text.append(character);
    return true;
}

std::string_view untilNul(std::string_view bytes) {
    // Without a NUL, find gives npos and substr returns the whole view.
    return bytes.substr(0, bytes.find('\0'));
}

// Length of the valid UTF-8 sequence at the start of `bytes`, or 0 when it is not valid
// (overlong forms, surrogates and values beyond U+10FFFF are invalid).
std::size_t validSequenceLength(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // Reads the first byte unchecked, so callers must pass at least one byte.
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t value = 0;
    if (lead < 0x80) {
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the data is invalid; this test also keeps the loop below
    // within the view.
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (byte(i) & 0x3Fu);
    }
    // Indexed by sequence length, the smallest value that needs that many bytes. C0 80 decodes to
    // 0, which is below 0x80, and is refused as overlong.
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    return length;
}

bool isType(const PropertyBytes& property, std::uint32_t type, std::uint8_t format) {
    return property.type == type && property.format == format;
}

std::vector<std::int32_t> signedValues(std::string_view data) {
    std::vector<std::int32_t> values(data.size() / 4);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!values.empty()) {
        std::memcpy(values.data(), data.data(), values.size() * 4);
    }
    return values;
}

std::optional<Size> hintSize(std::int32_t width, std::int32_t height, std::int32_t smallest) {
    // Both sides stand or fall together: one side out of range discards the pair. Callers pass 0
    // as the smallest value where zero is meaningful and 1 where it is not.
    if (width < smallest || height < smallest || width > largestWindowSide ||
        height > largestWindowSide) {
        return std::nullopt;
    }
    return Size{static_cast<double>(width), static_cast<double>(height)};
}

template <typename Number>
std::optional<Number> parseNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number. "12x", an empty text, leading spaces and values too large
    // for the type all give nothing.
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string sanitizedUtf8(std::string_view bytes) {
    bytes = untilNul(bytes);
    std::string text;
    text.reserve(std::min(bytes.size(), maximumTextBytes));
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = validSequenceLength(bytes.substr(i));
        const auto character = length == 0 ? replacementCharacter : bytes.substr(i, length);
        if (!appendLimited(text, character)) {
            break;
        }
        // An invalid sequence costs only its first byte, so a good character behind it survives:
        // C3 41 becomes U+FFFD followed by "A".
        i += length == 0 ? 1 : length;
    }
    return text;
}

std::string latin1ToUtf8(std::string_view bytes) {
    bytes = untilNul(bytes);
    std::string text;
    for (const char c : bytes) {
        const auto code = static_cast<unsigned char>(c);
        char encoded[2];
        std::size_t length = 1;
        if (code < 0x80) {
            encoded[0] = c;
        } else {
            // Codes from 0x80 up need two bytes, the top two bits in the first and the low six in
            // the second: 0xE9 becomes C3 A9.
            encoded[0] = static_cast<char>(0xC0 | (code >> 6));
            encoded[1] = static_cast<char>(0x80 | (code & 0x3F));
            length = 2;
        }
        if (!appendLimited(text, std::string_view(encoded, length))) {
            break;
        }
    }
    return text;
}

std::string compoundTextToUtf8(std::string_view bytes) {
    bytes = untilNul(bytes);
    constexpr char escape = '\x1b';
    constexpr unsigned char controlSequence = 0x9B;  // CSI: direction changes, ignored
    // What the left (GL, 0x21-0x7E) and right (GR, 0xA0-0xFF) halves mean at the moment: the
    // defaults ASCII and Latin-1, or a set we cannot read, one or two bytes a character.
    enum class Half { ascii, latin1, unreadable, unreadableDouble };
    // Escape sequences change these two as the text is read, and a change holds until the next one
    // for the same half.
    Half left = Half::ascii;
    Half right = Half::latin1;
    std::string utf8;
    std::size_t i = 0;
    const auto unreadable = [&](Half half) {
        utf8 += replacementCharacter;
        // A two-byte character cut off at the end moves the index one past the data, which the
        // loop condition tolerates.
        i += half == Half::unreadableDouble ? 2 : 1;
    };
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (bytes[i] == escape) {
            // ESC, intermediate bytes 0x20-0x2F, one final byte 0x30-0x7E.
            std::size_t end = i + 1;
            while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2F)
                ++end;
            // The text ends inside an escape sequence, so there is no final byte to act on and
            // nothing left to convert.
            if (end >= bytes.size())
                break;
            const std::string_view intermediates = bytes.substr(i + 1, end - i - 1);
            const char final = bytes[end];
            i = end + 1;
            if (intermediates == "%" && final == 'G') {
                // A UTF-8 segment runs to ESC % @ (or the end).
                const std::size_t close = bytes.find("\x1b%@", i);
                // An unclosed segment takes the rest of the text; a closed one resumes three bytes
                // later, behind ESC % @. The segment is cleaned here, so malformed UTF-8 inside it
                // cannot swallow the closing mark.
                const std::size_t stop = close == std::string_view::npos ? bytes.size() : close;
                utf8 += sanitizedUtf8(bytes.substr(i, stop - i));
                i = close == std::string_view::npos ? bytes.size() : close + 3;
            } else if (intermediates == "%/" && i + 2 <= bytes.size()) {
                // An extended segment: two length bytes, then that many bytes we cannot read.
                const std::size_t length = (static_cast<unsigned char>(bytes[i]) & 0x7F) * 128u +
                                           (static_cast<unsigned char>(bytes[i + 1]) & 0x7F);
                // The length is two base-128 digits with the high bits masked off: 0x81 0x85 means
                // 133 bytes. It may claim more than is left, hence the clamp. The whole segment
                // becomes a single U+FFFD, since its character count is unknown.
                i = std::min(bytes.size(), i + 2 + length);
                utf8 += replacementCharacter;
            } else if (intermediates == "(") {
                // Only ESC ( B brings ASCII back; other final bytes select a set whose characters
                // become U+FFFD.
                left = final == 'B' ? Half::ascii : Half::unreadable;
            } else if (intermediates == "-") {
                right = final == 'A' ? Half::latin1 : Half::unreadable;
            } else if (intermediates == "$(" || intermediates == "$)") {
                (intermediates[1] == '(' ? left : right) = Half::unreadableDouble;
            }
            continue;
        }
        if (byte == controlSequence) {
            // CSI, parameters 0x30-0x3F, intermediates 0x20-0x2F, final 0x40-0x7E.
            ++i;
            while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x3F)
                ++i;
            // Steps over the final byte: 9B 31 5D is skipped entirely. If the data ends early the
            // index passes the end and the outer loop stops.
            ++i;
            continue;
        }
        // Spaces and control characters such as newline lie outside this range, so they are kept
        // even while the left half is unreadable.
        if (byte > 0x20 && byte < 0x7F && left != Half::ascii) {
            unreadable(left);
        } else if (byte >= 0xA0 && right != Half::latin1) {
            unreadable(right);
        } else {
            utf8 += latin1ToUtf8(bytes.substr(i, 1));
            ++i;
        }
        // The buffer may already be over the limit here, because replacements and segments are
        // appended without a check. This only ends the work early; the call below makes the exact
        // cut, at a character boundary.
        if (utf8.size() >= maximumTextBytes)
            break;
    }
    return sanitizedUtf8(utf8);
}

std::optional<std::string> decodeUtf8Text(const PropertyBytes& property, std::uint32_t utf8Atom) {
    if (!isType(property, utf8Atom, 8)) {
        return std::nullopt;
    }
    return sanitizedUtf8(property.data);
}

std::optional<std::string> decodeText(const PropertyBytes& property, std::uint32_t stringAtom,
                                      std::uint32_t utf8Atom, std::uint32_t compoundTextAtom) {
    // The three text types all use 8-bit units. A type that is none of them gives nothing instead
    // of a guess at its encoding.
    if (property.format != 8) {
        return std::nullopt;
    }
    if (property.type == stringAtom) {
        return latin1ToUtf8(property.data);
    }
    if (property.type == utf8Atom) {
        return sanitizedUtf8(property.data);
    }
    if (property.type == compoundTextAtom) {
        return compoundTextToUtf8(property.data);
    }
    return std::nullopt;
}

std::optional<Identifier> decodeHiddenMark(const PropertyBytes& property,
                                           std::uint32_t stringAtom) {
    constexpr std::size_t identifierLength = 36;
    // The length alone is not enough: if only the first 36 bytes of a longer value were requested,
    // bytesAfter is what reveals the rest.
    if (!isType(property, stringAtom, 8) || property.bytesAfter != 0 ||
        property.data.size() != identifierLength) {
        return std::nullopt;
    }
    return Identifier::parse(property.data);
}

std::optional<std::vector<std::uint32_t>> decodeCardinals(const PropertyBytes& property,
                                                          std::uint32_t expectedType,
                                                          std::size_t maximumCount) {
    // A list over the maximum is refused whole, not shortened. An empty property of the right type
    // passes and gives an empty list, which callers can tell from nothing.
    if (!isType(property, expectedType, 32) || property.data.size() % 4 != 0 ||
        property.data.size() / 4 > maximumCount) {
        return std::nullopt;
    }
    std::vector<std::uint32_t> values(property.data.size() / 4);
    if (!values.empty()) {
        std::memcpy(values.data(), property.data.data(), property.data.size());
    }
    return values;
}

std::optional<std::uint32_t> decodeCardinal(const PropertyBytes& property,
                                            std::uint32_t expectedType) {
    const auto values = decodeCardinals(property, expectedType);
    // An empty list is valid for decodeCardinals but has no first value, and front() on it would
    // be undefined.
    if (!values || values->empty()) {
        return std::nullopt;
    }
    return values->front();
}

std::optional<WmState> decodeWmState(const PropertyBytes& property, std::uint32_t wmStateAtom) {
    const auto state = decodeCardinal(property, wmStateAtom);
    if (!state) {
        return std::nullopt;
    }
    switch (*state) {
        case 0:
            return WmState::withdrawn;
        case 1:
            return WmState::normal;
        case 3:
            return WmState::iconic;
        // Any other number gives nothing, so isManagedClient treats the window as if WM_STATE were
        // not set.
        default:
            return std::nullopt;
    }
}

std::optional<WmClass> decodeWmClass(const PropertyBytes& property, std::uint32_t stringAtom) {
    if (!isType(property, stringAtom, 8)) {
        return std::nullopt;
    }
    const auto separator = property.data.find('\0');
    WmClass result;
    // For "xterm\0XTerm\0" this takes "xterm", and the part after the separator gives "XTerm"
    // because the conversion stops at the trailing NUL. Without a separator the whole value is the
    // instance name and the class stays empty.
    result.instanceName = latin1ToUtf8(property.data.substr(0, separator));
    if (separator != std::string_view::npos) {
        result.className = latin1ToUtf8(property.data.substr(separator + 1));
    }
    if (result.instanceName.empty() && result.className.empty()) {
        return std::nullopt;
    }
    return result;
}

std::optional<SizeHints> decodeSizeHints(const PropertyBytes& property,
                                         std::uint32_t sizeHintsAtom) {
    // 15 values in the pre-ICCCM layout, 18 with base size and gravity.
    if (!isType(property, sizeHintsAtom, 32) || property.data.size() % 4 != 0 ||
        property.data.size() < 15 * 4) {
        return std::nullopt;
    }
    // The sizes are read as signed so that a negative one fails the range test in hintSize; the
    // first word goes back to unsigned for the bit tests.
    const auto values = signedValues(property.data);
    const auto flags = static_cast<std::uint32_t>(values[0]);
    enum : std::uint32_t {
        minimumFlag = 16,
        maximumFlag = 32,
        incrementFlag = 64,
        baseFlag = 256,
    };
    SizeHints hints;
    if (flags & minimumFlag) {
        // A set flag with an unusable pair leaves the hint empty, just like a flag that is not
        // set.
        hints.minimum = hintSize(values[5], values[6], 0);
    }
    if (flags & maximumFlag) {
        hints.maximum = hintSize(values[7], values[8], 1);
    }
    if (flags & incrementFlag) {
        hints.increment = hintSize(values[9], values[10], 1);
    }
    // The shorter layout passes the length test above with 15 values, so the flag alone would let
    // this read past the end.
    if ((flags & baseFlag) && values.size() >= 18) {
        hints.base = hintSize(values[15], values[16], 0);
    }
    // A maximum below the minimum is contradictory; the window manager ignores it, so do we.
    if (hints.minimum && hints.maximum &&
        (hints.maximum->width < hints.minimum->width ||
         hints.maximum->height < hints.minimum->height)) {
        // One contradictory side is enough: a minimum of 300 x 200 with a maximum of 400 x 100
        // keeps the minimum and loses the maximum.
        hints.maximum.reset();
    }
    return hints;
}

std::optional<FrameExtents> decodeFrameExtents(const PropertyBytes& property,
                                               std::uint32_t cardinalAtom) {
    constexpr std::uint32_t widestDecoration = 4096;
    const auto values = decodeCardinals(property, cardinalAtom);
    if (!values || values->size() < 4) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        // The values are unsigned, so a -1 written by a client reads as 4294967295 and is refused
        // too. One bad side rejects all four; values after the fourth are ignored.
        if ((*values)[i] > widestDecoration) {
            return std::nullopt;
        }
    }
    // The property's order is left, right, top, bottom, which matches the member order this
    // initialization relies on.
    return FrameExtents{static_cast<double>((*values)[0]), static_cast<double>((*values)[1]),
                        static_cast<double>((*values)[2]), static_cast<double>((*values)[3])};
}

std::optional<Instant> decodeProcessStartTime(std::string_view procPidStat,
                                              std::string_view procStat, long clockTicksPerSecond) {
    if (clockTicksPerSecond <= 0) {
        return std::nullopt;
    }
    // The command name (field 2) may contain spaces and parentheses: fields start after the last
    // ')'. Field 3 is the state; field 22 the start time.
    const auto nameEnd = procPidStat.rfind(')');
    if (nameEnd == std::string_view::npos) {
        return std::nullopt;
    }
    std::istringstream fields{std::string(procPidStat.substr(nameEnd + 1))};
    std::string field;
    // Two fields lie before the cut, so the first one read counts as 3 and the twentieth as 22.
    // Searching for the last parenthesis keeps a name such as "a) b" from shifting this count.
    int number = 2;
    std::optional<unsigned long long> startTicks;
    while (fields >> field) {
        if (++number == 22) {
            startTicks = parseNumber<unsigned long long>(field);
            break;
        }
    }
    std::optional<unsigned long long> bootTime;
    std::istringstream lines{std::string(procStat)};
    std::string line;
    while (std::getline(lines, line)) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        if (line.rfind("btime ", 0) == 0) {
            bootTime = parseNumber<unsigned long long>(std::string_view(line).substr(6));
            break;
        }
    }
    if (!startTicks || !bootTime || *bootTime == 0) {
        return std::nullopt;
    }
    // Dividing as doubles keeps the fraction of a second: boot time 1000 and 250 ticks at 100 per
    // second give 1002.5.
    const double seconds =
        static_cast<double>(*bootTime) +
        static_cast<double>(*startTicks) / static_cast<double>(clockTicksPerSecond);
    return Instant::fromUnixSeconds(seconds);
}

namespace {

// One image of an icon list: where its pixels start (in words) and its sides.
struct IconEntry {
    std::size_t offset = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool covers(std::uint32_t size) const { return width >= size && height >= size; }
    // Widened before multiplying, since the product of two 32-bit sides may not fit in 32 bits.
    std::uint64_t area() const { return std::uint64_t{width} * height; }
};

// Whether `candidate` suits drawing at `size` better than `best`: one that covers the size beats
// one that does not; of two that do, the smaller, else the larger. Ties keep the earlier image.
bool suitsBetter(const IconEntry& candidate, const IconEntry& best, std::uint32_t size) {
    // For a size of 32 and images of 16, 48 and 64 pixels a side, 48 replaces 16 because it covers
    // the size, and 64 then loses because it is larger. The strict comparisons below make an equal
    // area no improvement.
    if (candidate.covers(size) != best.covers(size)) {
        return candidate.covers(size);
    }
    return candidate.covers(size) ? candidate.area() < best.area() : candidate.area() > best.area();
}

}  // namespace

std::optional<ArgbImage> decodeWindowIcon(const PropertyBytes& property, std::uint32_t cardinalAtom,
                                          int size) {
    if (!isType(property, cardinalAtom, 32) || property.data.size() % 4 != 0) {
        return std::nullopt;
    }
    const std::size_t words = property.data.size() / 4;
    const auto word = [&](std::size_t index) {
        std::uint32_t value = 0;
        std::memcpy(&value, property.data.data() + index * 4, 4);
        return value;
    };
    // A size of 0 or less counts as 1; a negative one would otherwise turn into a huge unsigned
    // number that no image covers.
    const auto wanted = static_cast<std::uint32_t>(std::max(size, 1));
    std::optional<IconEntry> best;
    std::size_t index = 0;
    // The index never passes the word count, because an entry is accepted only when its pixels fit
    // in what remains. The unsigned subtraction therefore cannot wrap.
    while (words - index >= 2) {
        const IconEntry entry{index + 2, word(index), word(index + 1)};
        if (entry.width == 0 || entry.height == 0 || entry.width > largestIconSide ||
            entry.height > largestIconSide || entry.area() > words - entry.offset) {
            break;
        }
        if (!best || suitsBetter(entry, *best, wanted)) {
            best = entry;
        }
        // The next header follows the last pixel: a 2 x 2 image at index 0 has its pixels at 2 to
        // 5, so the next entry starts at 6.
        index = entry.offset + static_cast<std::size_t>(entry.area());
    }
    if (!best) {
        return std::nullopt;
    }
    // The pixels are copied at the image's own size, so the result does not depend on the property
    // bytes staying alive and may be larger or smaller than the size asked for.
    ArgbImage image{static_cast<int>(best->width), static_cast<int>(best->height),
                    std::vector<std::uint32_t>(static_cast<std::size_t>(best->area()))};
    std::memcpy(image.pixels.data(), property.data.data() + best->offset * 4,
                image.pixels.size() * 4);
    return image;
}

}  // namespace vormelo::x11
