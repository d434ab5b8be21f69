/*
 * Decides whether a downloaded file may be used: downloadRefusal() checks its kind and length,
 * then passes its contents to signatureMatches() for the Ed25519 check through libsodium.
 */
#include "app/update/SignatureCheck.h"

#include <sodium.h>

#include <QFile>
#include <QFileInfo>

namespace vormelo {

namespace {

// Initialises libsodium once, at the first use. sodium_init() returns 1 if that was already done,
// so only a negative result counts as a failure.
bool sodiumReady() {
    static const bool ready = ::sodium_init() >= 0;
    return ready;
}

}  // namespace

bool signatureMatches(const QByteArray& message, const QByteArray& signature,
                      const QByteArray& publicKey) {
    // libsodium gets bare pointers without lengths, so a signature other than 64 bytes or a key
    // other than 32 would make it read out of bounds.
    if (!sodiumReady() || signature.size() != crypto_sign_BYTES ||
        publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return ::crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(signature.constData()),
               reinterpret_cast<const unsigned char*>(message.constData()),
               static_cast<unsigned long long>(message.size()),
               reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

std::optional<QString> downloadRefusal(const QString& path, qint64 length,
                                       const QByteArray& signature, const QByteArray& publicKey) {
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return QStringLiteral("The download is not a regular file.");
    if (info.size() != length) {
        return QStringLiteral("The download is %1 bytes long; the feed announced %2.")
            .arg(info.size())
            .arg(length);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The download could not be read: %1").arg(file.errorString());
    // The whole file is signed at once; its length was capped by the feed's limit.
    const QByteArray contents = file.read(length + 1);
    // One byte more than announced was requested, so a file that grew from 100 bytes since the
    // size check yields 101 and is refused.
    if (contents.size() != length)
        return QStringLiteral("The download changed while it was checked.");
    if (!signatureMatches(contents, signature, publicKey))
        return QStringLiteral("The download's signature does not match the update key.");
    return std::nullopt;
}

}  // namespace vormelo
