#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <optional>

#include "core/Result.h"

namespace vormelo {

// Whether a folder was handed to us (XDG_RUNTIME_DIR: only checked) or is our own (made when
// missing, its mode tightened to 0700 when it is ours but open).
enum class FolderOwnership { given, ours };

// `path` when only `user` can enter it: a real folder (not a link), owned by `user`, with no
// access for group or others, in a parent that nobody else can rename it out of. Otherwise why
// not, in words for the log.
Result<QString, QString> privateFolder(const QString& path, uid_t user, FolderOwnership ownership);

// The places a socket that only its user can reach may live in, best first.
struct SocketFolderPlaces {
    QString runtimeDir;  // $XDG_RUNTIME_DIR, when set
    QString tempDir;     // $TMPDIR or /tmp: holds our own vormelo-<uid> folder
    QString cacheDir;    // $XDG_CACHE_HOME, else ~/.cache: holds vormelo-<uid>-sockets

    static SocketFolderPlaces fromEnvironment();
};

struct SocketFolderChoice {
    // Nothing when no place is private enough.
    std::optional<QString> folder;
    // Why each place before the chosen one was passed over.
    QStringList refusals;
};

// $XDG_RUNTIME_DIR when it is private to `user`; else vormelo-<uid> in the temporary folder,
// made 0700; else a folder of ours under the cache folder.
SocketFolderChoice chooseSocketFolder(const SocketFolderPlaces& places, uid_t user);

}  // namespace vormelo
