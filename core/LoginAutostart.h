#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vormelo {

// "Start Vormelo when you log in": the XDG autostart entry `vormelo.desktop` in the user's
// autostart folder ($XDG_CONFIG_HOME/autostart). The file is the setting: it is read each time,
// never remembered elsewhere.
class LoginAutostart {
public:
    // `configHome`: $XDG_CONFIG_HOME, or ~/.config. `program`: the absolute path of the program
    // the entry starts.
    LoginAutostart(std::filesystem::path configHome, std::filesystem::path program);

    // $XDG_CONFIG_HOME, else $HOME/.config; nothing when neither is set to an absolute path.
    static std::optional<std::filesystem::path> configHomeFromEnvironment();

    const std::filesystem::path& entryPath() const { return entry_; }
    // The entry exists and is not switched off by a desktop (Hidden=true, or GNOME's
    // X-GNOME-Autostart-enabled=false).
    bool enabled() const;
    // Writes (on) or removes (off) the entry; the error as a sentence, or nothing.
    std::optional<std::string> setEnabled(bool on) const;

    // The entry's text for `program`, quoted as the freedesktop desktop entry format asks.
    static std::string entryText(const std::filesystem::path& program);

private:
    std::filesystem::path folder_;
    std::filesystem::path entry_;
    std::filesystem::path program_;
};

}  // namespace vormelo
