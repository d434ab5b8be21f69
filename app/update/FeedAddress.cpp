/*
 * Both checks work on the address text alone and answer with a ready sentence for the user;
 * redirectRefusal first puts the target through addressRefusal, then compares the two schemes.
 */
#include "app/update/FeedAddress.h"

#include <QHostAddress>

namespace vormelo {

namespace {

bool isLoopback(const QUrl& address) {
    const QString host = address.host();
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress numeric(host);
    return !numeric.isNull() && numeric.isLoopback();
}

}  // namespace

std::optional<QString> addressRefusal(const QUrl& address, const QString& what) {
    if (!address.isValid() || address.isRelative() || address.host().isEmpty())
        return what + QStringLiteral(" is not a valid web address.");
    if (!address.userInfo().isEmpty())
        return what + QStringLiteral(" carries a user name or password.");
    const QString scheme = address.scheme();
    if (scheme == QStringLiteral("https"))
        return std::nullopt;
    if (scheme == QStringLiteral("http") && isLoopback(address))
        return std::nullopt;
    return what + QStringLiteral(" is not an https address.");
}

std::optional<QString> redirectRefusal(const QUrl& from, const QUrl& to) {
    if (auto refusal = addressRefusal(to, QStringLiteral("The address the server redirected to")))
        return refusal;
    if (from.scheme() == QStringLiteral("https") && to.scheme() != QStringLiteral("https"))
        return QStringLiteral("The server redirected from https to plain http.");
    return std::nullopt;
}

}  // namespace vormelo
