#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

#include "app/update/VersionOrder.h"
#include "core/Result.h"

namespace vormelo {

// One release of the update feed.
struct FeedRelease {
    ReleaseVersion version;
    QDateTime published;
    QUrl download;
    qint64 length = 0;
    QByteArray signature;                         // Ed25519 over the downloaded file, 64 bytes
    std::optional<ReleaseVersion> minimumSystem;  // the oldest Qt the release runs on
    std::optional<QUrl> notesAddress;
    QString notes;  // plain text, may be empty
};

// The feed is at most this long; a longer one is refused unread.
inline constexpr qint64 longestFeed = 1024 * 1024;
// No release is longer than this.
inline constexpr qint64 longestRelease = 512LL * 1024 * 1024;
inline constexpr int mostReleases = 1000;
inline constexpr qsizetype longestNotes = 16 * 1024;

// Reads the update feed:
//
//   <updates version="1">
//     <release>
//       <version>1.4.0</version>
//       <published>2026-12-01T10:00:00Z</published>
//       <download url="https://..." length="123" signature="Base64 of 64 bytes"/>
//       <minimumSystem>6.4</minimumSystem>            (optional: the oldest Qt version)
//       <notes url="https://...">Plain text</notes>   (optional, both parts)
//     </release>
//   </updates>
//
// Every byte comes from outside: a document type (and with it every entity), an entity
// reference, a malformed document, a field missing or out of its range, an address that is
// neither https nor http on the loopback interface: the whole feed is refused with a sentence
// naming the first problem. Elements the reader does not know are skipped.
Result<std::vector<FeedRelease>, QString> parseFeed(const QByteArray& document);

}  // namespace vormelo
