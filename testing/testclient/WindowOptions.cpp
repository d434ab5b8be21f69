/*
 * Turns the test client's argument list into window descriptions. A single pass fills one
 * WindowOptions, stores it at each "--" and starts again from the defaults; the end of the list
 * stores the last one, so a successful parse yields at least one window. The small parsers return
 * no value for malformed text, and the main loop turns that into an error message. On failure the
 * window list is empty, which is how the caller recognises it.
 */
#include "testing/testclient/WindowOptions.h"

#include <cstdlib>
#include <sstream>

namespace vormelo::testclient {

namespace {

// Base 0 makes strtoll accept decimal, 0x hexadecimal and leading-0 octal, so "0x10" is 16 and
// "010" is 8. The whole text has to be consumed: "12a" is refused. Empty text needs its own check,
// because strtoll would report 0 with nothing left over.
std::optional<long long> parseNumber(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (*end != '\0') {
        return std::nullopt;
    }
    return value;
}

// Splits at the first separator and needs a number on both sides: "300x200" with 'x' gives 300 and
// 200. Because the first 'x' splits, sizes cannot be written in 0x notation. For a position the
// width holds X and the height holds Y.
std::optional<SizeValue> parsePair(const std::string& text, char separator) {
    const auto split = text.find(separator);
    if (split == std::string::npos) {
        return std::nullopt;
    }
    const auto first = parseNumber(text.substr(0, split));
    const auto second = parseNumber(text.substr(split + 1));
    if (!first || !second) {
        return std::nullopt;
    }
    return SizeValue{static_cast<std::int32_t>(*first), static_cast<std::int32_t>(*second)};
}

// Spaces and commas are dropped before the digits are paired, so "ff fe 41", "ff,fe,41" and
// "fffe41" give the same three bytes. An odd number of digits is refused; empty text gives an
// empty list, not a failure.
std::optional<std::vector<std::uint8_t>> parseHex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::string digits;
    for (const char c : text) {
        if (c != ' ' && c != ',') {
            digits += c;
        }
    }
    if (digits.size() % 2 != 0) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        char* end = nullptr;
        const auto pair = digits.substr(i, 2);
        const auto value = std::strtoul(pair.c_str(), &end, 16);
        if (*end != '\0') {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

// Each comma-separated number adds four bytes. A negative number keeps its two's complement
// pattern, so "-1" becomes four bytes of 0xff. One unreadable item, including an empty one between
// two commas, refuses the whole text; empty text gives an empty list.
std::optional<std::vector<std::uint8_t>> parseValues32(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        const auto value = parseNumber(item);
        if (!value) {
            return std::nullopt;
        }
        const auto word = static_cast<std::uint32_t>(*value);
        // Format-32 data travels in the client's byte order; the server swaps it as needed.
        const auto* raw = reinterpret_cast<const std::uint8_t*>(&word);
        bytes.insert(bytes.end(), raw, raw + 4);
    }
    return bytes;
}

}  // namespace

ParsedOptions parseWindowOptions(const std::vector<std::string>& arguments) {
    ParsedOptions result;
    WindowOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // A reference to the element itself, so it still names the option in error messages after
        // a branch has moved i on to the values.
        const auto& option = arguments[i];
        // Whether `count` values follow the option. Branches test this in their condition, so an
        // option without its values usually falls through to the last else and is reported there.
        const auto need = [&](std::size_t count) { return i + count < arguments.size(); };
        // Also drops the windows that were parsed before the error, so the caller gets either a
        // full list or none.
        const auto fail = [&](const std::string& why) {
            result.windows.clear();
            result.error = option + ": " + why;
            return result;
        };
        // Consumes the next argument by advancing i. A missing value and a malformed one both give
        // nullopt, so the caller reports them with the same message.
        const auto size = [&]() -> std::optional<SizeValue> {
            return need(1) ? parsePair(arguments[++i], 'x') : std::nullopt;
        };
        if (option == "--") {
            result.windows.push_back(options);
            options = WindowOptions{};
        } else if (option == "--title" && need(1)) {
            options.title = arguments[++i];
        } else if (option == "--title-hex" && need(1)) {
            const auto bytes = parseHex(arguments[++i]);
            if (!bytes) {
                return fail("expects hexadecimal bytes");
            }
            options.title.assign(bytes->begin(), bytes->end());
        } else if (option == "--title-length" && need(1)) {
            const auto length = parseNumber(arguments[++i]);
            if (!length || *length < 0) {
                return fail("expects a length");
            }
            options.title.assign(static_cast<std::size_t>(*length), 'x');
        } else if (option == "--legacy-title") {
            options.legacyTitle = true;
        } else if (option == "--class" && need(1)) {
            const auto& text = arguments[++i];
            const auto comma = text.find(',');
            if (comma == std::string::npos) {
                return fail("expects INSTANCE,CLASS");
            }
            options.instanceName = text.substr(0, comma);
            options.className = text.substr(comma + 1);
        } else if (option == "--type" && need(1)) {
            options.type = arguments[++i];
        } else if (option == "--transient-for-previous") {
            options.transientForPrevious = true;
        } else if (option == "--transient-for" && need(1)) {
            const auto id = parseNumber(arguments[++i]);
            if (!id) {
                return fail("expects a window id");
            }
            options.transientFor = static_cast<std::uint32_t>(*id);
        } else if (option == "--size") {
            const auto value = size();
            if (!value) {
                return fail("expects WxH");
            }
            options.size = *value;
        } else if (option == "--position" && need(1)) {
            options.position = parsePair(arguments[++i], ',');
            if (!options.position) {
                return fail("expects X,Y");
            }
        } else if (option == "--min" || option == "--max" || option == "--increment" ||
                   option == "--base") {
            // The four options share one parse; the conditional chain below selects the field that
            // receives the value.
            const auto value = size();
            if (!value) {
                return fail("expects WxH");
            }
            (option == "--min"         ? options.minimum
             : option == "--max"       ? options.maximum
             : option == "--increment" ? options.increment
                                       : options.base) = value;
        } else if (option == "--fixed") {
            // Copies the size known at this point, so --size has to come before --fixed: in
            // "--fixed --size 400x300" the limits stay at the default 300x200.
            options.minimum = options.size;
            options.maximum = options.size;
        } else if (option == "--fullscreen") {
            options.fullScreen = true;
        } else if (option == "--maximized") {
            options.maximized = true;
        } else if (option == "--iconic") {
            options.iconic = true;
        } else if (option == "--no-pid") {
            options.pid = false;
        } else if (option == "--override-redirect") {
            options.overrideRedirect = true;
        } else if ((option == "--property32" || option == "--property8") && need(3)) {
            RawProperty property{
                arguments[i + 1], arguments[i + 2], option == "--property32" ? 32 : 8, {}};
            // The values are read by index and i advances only at the end of the branch. Repeating
            // the option adds another property rather than replacing the last.
            const auto bytes = property.format == 32 ? parseValues32(arguments[i + 3])
                                                     : parseHex(arguments[i + 3]);
            if (!bytes) {
                return fail("cannot read the values");
            }
            property.bytes = *bytes;
            options.rawProperties.push_back(property);
            i += 3;
        } else if (option == "--delete-property" && need(1)) {
            options.deletedProperties.push_back(arguments[++i]);
        } else if (option == "--icon" && need(2)) {
            // size() takes the first value and the next line the second, so their order matters.
            // need(2) has already made sure that both exist.
            const auto value = size();
            const auto colour = parseNumber(arguments[++i]);
            if (!value || value->width < 1 || value->width > 1024 || value->height < 1 ||
                value->height > 1024 || !colour || *colour < 0 || *colour > 0xffffffffLL) {
                return fail("expects WxH (1 to 1024) and a colour 0xAARRGGBB");
            }
            // Appends to the images already there. A 2x1 image adds four words: 2, 1 and two
            // pixels. The limit of 1024 per side keeps the product at or below 1048576, well
            // within an int.
            options.icon.push_back(static_cast<std::uint32_t>(value->width));
            options.icon.push_back(static_cast<std::uint32_t>(value->height));
            options.icon.insert(options.icon.end(),
                                static_cast<std::size_t>(value->width * value->height),
                                static_cast<std::uint32_t>(*colour));
        } else if (option == "--broken-icon") {
            options.icon.insert(options.icon.end(), {64, 64, 0xffff0000, 0xffff0000, 0xffff0000});
        } else if (option == "--count" && need(1)) {
            const auto count = parseNumber(arguments[++i]);
            if (!count || *count < 1 || *count > 10000) {
                return fail("expects a count from 1 to 10000");
            }
            options.count = static_cast<int>(*count);
        } else {
            return fail("unknown option or missing value");
        }
    }
    // The last window has no "--" after it and is stored here. An empty argument list therefore
    // gives one default window, and a trailing "--" adds one.
    result.windows.push_back(options);
    return result;
}

}  // namespace vormelo::testclient
