#pragma once

// Desktop entries (the freedesktop.org desktop entry format) name the applications that own
// windows: the entry's id is the application's bundle identifier and its Name the application
// name.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vormelo::x11 {

struct DesktopEntry {
    std::string id;  // file name without ".desktop", sub-folders joined with '-'
    std::string name;
    std::string startupWMClass;
    std::string icon;  // an icon theme name or an absolute file path; may be empty
};

// The [Desktop Entry] group of a file; nothing when it is not a visible application entry.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view contents, std::string id);
// "kde/org.kde.foo.desktop" -> "kde-org.kde.foo"; also accepts a bare id or a full path's file
// name as window properties give them (_KDE_NET_WM_DESKTOP_FILE).
std::string desktopFileId(std::string_view path);

// The entries of the applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS, read again only
// when one of the folders changed. Safe to use from several threads.
class DesktopEntryIndex {
public:
    std::optional<DesktopEntry> byId(std::string_view id);
    // The entry whose StartupWMClass is `wmClass`.
    std::optional<DesktopEntry> byStartupWMClass(std::string_view wmClass);

    static std::vector<std::string> applicationFolders();

private:
    void refreshIfChanged();

    std::mutex mutex_;
    std::vector<std::pair<std::string, std::int64_t>> stamps_;  // folder, change time in ns
    std::map<std::string, DesktopEntry, std::less<>> byId_;
    std::map<std::string, std::string, std::less<>> idByWmClass_;
};

}  // namespace vormelo::x11
