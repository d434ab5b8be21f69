#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/PersistentState.h"
#include "core/Result.h"

namespace vormelo {

// A state that breaks a limit of the model.
struct StateError {
    std::string reason;
    std::string description() const { return "Saved settings are invalid: " + reason; }
    bool operator==(const StateError&) const = default;
};

// Why a load or save did not happen. `description` is a sentence for the user.
struct StoreError {
    enum class Kind { read, decode, invalid, folder, encode, write };
    Kind kind;
    std::string description;
};

// Reads and writes the whole state as one settings file. Holds only the file's location; every
// load and save works on the file afresh. A file that cannot be read, decoded or validated is
// never renamed, deleted or rewritten by the store.
class StateStore {
public:
    explicit StateStore(std::filesystem::path url) : url_(std::move(url)) {}

    const std::filesystem::path& url() const { return url_; }

    // The saved state; a new default state when no file exists.
    Result<PersistentState, StoreError> load() const;
    // Validates, then writes the validated state atomically (folder mode 0700, file mode 0600).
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
