/*
 * Loads and saves the settings file, checking owners, contents and permissions on the way. Both
 * loads share find, which opens the folder, then the file, and tests each owner before going
 * further; the bytes are then read, decoded and validated. The repairing load afterwards tightens
 * permissions through the handles find left open. Saving runs the other way, validating and
 * encoding before it touches the disk.
 */
#include "core/StateStore.h"

#include <unistd.h>

#include <cstdlib>

#include "core/FileIO.h"
#include "core/FileOwnership.h"
#include "core/StateCodec.h"

namespace vormelo {

namespace {

constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;  // the file holds window titles

std::filesystem::path folderOf(const std::filesystem::path& url) {
    // A bare "settings.json" has an empty parent path, which names no folder; "." stands for the
    // current one.
    return url.has_parent_path() ? url.parent_path() : std::filesystem::path(".");
}

// What a load found, still open, so its repairs touch the very folder and file it read.
struct Found {
    PersistentState state;
    // Empty when the folder does not exist. The file is then empty too, as it is only looked for
    // inside an open folder.
    std::optional<OpenFolder> folder;
    std::optional<OpenFile> file;
};

Result<Found, StoreError> find(const std::filesystem::path& url) {
    auto folder = openFolder(folderOf(url));
    if (!folder)
        return Failure{StoreError{StoreError::Kind::read, folder.error()}};
    // Begins as the state of a first start, which is what the caller gets when the folder or file
    // is absent. Each such load makes new random project identifiers.
    Found found{PersistentState(), std::move(folder).value(), std::nullopt};
    if (!found.folder)
        return found;  // no folder, so no file either
    if (auto reason =
            foreignOwnerReason(found.folder->status, found.folder->path, "folder", ::geteuid()))
        return Failure{StoreError{StoreError::Kind::foreign, *reason}};

    auto file = openRegularFile(*found.folder, url.filename().string());
    if (!file)
        return Failure{StoreError{StoreError::Kind::read, file.error()}};
    found.file = std::move(file).value();
    if (!found.file)
        return found;
    // Tested before reading, so nothing from a file with a foreign owner reaches the decoder.
    if (auto reason = foreignOwnerReason(found.file->status, url, "file", ::geteuid()))
        return Failure{StoreError{StoreError::Kind::foreign, *reason}};

    auto bytes = readAtMost(*found.file, StateStore::maxFileBytes);
    if (!bytes)
        return Failure{StoreError{StoreError::Kind::read, bytes.error()}};
    auto decoded = decodeState(bytes.value());
    if (!decoded) {
        return Failure{StoreError{
            StoreError::Kind::decode,
            "The settings file " + url.string() + " could not be decoded: " + decoded.error()}};
    }
    auto valid = StateStore::validated(std::move(decoded).value());
    if (!valid)
        return Failure{StoreError{StoreError::Kind::invalid, valid.error().description()}};
    found.state = std::move(valid).value();
    return found;
}

// Makes what is open to others private; the sentence for the user, or why it failed.
template <typename Open>
std::optional<std::string> makePrivate(const Open& open, std::string_view what, mode_t mode) {
    // Nothing to do gives no sentence. A failed change and a successful one both return text, so
    // the caller cannot tell them apart by type.
    if (!openToOthers(open.status))
        return std::nullopt;
    if (auto failure = changeMode(open.fd.get(), open.path, mode))
        return failure;
    return madePrivateNote(open.status, open.path, what, mode);
}

}  // namespace

Result<PersistentState, StoreError> StateStore::load() const {
    // Leaves permissions as they are; only loadRepairing changes them.
    auto found = find(url_);
    if (!found)
        return Failure{found.error()};
    return std::move(found.value().state);
}

Result<LoadedState, StoreError> StateStore::loadRepairing() const {
    auto found = find(url_);
    if (!found)
        return Failure{found.error()};
    // Moves out the state alone. The open folder and file stay in the local result, which has to
    // live until both repairs are done.
    LoadedState loaded{std::move(found.value().state), {}};
    if (const auto& folder = found.value().folder) {
        // A change that fails adds its message to the repairs and does not make the load fail.
        if (auto note = makePrivate(*folder, "folder", folderMode))
            loaded.repairs.push_back(*note);
    }
    if (const auto& file = found.value().file) {
        if (auto note = makePrivate(*file, "file", fileMode))
            loaded.repairs.push_back(*note);
    }
    return loaded;
}

std::optional<StoreError> StateStore::save(const PersistentState& state) const {
    auto valid = validated(state);
    if (!valid)
        return StoreError{StoreError::Kind::invalid, valid.error().description()};

    // Encoding comes before any folder is created, so a state that cannot be written leaves the
    // disk untouched.
    auto bytes = encodeState(valid.value());
    if (!bytes) {
        return StoreError{StoreError::Kind::encode,
                          "The settings could not be written: " + bytes.error()};
    }
    const auto folderPath = folderOf(url_);
    if (auto failure = createFolders(folderPath, folderMode))
        return StoreError{StoreError::Kind::folder, *failure};
    auto folder = openFolder(folderPath);
    if (!folder)
        return StoreError{StoreError::Kind::folder, folder.error()};
    if (!folder.value()) {
        return StoreError{StoreError::Kind::folder,
                          "Could not create the folder " + folderPath.string()};
    }
    const auto& open = *folder.value();
    // Never write into a folder someone else could swap or read.
    if (auto reason = foreignOwnerReason(open.status, open.path, "folder", ::geteuid()))
        return StoreError{StoreError::Kind::foreign, *reason};
    // Unlike in loadRepairing, a failure here ends the save, so the window titles are not written
    // into a folder still open to others.
    if (openToOthers(open.status)) {
        if (auto failure = changeMode(open.fd.get(), open.path, folderMode))
            return StoreError{StoreError::Kind::folder, *failure};
    }
    if (auto failure =
            writeFileAtomically(open, url_.filename().string(), bytes.value(), fileMode)) {
        return StoreError{StoreError::Kind::write, *failure};
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> StateStore::defaultLocation() {
    std::filesystem::path base;
    // An empty or relative value is passed over. XDG_DATA_HOME=/data gives
    // /data/vormelo/settings.json; with only HOME=/home/u it is
    // /home/u/.local/share/vormelo/settings.json.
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
