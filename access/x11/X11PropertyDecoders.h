#pragma once

// Pure decoders of window property bytes. Property values are written by other programs, so every
// decoder checks type, format and length and returns nothing (or a cleaned value) instead of
// trusting them. None of these functions talks to the X server.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/ArgbImage.h"
#include "core/Geometry.h"
#include "core/Identifier.h"
#include "core/Instant.h"

namespace vormelo::x11 {

// The bytes of one GetProperty reply.
struct PropertyBytes {
    std::uint32_t type = 0;  // atom; 0 (None) when the property does not exist
    std::uint8_t format = 0;
    std::string_view data;
    std::uint32_t bytesAfter = 0;  // more data that was not requested

    bool exists() const { return type != 0; }
};

// Longest title kept, in bytes of UTF-8; longer titles are cut at a character boundary.
inline constexpr std::size_t maximumTextBytes = 4096;

// Valid UTF-8 from arbitrary bytes: invalid sequences become U+FFFD, the text ends at the first
// NUL (ICCCM text lists separate items with NUL) and is cut to `maximumTextBytes`.
std::string sanitizedUtf8(std::string_view bytes);
// ISO 8859-1 (ICCCM STRING) to UTF-8, with the same end and length rules.
std::string latin1ToUtf8(std::string_view bytes);

// A UTF8_STRING property (_NET_WM_NAME, _GTK_APPLICATION_ID, ...).
std::optional<std::string> decodeUtf8Text(const PropertyBytes& property, std::uint32_t utf8Atom);
// Compound text (X11 Compound Text Encoding) to UTF-8: ASCII and Latin-1, and the UTF-8 segments
// that Xlib writes for everything else (ESC % G ... ESC % @); characters of other sets become
// U+FFFD. Same end and length rules as above.
std::string compoundTextToUtf8(std::string_view bytes);
// ICCCM text (WM_NAME): STRING is Latin-1, UTF8_STRING is UTF-8, COMPOUND_TEXT as above.
std::optional<std::string> decodeText(const PropertyBytes& property, std::uint32_t stringAtom,
                                      std::uint32_t utf8Atom, std::uint32_t compoundTextAtom);

// A list of 32-bit values of type `expectedType` (CARDINAL, ATOM, WINDOW), at most
// `maximumCount` of them.
std::optional<std::vector<std::uint32_t>> decodeCardinals(const PropertyBytes& property,
                                                          std::uint32_t expectedType,
                                                          std::size_t maximumCount = 65536);
// The first of such values.
std::optional<std::uint32_t> decodeCardinal(const PropertyBytes& property,
                                            std::uint32_t expectedType);

// ICCCM 4.1.3.1 WM_STATE.
enum class WmState : std::uint32_t { withdrawn = 0, normal = 1, iconic = 3 };
std::optional<WmState> decodeWmState(const PropertyBytes& property, std::uint32_t wmStateAtom);

// ICCCM 4.1.2.5 WM_CLASS: instance and class name.
struct WmClass {
    std::string instanceName;
    std::string className;
};
std::optional<WmClass> decodeWmClass(const PropertyBytes& property, std::uint32_t stringAtom);

// ICCCM 4.1.2.3 WM_NORMAL_HINTS, the parts window access needs. A value outside 1..32767 (the
// largest X window side) is treated as not given.
struct SizeHints {
    std::optional<Size> minimum;
    std::optional<Size> maximum;
    std::optional<Size> increment;
    std::optional<Size> base;

    // Minimum and maximum are equal: the window cannot be resized.
    bool fixedSize() const { return minimum && maximum && *minimum == *maximum; }
    // The smallest client size: the minimum, else the base size (ICCCM), else nothing.
    std::optional<Size> smallestSize() const { return minimum ? minimum : base; }
};
std::optional<SizeHints> decodeSizeHints(const PropertyBytes& property,
                                         std::uint32_t sizeHintsAtom);

// EWMH _NET_FRAME_EXTENTS: the decoration widths around the client window.
struct FrameExtents {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    bool operator==(const FrameExtents&) const = default;

    // The outer frame around a client area (root coordinates).
    Rect around(const Rect& client) const {
        return {client.x - left, client.y - top, client.width + left + right,
                client.height + top + bottom};
    }
};
std::optional<FrameExtents> decodeFrameExtents(const PropertyBytes& property,
                                               std::uint32_t cardinalAtom);

// EWMH _NET_WM_ICON: CARDINAL[] of width, height and width × height ARGB pixels, repeated for
// each size the window offers. Gives the image best suited to drawing at `size` pixels: the
// smallest whose sides are both at least `size`, else the largest. An entry with a side of 0 or
// beyond `largestIconSide`, or with more pixels than the data holds, ends the list (nothing after
// it can be found); the complete images before it still count. Nothing when none is complete.
inline constexpr std::uint32_t largestIconSide = 1024;
std::optional<ArgbImage> decodeWindowIcon(const PropertyBytes& property, std::uint32_t cardinalAtom,
                                          int size);

// This program's hidden mark (_VORMELO_HIDDEN): STRING holding one identifier in its 36-character
// form and nothing else. Anything else is no mark.
inline constexpr std::uint32_t hiddenMarkWords = 10;
std::optional<Identifier> decodeHiddenMark(const PropertyBytes& property, std::uint32_t stringAtom);

// The start time of a process from the contents of /proc/PID/stat (field 22, clock ticks since
// boot) and /proc/stat ("btime", boot time in Unix seconds).
std::optional<Instant> decodeProcessStartTime(std::string_view procPidStat,
                                              std::string_view procStat, long clockTicksPerSecond);

}  // namespace vormelo::x11
