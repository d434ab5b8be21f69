#include "app/update/UpdateConfiguration.h"

#include <QByteArray>
#include <QMetaType>
#include <QUrl>
#include <QVariant>

namespace vormelo {

namespace {

// The text under `key`, or nothing when the key is missing or holds another type.
std::optional<QString> textValue(const QVariantMap& info, const char* key) {
    const auto found = info.constFind(QString::fromLatin1(key));
    if (found == info.constEnd() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

bool isCanonicalKey(const QString& text) {
    const QByteArray encoded = text.toLatin1();
    // toLatin1 replaces what Latin-1 cannot hold; such text is no Base64 anyway.
    if (QString::fromLatin1(encoded) != text)
        return false;
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32)
        return false;
    // Decoding accepts some spellings (missing padding, stray bits) that encoding never makes.
    return decoded.decoded.toBase64() == encoded;
}

}  // namespace

bool updateInfoIsConfigured(const QVariantMap& info, const QString& builtInFeedAddress) {
    if (builtInFeedAddress.isEmpty())
        return false;
    const auto feed = textValue(info, updateFeedAddressKey);
    if (!feed || *feed != builtInFeedAddress)
        return false;
    const auto key = textValue(info, updatePublicKeyKey);
    return key && isCanonicalKey(*key);
}

QString feedAddressOfWebsite(const QString& website) {
    const QUrl site(website, QUrl::StrictMode);
    if (website.isEmpty() || !site.isValid() || site.host().isEmpty())
        return {};
    QUrl feed;
    feed.setScheme(QStringLiteral("https"));
    feed.setHost(site.host());
    feed.setPort(site.port());
    feed.setPath(QStringLiteral("/appcast.xml"));
    return feed.toString();
}

}  // namespace vormelo
