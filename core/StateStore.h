#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/PersistentState.h"
#include "core/Result.h"

namespace vormelo {

// A state that breaks a limit of the model.
struct StateError {
    std::string reason;
    std::string description() const { return "Saved settings are invalid: " + reason; }
    bool operator==(const StateError&) const = default;
};

// Why a load or save did not happen. `description` is a sentence for the user. `foreign`: the
// folder or file, or a link in its place, belongs to another user.
struct StoreError {
    enum class Kind { read, decode, invalid, folder, encode, write, foreign };
    Kind kind;
    std::string description;
};

// A loaded state and what loading it repaired: one sentence for the user per repair.
struct LoadedState {
    PersistentState state;
    std::vector<std::string> repairs;
};

// Reads and writes the whole state as one settings file. Holds only the file's location; every
// load and save works on the file afresh. A file that cannot be read, decoded or validated is
// never renamed, deleted or rewritten by the store, and neither is its folder.
//
// The folder and the file must be the user's own (links in their place too): another user's are
// refused. Only a regular file of at most `maxFileBytes` is read; a FIFO, a device or a folder
// in its place is refused without waiting.
class StateStore {
public:
    // Far above the 50 MB of 100,000 saved windows.
    static constexpr std::size_t maxFileBytes = std::size_t{256} * 1024 * 1024;

    explicit StateStore(std::filesystem::path url) : url_(std::move(url)) {}

    const std::filesystem::path& url() const { return url_; }

    // The saved state; a new default state when no file exists.
    Result<PersistentState, StoreError> load() const;
    // The same, and after a successful load a folder or file that others could open is made
    // private (0700, 0600); `repairs` says so.
    Result<LoadedState, StoreError> loadRepairing() const;
    // Validates, then writes the validated state atomically (folder mode 0700, file mode 0600)
    // into a folder that is the user's own.
    std::optional<StoreError> save(const PersistentState& state) const;

    // The state with its limits enforced and broken references repaired, or the first limit it
    // breaks.
    static Result<PersistentState, StateError> validated(PersistentState state);

    // $XDG_DATA_HOME/vormelo/settings.json, with ~/.local/share when XDG_DATA_HOME is unset.
    static std::optional<std::filesystem::path> defaultLocation();

private:
    std::filesystem::path url_;
};

}  // namespace vormelo
