/*
 * Opens folders and files as descriptors, reads files under a size limit and replaces them by
 * rename. The descriptor from openFolder is what openRegularFile and writeFileAtomically resolve
 * names against, and readAtMost consumes the file that openRegularFile returns. The two open
 * functions report a missing path as an empty optional; other failures become text built from
 * errno, which has to be picked up before another call can change it. A PathStatus joins two
 * moments: link facts taken by name before the open, and target facts read from the open
 * descriptor.
 */
#include "core/FileIO.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/Identifier.h"

namespace vormelo {

namespace {

std::string failure(std::string_view what, const std::filesystem::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

std::string notRegular(const std::filesystem::path& path, mode_t mode) {
    return "Could not read " + path.string() + ": it is " + describeFileType(mode) +
           ", not a regular file";
}

std::string describeSize(std::size_t bytes) {
    constexpr std::size_t mebibyte = 1024 * 1024;
    // Only exact multiples are shortened, so the message never rounds the limit: 2097152 becomes
    // "2 MiB", 1500000 stays "1500000 bytes".
    if (bytes >= mebibyte && bytes % mebibyte == 0)
        return std::to_string(bytes / mebibyte) + " MiB";
    return std::to_string(bytes) + " bytes";
}

std::string tooLarge(const std::filesystem::path& path, std::size_t limit) {
    return "Could not read " + path.string() + ": it is larger than " + describeSize(limit);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take only part of the data. With 10 bytes left and 4 accepted, the next
        // round offers the remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A name no other writer picks: the file's own name behind a dot, plus 12 random digits.
std::string temporaryName(const std::string& name) {
    // The text form has 36 characters with the last hyphen at index 23, so index 24 starts the
    // final 12 digits. The fixed version and variant bits sit before that and cost this name no
    // randomness.
    return "." + name + "." + Identifier::random().string().substr(24);
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed first, or it would leak. The self-check above
        // matters because a self-move would close the descriptor and lose its number.
        reset();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

int FileDescriptor::reset() {
    int result = 0;
    if (fd_ >= 0)
        result = ::close(fd_);
    // Cleared even when close fails: Linux has released the number by then, and closing it again
    // could hit a descriptor opened since.
    fd_ = -1;
    return result;
}

std::string describeFileType(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFREG:
            return "a regular file";
        case S_IFDIR:
            return "a folder";
        case S_IFIFO:
            return "a FIFO";
        case S_IFCHR:
            return "a character device";
        case S_IFBLK:
            return "a block device";
        case S_IFSOCK:
            return "a socket";
        case S_IFLNK:
            return "a symbolic link";
        default:
            return "an unknown kind of file";
    }
}

Result<std::optional<OpenFolder>, std::string> openFolder(const std::filesystem::path& path) {
    struct stat link {};
    // Looks at the link itself, while the open below follows it. A link without a target therefore
    // passes here and is reported as missing only by the open.
    if (::lstat(path.c_str(), &link) != 0) {
        if (errno == ENOENT)
            return std::optional<OpenFolder>();
        return Failure{failure("Could not open", path, errno)};
    }
    // O_DIRECTORY refuses anything else before opening it; O_NONBLOCK in case it changed.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return std::optional<OpenFolder>();  // a link that leads nowhere
        return Failure{failure("Could not open the folder", path, errno)};
    }
    OpenFolder folder{path, std::move(fd), {}};
    // Asks the descriptor, not the path, so owner and mode are those of the folder really opened,
    // even if the path now leads elsewhere.
    if (::fstat(folder.fd.get(), &folder.status.target) != 0)
        return Failure{failure("Could not open the folder", path, errno)};
    folder.status.isLink = S_ISLNK(link.st_mode);
    folder.status.linkOwner = link.st_uid;
    return std::optional<OpenFolder>(std::move(folder));
}

Result<std::optional<OpenFile>, std::string> openRegularFile(const OpenFolder& folder,
                                                             const std::string& name) {
    const auto path = folder.path / name;
    struct stat link {};
    struct stat target {};
    // The first call describes the name itself, for link ownership; the second describes what it
    // leads to, for the type check. A dangling link fails the second with ENOENT and counts as a
    // missing file.
    if (::fstatat(folder.fd.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstatat(folder.fd.get(), name.c_str(), &target, 0) != 0) {
        if (errno == ENOENT)
            return std::optional<OpenFile>();
        return Failure{failure("Could not open", path, errno)};
    }
    // Opening a FIFO waits for a writer and opening a device can act on it: refuse both unopened.
    if (!S_ISREG(target.st_mode))
        return Failure{notRegular(path, target.st_mode)};

    FileDescriptor fd(
        ::openat(folder.fd.get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return std::optional<OpenFile>();
        return Failure{failure("Could not open", path, errno)};
    }
    OpenFile file{path, std::move(fd), {}};
    if (::fstat(file.fd.get(), &file.status.target) != 0)
        return Failure{failure("Could not open", path, errno)};
    // Repeats the type check on the opened object, since the name can change between the look
    // above and the open.
    if (!S_ISREG(file.status.target.st_mode))
        return Failure{notRegular(path, file.status.target.st_mode)};
    file.status.isLink = S_ISLNK(link.st_mode);
    file.status.linkOwner = link.st_uid;
    return std::optional<OpenFile>(std::move(file));
}

Result<std::string, std::string> readAtMost(const OpenFile& file, std::size_t limit) {
    // The recorded size only allows an early refusal and a fitting reservation; the loop below
    // enforces the limit on what is really read. A negative size is raised to 0, because the
    // unsigned cast would make it huge.
    const auto size = static_cast<std::size_t>(std::max<off_t>(file.status.target.st_size, 0));
    if (size > limit)
        return Failure{tooLarge(file.path, limit)};
    std::string bytes;
    bytes.reserve(size + 1);
    char buffer[65536];
    while (true) {
        // One byte past the limit is enough to know the file is too large.
        const std::size_t wanted = std::min(sizeof buffer, limit + 1 - bytes.size());
        // The request is at least one byte, as the loop goes on only while the text is within the
        // limit, so a result of 0 means end of file. With a limit of 100 and 100 bytes read, one
        // more byte is requested: 0 accepts the file, 1 refuses it.
        ssize_t n = ::read(file.fd.get(), buffer, wanted);
        if (n == 0)
            return bytes;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Failure{failure("Could not read", file.path, errno)};
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > limit)
            return Failure{tooLarge(file.path, limit)};
    }
}

std::optional<std::string> changeMode(int fd, const std::filesystem::path& path, mode_t mode) {
    if (::fchmod(fd, mode) != 0)
        return failure("Could not change the permissions of", path, errno);
    return std::nullopt;
}

std::optional<std::string> createFolders(const std::filesystem::path& folder, mode_t mode) {
    if (folder.empty())
        return std::nullopt;  // the current folder
    std::filesystem::path current;
    for (const auto& part : folder) {
        current /= part;
        // For "/a/b" this tries "/", "/a" and "/a/b" in turn. EEXIST counts as success, which also
        // covers a folder that another process creates at the same moment.
        if (::mkdir(current.c_str(), mode) == 0 || errno == EEXIST)
            continue;
        return failure("Could not create the folder", current, errno);
    }
    // EEXIST is also the answer for a plain file in the last place, so the final path must prove
    // to be a folder.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return failure("Could not open", folder, errno);
    if (!S_ISDIR(info.st_mode))
        return failure("Could not create the folder", folder, ENOTDIR);
    return std::nullopt;
}

std::optional<std::string> writeFileAtomically(const OpenFolder& folder, const std::string& name,
                                               std::string_view bytes, mode_t mode) {
    const auto path = folder.path / name;
    std::string temporary;
    FileDescriptor fd;
    // Only a name already taken is worth another try, up to eight in all. O_EXCL makes the open
    // fail instead of reusing an existing file or link.
    for (int attempt = 0; attempt < 8 && fd.get() < 0; ++attempt) {
        temporary = temporaryName(name);
        fd = FileDescriptor(::openat(folder.fd.get(), temporary.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.get() < 0 && errno != EEXIST)
            break;
    }
    if (fd.get() < 0)
        return failure("Could not write", path, errno);

    // Takes the error as an argument because closing and unlinking can overwrite errno before the
    // message is built.
    auto abandon = [&](int error) {
        fd.reset();
        ::unlinkat(folder.fd.get(), temporary.c_str(), 0);
        return failure("Could not write", path, error);
    };
    // The mode given to openat is reduced by the umask: 0666 under umask 0022 creates 0644.
    // Setting it again gives exactly the requested mode.
    if (::fchmod(fd.get(), mode) != 0)
        return abandon(errno);
    if (!writeAll(fd.get(), bytes))
        return abandon(errno);
    // The content must reach the disk before the rename, or a crash could leave the final name on
    // an incomplete file.
    if (::fsync(fd.get()) != 0)
        return abandon(errno);
    // Closed before the rename so that an error reported only by close still leaves the old file
    // in place.
    if (fd.reset() != 0)
        return abandon(errno);
    if (::renameat(folder.fd.get(), temporary.c_str(), folder.fd.get(), name.c_str()) != 0)
        return abandon(errno);

    // Make the rename itself durable; a failure here leaves a complete file either way.
    ::fsync(folder.fd.get());
    return std::nullopt;
}

}  // namespace vormelo
