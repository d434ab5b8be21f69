#include "core/StateStore.h"

#include <cstdlib>

#include "core/FileIO.h"
#include "core/StateCodec.h"

namespace vormelo {

namespace {
constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;  // the file holds window titles
}  // namespace

Result<PersistentState, StoreError> StateStore::load() const {
    auto contents = readWholeFile(url_);
    if (!contents)
        return Failure{StoreError{StoreError::Kind::read, contents.error()}};
    if (contents.value().outcome == ReadOutcome::missing)
        return PersistentState();

    auto decoded = decodeState(contents.value().bytes);
    if (!decoded) {
        return Failure{StoreError{
            StoreError::Kind::decode,
            "The settings file " + url_.string() + " could not be decoded: " + decoded.error()}};
    }
    auto valid = validated(std::move(decoded).value());
    if (!valid) {
        return Failure{StoreError{StoreError::Kind::invalid, valid.error().description()}};
    }
    return std::move(valid).value();
}

std::optional<StoreError> StateStore::save(const PersistentState& state) const {
    auto valid = validated(state);
    if (!valid)
        return StoreError{StoreError::Kind::invalid, valid.error().description()};

    auto bytes = encodeState(valid.value());
    if (!bytes) {
        return StoreError{StoreError::Kind::encode,
                          "The settings could not be written: " + bytes.error()};
    }
    if (auto failure = createFolders(url_.parent_path(), folderMode)) {
        return StoreError{StoreError::Kind::folder, *failure};
    }
    if (auto failure = writeFileAtomically(url_, bytes.value(), fileMode)) {
        return StoreError{StoreError::Kind::write, *failure};
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> StateStore::defaultLocation() {
    std::filesystem::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
        base = data;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        return std::nullopt;
    }
    return base / "vormelo" / "settings.json";
}

}  // namespace vormelo
