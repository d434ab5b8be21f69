/*
 * Finds the desktop entry for an application id or a WM_CLASS name. A lookup takes the mutex,
 * compares the folders and their modification times with those of the last scan, and rescans all
 * of them if anything differs. The scan turns a file's path below its folder into an id, parses
 * the contents and stores the entry by id, plus a link from its StartupWMClass to that id. Callers
 * receive copies, so a later rescan does not disturb what they hold.
 */
#include "access/x11/X11DesktopEntries.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vormelo::x11 {

namespace {

// 1 MiB; a larger file is skipped instead of being read into memory.
constexpr std::uintmax_t largestEntryFile = 1 << 20;

// Carriage returns are stripped too, so files with Windows line ends parse the same.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// An empty variable counts as unset and takes the fallback. Empty items are dropped: "/a::/b"
// gives "/a" and "/b".
std::vector<std::string> splitPaths(const char* value, const char* fallback) {
    const std::string text = (value != nullptr && *value != '\0') ? value : fallback;
    std::vector<std::string> paths;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ':')) {
        if (!item.empty()) {
            paths.push_back(item);
        }
    }
    return paths;
}

// A folder that does not exist yields 0, so its later creation changes the stamp and triggers a
// scan.
std::int64_t modificationTime(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return 0;
    }
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

}  // namespace

std::optional<DesktopEntry> parseDesktopEntry(std::string_view contents, std::string id) {
    DesktopEntry entry{std::move(id), {}, {}, {}};
    bool inMainGroup = false;
    bool sawMainGroup = false;
    bool hidden = false;
    std::string type;
    std::size_t start = 0;
    // A last line without a newline is still read: its end becomes the size, and start then moves
    // to size + 1, which ends the loop.
    while (start <= contents.size()) {
        auto end = contents.find('\n', start);
        if (end == std::string_view::npos) {
            end = contents.size();
        }
        const auto line = trimmed(contents.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Other groups, such as desktop actions, can have a Name and Icon of their own, which
            // must not overwrite those of the application.
            inMainGroup = line == "[Desktop Entry]";
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        const auto equals = line.find('=');
        if (!inMainGroup || equals == std::string_view::npos) {
            continue;
        }
        const auto key = trimmed(line.substr(0, equals));
        const auto value = std::string(trimmed(line.substr(equals + 1)));
        // Only the exact key matches, so translated names such as "Name[de]" are passed over. A
        // repeated key keeps its last value.
        if (key == "Name") {
            entry.name = value;
        } else if (key == "StartupWMClass") {
            entry.startupWMClass = value;
        } else if (key == "Icon") {
            entry.icon = value;
        } else if (key == "Type") {
            type = value;
        } else if (key == "Hidden") {
            hidden = value == "true";
        }
    }
    if (!sawMainGroup || hidden || type != "Application" || entry.id.empty()) {
        return std::nullopt;
    }
    return entry;
}

std::string desktopFileId(std::string_view path) {
    constexpr std::string_view suffix = ".desktop";
    // A path that is nothing but the suffix is left whole, as cutting it would leave an empty id.
    if (path.size() > suffix.size() && path.substr(path.size() - suffix.size()) == suffix) {
        path.remove_suffix(suffix.size());
    }
    // An absolute path names one file: its id is the file name.
    if (!path.empty() && path.front() == '/') {
        path = path.substr(path.rfind('/') + 1);
    }
    std::string id(path);
    for (auto& c : id) {
        if (c == '/') {
            c = '-';
        }
    }
    return id;
}

// The user's folder comes before the system ones, and the scan relies on this order for
// precedence.
std::vector<std::string> DesktopEntryIndex::applicationFolders() {
    const char* home = std::getenv("HOME");
    const std::string homeData = std::string(home != nullptr ? home : "") + "/.local/share";
    auto folders = splitPaths(std::getenv("XDG_DATA_HOME"), homeData.c_str());
    const auto systemFolders =
        splitPaths(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share");
    folders.insert(folders.end(), systemFolders.begin(), systemFolders.end());
    for (auto& folder : folders) {
        folder += "/applications";
    }
    return folders;
}

void DesktopEntryIndex::refreshIfChanged() {
    std::vector<std::pair<std::string, std::int64_t>> stamps;
    for (const auto& folder : applicationFolders()) {
        stamps.emplace_back(folder, modificationTime(folder));
    }
    // The stamps include the folder names, so a changed environment variable also causes a rescan,
    // and the empty initial list makes the first lookup scan.
    if (stamps == stamps_) {
        return;
    }
    stamps_ = stamps;
    byId_.clear();
    idByWmClass_.clear();
    // Earlier folders take precedence: an id already seen is not replaced.
    for (const auto& [folder, stamp] : stamps) {
        // The error code overloads keep a missing or unreadable folder from throwing; it merely
        // ends the loop for that folder.
        std::error_code error;
        std::filesystem::recursive_directory_iterator files(folder, error);
        for (; !error && files != std::filesystem::recursive_directory_iterator();
             files.increment(error)) {
            const auto& path = files->path();
            // On failure file_size returns the largest possible value, so a file whose size cannot
            // be read is skipped as too large.
            if (path.extension() != ".desktop" || !files->is_regular_file(error) ||
                files->file_size(error) > largestEntryFile) {
                continue;
            }
            const auto id = desktopFileId(path.lexically_relative(folder).string());
            if (byId_.contains(id)) {
                continue;
            }
            std::ifstream file(path);
            std::stringstream contents;
            contents << file.rdbuf();
            auto entry = parseDesktopEntry(contents.str(), id);
            if (!entry) {
                continue;
            }
            // The first entry to claim a WM class keeps it, so earlier folders win here as well.
            if (!entry->startupWMClass.empty() && !idByWmClass_.contains(entry->startupWMClass)) {
                idByWmClass_[entry->startupWMClass] = id;
            }
            byId_[id] = std::move(*entry);
        }
    }
}

std::optional<DesktopEntry> DesktopEntryIndex::byId(std::string_view id) {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    // The key gets the same normalization as during the scan, so "org.foo.desktop" finds
    // "org.foo".
    const auto found = byId_.find(desktopFileId(id));
    if (found == byId_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<DesktopEntry> DesktopEntryIndex::byStartupWMClass(std::string_view wmClass) {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    const auto found = idByWmClass_.find(wmClass);
    if (found == idByWmClass_.end()) {
        return std::nullopt;
    }
    // This cannot miss: an id linked from a WM class is stored in byId_ in the same step, and both
    // maps are cleared together.
    return byId_.at(found->second);
}

}  // namespace vormelo::x11
