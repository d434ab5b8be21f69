#pragma once

#include <sys/types.h>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/Result.h"

namespace vormelo {

// File operations of the settings store. Failures come back as a sentence naming the file and
// the system's reason.

enum class ReadOutcome { read, missing };

struct FileContents {
    ReadOutcome outcome = ReadOutcome::missing;
    std::string bytes;
};

// The whole file, or `missing` when nothing exists at `path`.
Result<FileContents, std::string> readWholeFile(const std::filesystem::path& path);

// Creates `folder` and its missing parents, each with `mode`. Existing folders are left alone.
std::optional<std::string> createFolders(const std::filesystem::path& folder, mode_t mode);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it over
// `path`, so a reader sees either the old file or the whole new one. The file gets `mode`.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& path,
                                               std::string_view bytes, mode_t mode);

}  // namespace vormelo
