#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vormelo {

// Whether the file at `path` is the release the feed announced: a regular file of exactly
// `length` bytes whose Ed25519 signature (libsodium, detached) under `publicKey` (32 bytes) is
// `signature` (64 bytes). Returns why it is not, or nothing when it is. The length is checked
// before a byte of the file is read.
std::optional<QString> downloadRefusal(const QString& path, qint64 length,
                                       const QByteArray& signature, const QByteArray& publicKey);

// Whether `signature` is the Ed25519 signature of `message` under `publicKey`.
bool signatureMatches(const QByteArray& message, const QByteArray& signature,
                      const QByteArray& publicKey);

}  // namespace vormelo
