#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/FileIO.h"

namespace vormelo {

// The settings folder and file hold window titles and decide which windows get hidden, so they
// are the user's alone: what another user owns is refused, and a mode that lets others in is
// made private again. `what` names the thing in sentences: "folder" or "file".

// Why what is at `path` may not be used: it, or the link standing in its place, belongs to
// another user than `user`. Nothing when both are the user's.
std::optional<std::string> foreignOwnerReason(const PathStatus& status,
                                              const std::filesystem::path& path,
                                              std::string_view what, uid_t user);

// Whether anyone but the owner may read, write or enter it.
bool openToOthers(const PathStatus& status);

// The sentence that tells the user a mode open to others became `privateMode`.
std::string madePrivateNote(const PathStatus& status, const std::filesystem::path& path,
                            std::string_view what, mode_t privateMode);

}  // namespace vormelo
