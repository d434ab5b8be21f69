/*
 * Keeps the login setting as one desktop entry file, with no state held apart from the paths.
 * Switching on writes the full text from entryText over whatever entry is there, and switching off
 * deletes the file. The query reads the file again and looks up two keys in it, so a change made
 * by a desktop's own settings counts as well.
 */
#include "core/LoginAutostart.h"

#include <cstdlib>
#include <sstream>

#include "core/FileIO.h"

namespace vormelo {
namespace {

constexpr const char* entryName = "vormelo.desktop";
// An autostart entry is a few hundred bytes; anything larger is not one of ours to read.
constexpr std::size_t largestEntry = 64 * 1024;

// The freedesktop desktop entry format, key Exec: an argument with reserved characters is put in
// double quotes, inside which ", `, $ and \ are escaped with a backslash; a literal % is %%.
// The file's own string escapes then double every backslash.
std::string quotedArgument(const std::string& argument) {
    // Two passes, as the two escapes nest: /opt/a$b first becomes "/opt/a\$b" and then
    // "/opt/a\\$b", while a single backslash in the path ends up as four.
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string escaped;
    for (const char c : quoted) {
        escaped += c;
        if (c == '\\')
            escaped += '\\';
    }
    return escaped;
}

// The value of `key` in the [Desktop Entry] group; keys are case-sensitive in that format.
std::optional<std::string> valueOf(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    std::string line;
    bool inEntry = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        // A prefix match alone is not enough: for Hidden, a line starting HiddenX= gets this far
        // and is dropped below, because the first character after the key that is not a space must
        // be the equals sign.
        if (!inEntry || line.rfind(key, 0) != 0)
            continue;
        auto rest = line.substr(key.size());
        const auto equals = rest.find_first_not_of(' ');
        if (equals == std::string::npos || rest[equals] != '=')
            continue;
        rest = rest.substr(equals + 1);
        // "Hidden = true" gives "true". A value of spaces only becomes empty, since erasing up to
        // npos clears the string. The first matching line wins.
        rest.erase(0, rest.find_first_not_of(' '));
        return rest;
    }
    return std::nullopt;
}

}  // namespace

LoginAutostart::LoginAutostart(std::filesystem::path configHome, std::filesystem::path program)
    : folder_(std::move(configHome) / "autostart"),
      entry_(folder_ / entryName),
      program_(std::move(program)) {}

std::optional<std::filesystem::path> LoginAutostart::configHomeFromEnvironment() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME");
        config != nullptr && std::filesystem::path(config).is_absolute())
        return std::filesystem::path(config);
    // Reached too when XDG_CONFIG_HOME is empty or relative: with "conf" there and HOME=/home/u
    // the result is /home/u/.config.
    if (const char* home = std::getenv("HOME");
        home != nullptr && std::filesystem::path(home).is_absolute())
        return std::filesystem::path(home) / ".config";
    return std::nullopt;
}

std::string LoginAutostart::entryText(const std::filesystem::path& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vormelo\n"
           "Comment=Groups windows into projects\n"
           "Exec=" +
           quotedArgument(program.string()) +
           "\n"
           "Icon=vormelo\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool LoginAutostart::enabled() const {
    // A failed open and an absent folder are different results, but both mean "not enabled" here;
    // the same goes for the file.
    auto folder = openFolder(folder_);
    if (!folder || !folder.value())
        return false;
    auto file = openRegularFile(*folder.value(), entryName);
    if (!file || !file.value())
        return false;
    const auto text = readAtMost(*file.value(), largestEntry);
    if (!text)
        return false;
    // An absent key is an empty optional, which differs from both strings, so an entry with
    // neither key counts as enabled.
    return valueOf(text.value(), "Hidden") != "true" &&
           valueOf(text.value(), "X-GNOME-Autostart-enabled") != "false";
}

std::optional<std::string> LoginAutostart::setEnabled(bool on) const {
    if (!on) {
        // Removing a file that does not exist sets no error, so switching off twice succeeds.
        std::error_code error;
        std::filesystem::remove(entry_, error);
        if (error)
            return "Could not remove " + entry_.string() + ": " + error.message() + ".";
        return std::nullopt;
    }
    if (auto error = createFolders(folder_, 0700))
        return error;
    auto folder = openFolder(folder_);
    if (!folder)
        return folder.error();
    if (!folder.value())
        return "Could not create the folder " + folder_.string() + ".";
    return writeFileAtomically(*folder.value(), entryName, entryText(program_), 0644);
}

}  // namespace vormelo
