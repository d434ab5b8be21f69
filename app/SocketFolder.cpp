/*
 * Finds a folder for a local socket that one user alone can enter, trying up to three places in
 * order and stopping at the first that passes. chooseSocketFolder() puts each place through
 * privateFolder(), which checks the parent by name, then opens the folder and judges owner and
 * mode on the open descriptor. A refusal comes back as words and joins the choice's list. Nothing
 * is kept in memory between calls, but folders may be made or have their mode tightened on disk.
 */
#include "app/SocketFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <cstring>

namespace vormelo {
namespace {

QString octal(mode_t mode) {
    // The mask drops the file type bits: 040755 gives 0755, and a sticky 041777 gives 01777.
    return QStringLiteral("0%1").arg(mode & 07777, 3, 8, QChar(u'0'));
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Nobody but `user` (or root) can rename or replace entries of the parent: it belongs to one of
// them and, if others may write to it, it is sticky (as /tmp is).
std::optional<QString> parentProblem(const QString& path, uid_t user) {
    // cleanPath() works on the text alone, so /tmp/vormelo-1000/.. becomes /tmp even if the last
    // name is a link.
    const QString parent = QDir::cleanPath(path + QStringLiteral("/.."));
    struct stat status {};
    if (::stat(QFile::encodeName(parent).constData(), &status) != 0)
        return QStringLiteral("its parent %1 cannot be read (%2)").arg(parent, systemError(errno));
    if (status.st_uid != user && status.st_uid != 0)
        return QStringLiteral("its parent %1 belongs to user %2").arg(parent).arg(status.st_uid);
    // In a sticky folder, write access is not enough to rename another user's entry. So 01777
    // passes, while 0777 and 0775 are refused.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0)
        return QStringLiteral("others may rename it in its parent %1 (mode %2)")
            .arg(parent, octal(status.st_mode));
    return std::nullopt;
}

// Owns the descriptor, so each later return closes it; a copy would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

int openFolderNoFollow(const QByteArray& path) {
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

Result<QString, QString> privateFolder(const QString& path, uid_t user, FolderOwnership ownership) {
    const auto refuse = [&](const QString& why) {
        return Failure{QStringLiteral("%1 is not private: %2").arg(path, why)};
    };
    if (!QDir::isAbsolutePath(path))
        return refuse(QStringLiteral("it is not an absolute path"));
    // Comes before the mkdir below, so nothing is made in a parent that fails.
    if (auto problem = parentProblem(path, user))
        return refuse(*problem);

    const QByteArray encoded = QFile::encodeName(path);
    // Opened without following a link, then checked through the descriptor: what is checked is
    // what is used, even if someone swaps the name in between.
    int fd = openFolderNoFollow(encoded);
    if (fd < 0 && errno == ENOENT && ownership == FolderOwnership::ours) {
        // EEXIST means someone made the entry since the open failed; the second open and the
        // checks after it judge whatever is there.
        if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
            return refuse(QStringLiteral("it cannot be made (%1)").arg(systemError(errno)));
        fd = openFolderNoFollow(encoded);
    }
    if (fd < 0) {
        // Saved first, because lstat() may overwrite errno.
        const int error = errno;
        // Which of the two O_NOFOLLOW | O_DIRECTORY refused it, for the message only.
        struct stat entry {};
        if (::lstat(encoded.constData(), &entry) == 0 && S_ISLNK(entry.st_mode))
            return refuse(QStringLiteral("it is a symbolic link"));
        if (error == ENOTDIR || error == ELOOP)
            return refuse(QStringLiteral("it is not a folder"));
        return refuse(systemError(error));
    }
    const Descriptor folder(fd);
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0)
        return refuse(systemError(errno));
    if (status.st_uid != user)
        return refuse(QStringLiteral("it belongs to user %1").arg(status.st_uid));
    // For example, 0755 leaves 055 here: a given folder is refused, one of ours is set to 0700.
    // The owner was checked before, so only the user's own folder is changed.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        if (ownership == FolderOwnership::given)
            return refuse(
                QStringLiteral("other users may enter it (mode %1)").arg(octal(status.st_mode)));
        if (::fchmod(folder.get(), 0700) != 0)
            return refuse(QStringLiteral("its mode %1 cannot be made 0700 (%2)")
                              .arg(octal(status.st_mode), systemError(errno)));
    } else if ((status.st_mode & S_IRWXU) != S_IRWXU) {
        return refuse(
            QStringLiteral("its owner may not use it (mode %1)").arg(octal(status.st_mode)));
    }
    return path;
}

SocketFolderPlaces SocketFolderPlaces::fromEnvironment() {
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // An unset variable reads as empty, which is not absolute either, so both cases fall back to
    // ~/.cache.
    if (!QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return {.runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR"),
            .tempDir = QDir::tempPath(),
            .cacheDir = cache};
}

SocketFolderChoice chooseSocketFolder(const SocketFolderPlaces& places, uid_t user) {
    SocketFolderChoice choice;
    const QString uid = QString::number(user);
    const auto tryFolder = [&](const QString& path, FolderOwnership ownership) {
        auto folder = privateFolder(path, user, ownership);
        if (folder)
            choice.folder = folder.value();
        else
            choice.refusals.push_back(folder.error());
        return folder.ok();
    };
    if (!places.runtimeDir.isEmpty() && tryFolder(places.runtimeDir, FolderOwnership::given))
        return choice;
    if (!places.tempDir.isEmpty() &&
        tryFolder(places.tempDir + QStringLiteral("/vormelo-") + uid, FolderOwnership::ours))
        return choice;
    if (places.cacheDir.isEmpty())
        return choice;
    // privateFolder() makes only the last level, so the levels above must exist first.
    if (!QDir().mkpath(places.cacheDir)) {
        choice.refusals.push_back(QStringLiteral("%1 cannot be made").arg(places.cacheDir));
        return choice;
    }
    // The result can be ignored: tryFolder has already stored the folder or the refusal in
    // `choice`.
    tryFolder(places.cacheDir + QStringLiteral("/vormelo-") + uid + QStringLiteral("-sockets"),
              FolderOwnership::ours);
    return choice;
}

}  // namespace vormelo
