#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace vormelo {

// Which addresses the updater may fetch: https anywhere, plain http only on the loopback
// interface (a local test server); every other scheme is refused. Returns why an address is
// refused, or nothing when it may be fetched. `what` names the address in the sentence
// ("The feed address").
std::optional<QString> addressRefusal(const QUrl& address, const QString& what);

// Whether a redirect from `from` to `to` may be followed: `to` passes addressRefusal and a
// redirect never leaves https for plain http, not even on the loopback interface.
std::optional<QString> redirectRefusal(const QUrl& from, const QUrl& to);

}  // namespace vormelo
