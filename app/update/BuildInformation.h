#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>
#include <QVariantMap>
#include <optional>

namespace vormelo::build {

// What the build was configured with (CMake cache settings VORMELO_PRODUCT_WEBSITE,
// VORMELO_UPDATE_FEED_URL and VORMELO_UPDATE_PUBLIC_KEY, all empty unless set).

// The build information the update controller reads: the update keys of
// UpdateConfiguration.h, each present only when its setting is not empty.
QVariantMap information();

// The product web site, e.g. "https://example.org"; empty when the build names none.
QString productWebsite();

// A page of the product web site ("/get-app", "/privacy", "/refund"); absent when the build
// names no web site.
std::optional<QUrl> productPage(QStringView path);

// The feed address this program trusts: feedAddressOfWebsite of the web site; empty when the
// build names no web site.
QString builtInFeedAddress();

}  // namespace vormelo::build
