#include "core/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vormelo {

namespace {

std::string failure(std::string_view what, const std::filesystem::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// Closes the descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }
    int get() const { return fd_; }
    // Closes now; close(2) can report a failed write-back, so its result matters.
    int reset() {
        int result = 0;
        if (fd_ >= 0)
            result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

Result<FileContents, std::string> readWholeFile(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return FileContents{ReadOutcome::missing, {}};
        return Failure{failure("Could not open", path, errno)};
    }
    FileContents contents{ReadOutcome::read, {}};
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Failure{failure("Could not read", path, errno)};
        }
        contents.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return contents;
}

std::optional<std::string> createFolders(const std::filesystem::path& folder, mode_t mode) {
    if (folder.empty())
        return std::nullopt;  // the current folder
    std::filesystem::path current;
    for (const auto& part : folder) {
        current /= part;
        if (::mkdir(current.c_str(), mode) == 0 || errno == EEXIST)
            continue;
        return failure("Could not create the folder", current, errno);
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return failure("Could not open", folder, errno);
    if (!S_ISDIR(info.st_mode))
        return failure("Could not create the folder", folder, ENOTDIR);
    return std::nullopt;
}

std::optional<std::string> writeFileAtomically(const std::filesystem::path& path,
                                               std::string_view bytes, mode_t mode) {
    const auto folder =
        path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');

    FileDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return failure("Could not write", path, errno);
    const std::filesystem::path temporary(name.data());

    auto abandon = [&](int error) {
        fd.reset();
        ::unlink(temporary.c_str());
        return failure("Could not write", path, error);
    };
    if (::fchmod(fd.get(), mode) != 0)
        return abandon(errno);
    if (!writeAll(fd.get(), bytes))
        return abandon(errno);
    if (::fsync(fd.get()) != 0)
        return abandon(errno);
    if (fd.reset() != 0)
        return abandon(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return abandon(errno);

    // Make the rename itself durable; a failure here leaves a complete file either way.
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0)
        ::fsync(directory.get());
    return std::nullopt;
}

}  // namespace vormelo
