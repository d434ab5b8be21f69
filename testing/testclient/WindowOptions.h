#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vormelo::testclient {

// A property written as given, after (and instead of) the client's own value of that name.
struct RawProperty {
    std::string name;
    std::string type;
    int format = 32;  // 8, 16 or 32
    std::vector<std::uint8_t> bytes;
};

struct SizeValue {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// One window of the test client, described on the command line:
//   --title TEXT            _NET_WM_NAME (UTF8_STRING) and WM_NAME (STRING)
//   --title-hex HEX         the same with raw bytes, e.g. "ff fe 41" (not UTF-8)
//   --title-length N        a title of N bytes ("x" repeated), e.g. 1048576
//   --legacy-title          write WM_NAME only, as xterm does
//   --class INSTANCE,CLASS  WM_CLASS
//   --type NAME             _NET_WM_WINDOW_TYPE_<NAME>: normal, dialog, utility, splash, ...
//   --transient-for-previous | --transient-for ID   WM_TRANSIENT_FOR
//   --size WxH   --position X,Y (USPosition: the window manager keeps it)
//   --min WxH  --max WxH  --fixed  --increment WxH  --base WxH      WM_NORMAL_HINTS
//   --fullscreen  --maximized  --iconic (ICCCM initial state)
//   --no-pid                no _NET_WM_PID
//   --override-redirect     a window the window manager leaves alone (it never manages it)
//   --property32 NAME TYPE V,V,...   a 32-bit property with these (signed) values
//   --property8 NAME TYPE HEX        an 8-bit property with these bytes
//   --delete-property NAME           no property of that name at all
//   --icon WxH COLOUR       one more image in _NET_WM_ICON: W x H pixels (1 to 1024) of the
//                           colour 0xAARRGGBB
//   --broken-icon           one more _NET_WM_ICON entry, cut off: it promises 64 x 64 pixels and
//                           holds 3
//   --count N               N windows like this one
// Windows are separated by "--".
struct WindowOptions {
    std::string title = "vormelo test window";
    bool legacyTitle = false;
    std::string instanceName = "vormelo-testclient";
    std::string className = "VormeloTestClient";
    std::optional<std::string> type;
    bool transientForPrevious = false;
    std::optional<std::uint32_t> transientFor;
    SizeValue size{300, 200};
    std::optional<SizeValue> position;
    std::optional<SizeValue> minimum;
    std::optional<SizeValue> maximum;
    std::optional<SizeValue> increment;
    std::optional<SizeValue> base;
    bool fullScreen = false;
    bool maximized = false;
    bool iconic = false;
    bool pid = true;
    bool overrideRedirect = false;
    std::vector<RawProperty> rawProperties;
    std::vector<std::string> deletedProperties;
    // _NET_WM_ICON as written: width, height and pixels of each image in turn; none when empty.
    std::vector<std::uint32_t> icon;
    int count = 1;
};

// The windows described by `arguments`, or an error message.
struct ParsedOptions {
    std::vector<WindowOptions> windows;
    std::string error;
};
ParsedOptions parseWindowOptions(const std::vector<std::string>& arguments);

}  // namespace vormelo::testclient
