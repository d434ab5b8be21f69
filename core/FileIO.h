#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/Result.h"

namespace vormelo {

// File operations of the settings store. Files are opened relative to an open folder, so a path
// swapped after the folder was checked cannot redirect them. Failures come back as a sentence
// naming the file and the reason.

// Closes the descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }
    int get() const { return fd_; }
    // Closes now; close(2) can report a failed write-back, so its result matters.
    int reset();

private:
    int fd_;
};

// What is at a path: the link itself when it is one, and what it leads to.
struct PathStatus {
    struct stat target {};
    bool isLink = false;
    uid_t linkOwner = 0;
};

struct OpenFolder {
    std::filesystem::path path;
    FileDescriptor fd;
    PathStatus status;
};

struct OpenFile {
    std::filesystem::path path;
    FileDescriptor fd;
    PathStatus status;
};

// "a FIFO", "a folder", "a character device", ...: what a mode says a file is, for messages.
std::string describeFileType(mode_t mode);

// The folder at `path` (links followed), or nothing when no folder exists there. Anything else
// at the path is a failure.
Result<std::optional<OpenFolder>, std::string> openFolder(const std::filesystem::path& path);

// The regular file `name` in `folder` opened for reading, or nothing when it does not exist.
// What is not a regular file (FIFO, device, folder, socket) is refused before it is opened, and
// the open never blocks, so a FIFO or device swapped in meanwhile is refused after it.
Result<std::optional<OpenFile>, std::string> openRegularFile(const OpenFolder& folder,
                                                             const std::string& name);

// The whole file when it has at most `limit` bytes; never reads more than `limit` + 1, even
// from a file that is still growing.
Result<std::string, std::string> readAtMost(const OpenFile& file, std::size_t limit);

// Sets the mode of an open file or folder.
std::optional<std::string> changeMode(int fd, const std::filesystem::path& path, mode_t mode);

// Creates `folder` and its missing parents, each with `mode`. Existing folders are left alone.
std::optional<std::string> createFolders(const std::filesystem::path& folder, mode_t mode);

// Writes `bytes` to a temporary file in `folder`, flushes it to disk and renames it over `name`,
// so a reader sees either the old file or the whole new one. The file gets `mode`.
std::optional<std::string> writeFileAtomically(const OpenFolder& folder, const std::string& name,
                                               std::string_view bytes, mode_t mode);

}  // namespace vormelo
