#pragma once

#include <QString>
#include <QVariantMap>

namespace vormelo {

// The build information's keys that carry the update feed address and the feed's public
// signing key (standard Base64 of a 32-byte Ed25519 key).
inline constexpr const char* updateFeedAddressKey = "VormeloUpdateFeedURL";
inline constexpr const char* updatePublicKeyKey = "VormeloUpdatePublicEDKey";

// Whether `info` lets this build update itself: the feed address is text equal to
// `builtInFeedAddress` (which must not be empty), and the public key is text in canonical
// standard Base64 (no line breaks, no padding variants) of exactly 32 bytes. Anything else,
// including a value of another type, counts as not configured.
bool updateInfoIsConfigured(const QVariantMap& info, const QString& builtInFeedAddress);

// The feed a web site serves: "https://" + its host (and its port, when it names one) +
// "/appcast.xml"; empty for an empty or invalid address or one without a host.
QString feedAddressOfWebsite(const QString& website);

}  // namespace vormelo
