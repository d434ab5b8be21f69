/*
 * Reduces a DISPLAY value to a short key that can be part of a file name: libxcb splits the value,
 * the host is lower-cased and cleaned, and the length is capped. A value libxcb rejects takes its
 * own branch, with a prefix that marks it.
 */
#include "app/DisplayKey.h"

#include <xcb/xcb.h>

#include <QCryptographicHash>
#include <cstdlib>

namespace vormelo {
namespace {

// Longer keys are replaced by a digest so that the socket path stays within sun_path.
constexpr qsizetype longestKey = 40;

QString safeCharacters(const QString& text) {
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                             (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'_' ||
                             c == u':' || c == u'[' || c == u']';
        safe.append(allowed ? c : QChar(u'_'));
    }
    return safe;
}

// Keeps 23 characters of the key, a dash and 16 hex digits of the original's SHA-256, which is 40
// together; a key of exactly 40 characters stays as it is.
QString shortened(const QString& key, const QString& original) {
    if (key.size() <= longestKey)
        return key;
    const auto digest = QCryptographicHash::hash(original.toUtf8(), QCryptographicHash::Sha256);
    return key.left(longestKey - 17) + u'-' + QString::fromLatin1(digest.toHex().left(16));
}

}  // namespace

QString canonicalDisplayKey(const QString& display) {
    const QByteArray name = display.toLocal8Bit();
    char* host = nullptr;
    int number = 0;
    int screen = 0;
    // xcb_parse_display falls back to the DISPLAY variable for an empty name, so that case never
    // reaches it.
    if (name.isEmpty() || xcb_parse_display(name.constData(), &host, &number, &screen) == 0) {
        std::free(host);
        if (display.isEmpty())
            return QStringLiteral("none");
        return shortened(QStringLiteral("unparsed-") + safeCharacters(display), display);
    }
    QString hostName = QString::fromLocal8Bit(host).toLower();
    std::free(host);
    // libxcb connects to "unix" through the local socket, as it does for an empty host.
    if (hostName == QLatin1String("unix"))
        hostName.clear();
    const QString key = safeCharacters(hostName) + u':' + QString::number(number);
    return shortened(key, display);
}

}  // namespace vormelo
