#include "app/update/UpdateConfiguration.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "app/update/BuildInformation.h"
#include "app/update/UpdateController.h"

namespace vormelo {
namespace {

const QString feed = QStringLiteral("https://downloads.example.org/appcast.xml");

// 32 bytes 0..31 in standard Base64: 44 characters, one padding sign.
QString validKey() {
    QByteArray bytes;
    for (char i = 0; i < 32; ++i)
        bytes.append(i);
    return QString::fromLatin1(bytes.toBase64());
}

QVariantMap info(QVariant feedValue, QVariant keyValue) {
    QVariantMap map;
    if (feedValue.isValid())
        map.insert(updateFeedAddressKey, feedValue);
    if (keyValue.isValid())
        map.insert(updatePublicKeyKey, keyValue);
    return map;
}

struct ConfigurationCase {
    const char* name;
    QVariantMap info;
    bool configured;
};

TEST(UpdateConfiguration, AcceptsOnlyTheBuiltInFeedAndACanonical32ByteKey) {
    const QString key = validKey();
    ASSERT_EQ(key.size(), 44);
    QByteArray shortBytes(31, 'a');
    const ConfigurationCase cases[] = {
        {"both valid", info(feed, key), true},
        {"empty information", {}, false},
        {"feed missing", info({}, key), false},
        {"key missing", info(feed, {}), false},
        {"feed differs only in the host",
         info(QStringLiteral("https://downloads.example.net/appcast.xml"), key), false},
        {"feed over http", info(QStringLiteral("http://downloads.example.org/appcast.xml"), key),
         false},
        {"feed with another path",
         info(QStringLiteral("https://downloads.example.org/feed.xml"), key), false},
        {"feed with a trailing slash", info(feed + "/", key), false},
        {"feed is not text", info(QUrl(feed), key), false},
        {"feed as bytes", info(feed.toUtf8(), key), false},
        {"key with a trailing newline", info(feed, key + "\n"), false},
        {"key with a line break inside", info(feed, key.left(20) + "\n" + key.mid(20)), false},
        {"key of 31 bytes", info(feed, QString::fromLatin1(shortBytes.toBase64())), false},
        {"key of 33 bytes", info(feed, QString::fromLatin1(QByteArray(33, 'a').toBase64())), false},
        {"key without its padding", info(feed, key.chopped(1)), false},
        {"key in the URL alphabet",
         info(feed,
              QString::fromLatin1(QByteArray(32, '\xfb').toBase64(QByteArray::Base64UrlEncoding))),
         false},
        {"key that is not Base64", info(feed, QString(44, QChar(u'*'))), false},
        {"key with non-Latin text", info(feed, key.left(43) + QChar(u'\u00e9')), false},
        {"key is a number", info(feed, 42), false},
        {"key is empty", info(feed, QString()), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(updateInfoIsConfigured(c.info, feed), c.configured) << c.name;
}

TEST(UpdateConfiguration, KeyWithNonZeroPaddingBitsIsNotCanonical) {
    // The last character before "=" carries two unused bits; canonical Base64 has them zero.
    QString key = validKey();
    const QChar last = key.at(42);
    const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    key[42] = alphabet.at(alphabet.indexOf(last) + 1);
    EXPECT_FALSE(updateInfoIsConfigured(info(feed, key), feed));
}

TEST(UpdateConfiguration, TheFeedLivesOnTheWebSitesHostAndPort) {
    const struct {
        const char* website;
        const char* feed;
    } cases[] = {
        {"https://vormelo.example", "https://vormelo.example/appcast.xml"},
        {"https://vormelo.example/shop/", "https://vormelo.example/appcast.xml"},
        {"http://vormelo.example", "https://vormelo.example/appcast.xml"},
        {"https://127.0.0.1:8443", "https://127.0.0.1:8443/appcast.xml"},
        {"https://[::1]:8443", "https://[::1]:8443/appcast.xml"},
        {"https://user:secret@vormelo.example", "https://vormelo.example/appcast.xml"},
        {"", ""},
        {"vormelo.example", ""},
        {"https://", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(feedAddressOfWebsite(QString::fromLatin1(c.website)).toStdString(), c.feed)
            << c.website;
    }
}

TEST(UpdateConfiguration, AnEmptyBuiltInFeedNeverMatches) {
    EXPECT_FALSE(updateInfoIsConfigured(info(QString(), validKey()), QString()));
}

TEST(UpdateConfiguration, BuiltInFeedFollowsTheWebSiteSetting) {
    // With no web site configured (the default build) nothing can be configured; with one, the
    // feed lives on its host over https.
    if (build::productWebsite().isEmpty()) {
        EXPECT_TRUE(build::builtInFeedAddress().isEmpty());
        EXPECT_FALSE(build::productPage(u"/privacy").has_value());
        EXPECT_FALSE(UpdateController::isConfigured(build::information()));
    } else {
        const QUrl builtIn(build::builtInFeedAddress());
        EXPECT_EQ(builtIn.scheme(), "https");
        EXPECT_EQ(builtIn.path(), "/appcast.xml");
        EXPECT_EQ(builtIn.host(), QUrl(build::productWebsite()).host());
        ASSERT_TRUE(build::productPage(u"/refund").has_value());
        EXPECT_EQ(build::productPage(u"/refund")->path(), "/refund");
    }
}

}  // namespace
}  // namespace vormelo
