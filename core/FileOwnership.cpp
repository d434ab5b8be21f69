/*
 * Judges an already filled PathStatus and words the result for the user. It changes no owner or
 * mode itself: acting on a refusal, and making something private before the note says so, is up to
 * the caller.
 */
#include "core/FileOwnership.h"

#include <sys/stat.h>

#include <cstdio>

namespace vormelo {

namespace {

// Drops the file type bits, so 0100644 prints as "0644".
std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace

std::optional<std::string> foreignOwnerReason(const PathStatus& status,
                                              const std::filesystem::path& path,
                                              std::string_view what, uid_t user) {
    const auto refusal = [&](std::string_view subject, uid_t owner) {
        return "The settings " + std::string(what) + " " + path.string() + std::string(subject) +
               " to another user (uid " + std::to_string(owner) + "), so Vormelo does not use it.";
    };
    // The link is checked first: its owner could point it elsewhere, so a target owned by the user
    // is not enough.
    if (status.isLink && status.linkOwner != user)
        return refusal(" is a link that belongs", status.linkOwner);
    if (status.target.st_uid != user) {
        return refusal(status.isLink ? " leads to a " + std::string(what) + " that belongs"
                                     : std::string(" belongs"),
                       status.target.st_uid);
    }
    return std::nullopt;
}

bool openToOthers(const PathStatus& status) {
    // Any group or other bit counts: 0640 leaves 0040 and is open, 0600 leaves 0.
    return (status.target.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

// The status must still hold the mode from before the change, since it is printed as the old one.
std::string madePrivateNote(const PathStatus& status, const std::filesystem::path& path,
                            std::string_view what, mode_t privateMode) {
    return "The settings " + std::string(what) + " " + path.string() +
           " was open to other users (mode " + octal(status.target.st_mode) +
           "); it is now private (" + octal(privateMode) + ").";
}

}  // namespace vormelo
