#include "app/update/FeedParser.h"

#include <gtest/gtest.h>

#include "app/update/FeedAddress.h"
#include "app/update/tests/FeedDocuments.h"

namespace vormelo {
namespace {

using testing::FeedEntry;
using testing::feedXml;

TEST(FeedParser, ReadsEveryFieldOfARelease) {
    FeedEntry entry;
    entry.minimumSystem = QStringLiteral("6.4");
    entry.notesUrl = QStringLiteral("https://example.org/notes/0.2.0");
    entry.notes = QStringLiteral("  Faster switching &amp; fewer flickers.  ");
    FeedEntry older;
    older.version = QStringLiteral("0.1.5");
    const auto feed = parseFeed(feedXml({entry, older}));
    ASSERT_TRUE(feed) << feed.error().toStdString();
    ASSERT_EQ(feed.value().size(), 2u);
    const auto& release = feed.value()[0];
    EXPECT_EQ(release.version.text, "0.2.0");
    EXPECT_EQ(release.published, QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(release.download, QUrl("https://downloads.example.org/vormelo_0.2.0_amd64.deb"));
    EXPECT_EQ(release.length, 5008);
    EXPECT_EQ(release.signature, QByteArray(64, 's'));
    ASSERT_TRUE(release.minimumSystem);
    EXPECT_EQ(release.minimumSystem->text, "6.4");
    EXPECT_EQ(release.notesAddress, QUrl("https://example.org/notes/0.2.0"));
    EXPECT_EQ(release.notes, "Faster switching & fewer flickers.");
    EXPECT_EQ(feed.value()[1].version.text, "0.1.5");
}

TEST(FeedParser, SkipsElementsItDoesNotKnow) {
    QByteArray xml = feedXml({FeedEntry{}});
    xml.replace("<release>", "<channel><title>x</title></channel><release><size>1</size>");
    const auto feed = parseFeed(xml);
    ASSERT_TRUE(feed) << feed.error().toStdString();
    EXPECT_EQ(feed.value().size(), 1u);
    EXPECT_TRUE(parseFeed("<updates version=\"1\"/>").ok());
}

// Each row changes one thing of an otherwise valid feed; the whole feed is refused with the
// sentence given.
TEST(FeedParser, RefusesBadFeedsWithTheirReason) {
    const auto with = [](auto change) {
        FeedEntry entry;
        change(entry);
        return feedXml({entry});
    };
    const QByteArray valid = feedXml({FeedEntry{}});
    QByteArray many = "<updates version=\"1\">";
    for (int i = 0; i <= mostReleases; ++i)
        many += testing::releaseXml(FeedEntry{});
    many += "</updates>";
    const struct {
        const char* name;
        QByteArray document;
        const char* refusal;
    } cases[] = {
        {"internal entities (billion laughs)",
         "<?xml version=\"1.0\"?><!DOCTYPE updates [<!ENTITY a \"aaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><updates version=\"1\">"
         "<release><version>&b;</version></release></updates>",
         "The feed declares a document type; entities are not accepted."},
        {"an external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE updates [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         "<updates version=\"1\"><release><notes>&x;</notes></release></updates>",
         "The feed declares a document type; entities are not accepted."},
        {"an external document type",
         "<?xml version=\"1.0\"?><!DOCTYPE updates SYSTEM \"https://example.org/feed.dtd\">"
         "<updates version=\"1\"/>",
         "The feed declares a document type; entities are not accepted."},
        {"an undeclared entity", QByteArray(valid).replace("Faster", "&x;"),
         "The feed is not well-formed XML (line 7: Entity 'x' not declared.)."},
        {"malformed XML", valid.left(valid.size() - 20),
         "The feed is not well-formed XML (line 8: Premature end of document.)."},
        {"not XML at all", "{\"version\": \"9.9\"}",
         "The feed is not well-formed XML (line 1: Start tag expected.)."},
        {"another root", "<rss version=\"2.0\"/>", "The document is not a version 1 update feed."},
        {"another format version", "<updates version=\"2\"/>",
         "The document is not a version 1 update feed."},
        {"a version of 10,000 characters",
         with([](FeedEntry& e) { e.version = QString(10000, QChar(u'9')); }),
         "The feed has a version number longer than 64 characters."},
        {"a version that is no version", with([](FeedEntry& e) { e.version = "1.0; rm -rf"; }),
         "The feed has an invalid version number \"1.0; rm -rf\"."},
        {"no date", with([](FeedEntry& e) { e.published = "yesterday"; }),
         "The publication date of version 0.2.0 is not a date."},
        {"a download over ftp",
         with([](FeedEntry& e) { e.url = "ftp://downloads.example.org/v.deb"; }),
         "The download address of version 0.2.0 is not an https address."},
        {"a download from a file", with([](FeedEntry& e) { e.url = "file:///etc/passwd"; }),
         "The download address of version 0.2.0 is not a valid web address."},
        {"a download over plain http",
         with([](FeedEntry& e) { e.url = "http://downloads.example.org/v.deb"; }),
         "The download address of version 0.2.0 is not an https address."},
        {"a download address with a password",
         with([](FeedEntry& e) { e.url = "https://me:secret@example.org/v.deb"; }),
         "The download address of version 0.2.0 carries a user name or password."},
        {"a notes address with a script scheme",
         with([](FeedEntry& e) { e.notesUrl = "javascript:alert(1)"; }),
         "The release notes address of version 0.2.0 is not a valid web address."},
        {"a notes address with a data scheme",
         with([](FeedEntry& e) { e.notesUrl = "data://text/html,hi"; }),
         "The release notes address of version 0.2.0 is not an https address."},
        {"no length", with([](FeedEntry& e) { e.length = ""; }),
         "The download length of version 0.2.0 is missing or out of range."},
        {"a negative length", with([](FeedEntry& e) { e.length = "-5"; }),
         "The download length of version 0.2.0 is missing or out of range."},
        {"a length over 512 MiB", with([](FeedEntry& e) { e.length = "536870913"; }),
         "The download length of version 0.2.0 is missing or out of range."},
        {"a huge length", with([](FeedEntry& e) { e.length = "99999999999999999999999"; }),
         "The download length of version 0.2.0 is missing or out of range."},
        {"a short signature",
         with([](FeedEntry& e) { e.signature = QByteArray(63, 's').toBase64(); }),
         "The signature of version 0.2.0 is not 64 bytes of Base64."},
        {"a signature that is not Base64", with([](FeedEntry& e) { e.signature = "***"; }),
         "The signature of version 0.2.0 is not 64 bytes of Base64."},
        {"a minimum system that is no version",
         with([](FeedEntry& e) { e.minimumSystem = "bookworm"; }),
         "The minimum system of version 0.2.0 is not a version number."},
        {"notes of 20,000 characters",
         with([](FeedEntry& e) { e.notes = QString(20000, QChar(u'n')); }),
         "The release notes of version 0.2.0 are longer than 16384 characters."},
        {"a release without a download",
         "<updates version=\"1\"><release><version>1.0</version>"
         "<published>2026-12-01T10:00:00Z</published></release></updates>",
         "A release of the feed lacks its version, date or download."},
        {"more than 1000 releases", many, "The feed lists more than 1000 releases."},
        {"a feed over 1 MiB", QByteArray(longestFeed + 1, ' '), "The feed is larger than 1 MiB."},
    };
    for (const auto& c : cases) {
        const auto feed = parseFeed(c.document);
        ASSERT_FALSE(feed.ok()) << c.name;
        EXPECT_EQ(feed.error().toStdString(), c.refusal) << c.name;
    }
}

TEST(FeedAddress, AllowsHttpsAndLoopbackHttpOnly) {
    const struct {
        const char* address;
        const char* refusal;
    } cases[] = {
        {"https://example.org/appcast.xml", nullptr},
        {"http://127.0.0.1:8080/appcast.xml", nullptr},
        {"http://localhost/appcast.xml", nullptr},
        {"http://[::1]:99/appcast.xml", nullptr},
        {"http://example.org/appcast.xml", "The feed address is not an https address."},
        {"http://127.0.0.1.example.org/a", "The feed address is not an https address."},
        {"ftp://example.org/appcast.xml", "The feed address is not an https address."},
        {"javascript:alert(1)", "The feed address is not a valid web address."},
        {"/appcast.xml", "The feed address is not a valid web address."},
        {"", "The feed address is not a valid web address."},
    };
    for (const auto& c : cases) {
        const auto refusal = addressRefusal(QUrl(c.address), QStringLiteral("The feed address"));
        EXPECT_EQ(refusal.value_or(QString()).toStdString(), c.refusal ? c.refusal : "")
            << c.address;
    }
    EXPECT_EQ(redirectRefusal(QUrl("https://127.0.0.1:1/a"), QUrl("http://127.0.0.1:2/b")),
              QStringLiteral("The server redirected from https to plain http."));
    EXPECT_EQ(redirectRefusal(QUrl("https://a.example/a"), QUrl("https://b.example/b")),
              std::nullopt);
    EXPECT_EQ(redirectRefusal(QUrl("http://127.0.0.1:1/a"), QUrl("http://127.0.0.1:2/b")),
              std::nullopt);
}

}  // namespace
}  // namespace vormelo
