#include "app/update/FeedUpdateDriver.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <functional>

#include "app/update/UpdateController.h"
#include "app/update/tests/FeedDriverFixture.h"

namespace vormelo {
namespace {

using testing::FeedEntry;
using testing::feedXml;
using testing::LocalFeedServer;

class FeedUpdateDriverTest : public testing::FeedDriverTest {};

TEST_F(FeedUpdateDriverTest, ANewerReleaseIsOfferedDownloadedVerifiedAndInstalled) {
    auto driver = manualDriver(setup());
    QSignalSpy ended(driver.get(), &FeedUpdateDriver::roadEnded);
    ASSERT_TRUE(driver->canCheckForUpdates());

    driver->checkForUpdates();
    EXPECT_FALSE(driver->canCheckForUpdates()) << "no second check while one runs";
    ASSERT_TRUE(waitForRoad(*driver, ended));

    ASSERT_EQ(presenter.offers.size(), 1u);
    const auto& offer = presenter.offers[0];
    EXPECT_EQ(offer.version, "0.2.0");
    EXPECT_EQ(offer.currentVersion, "0.1.0");
    EXPECT_EQ(offer.notes, "Faster switching.");
    EXPECT_EQ(offer.notesAddress, server->url("/notes/0.2.0"));
    EXPECT_FALSE(offer.downloaded) << "a manual check asks before it downloads";
    EXPECT_TRUE(presenter.notices.empty());

    ASSERT_EQ(installer.installed.size(), 1u);
    EXPECT_EQ(installer.installed[0].path, cacheFolder() + "/vormelo-0.2.0.deb");
    EXPECT_EQ(installer.installed[0].contents, package);
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(cachedFiles().isEmpty()) << "an installed package is not kept";
    EXPECT_EQ(server->requests(), (QStringList{"/appcast.xml", "/vormelo_0.2.0_amd64.deb"}));
    EXPECT_TRUE(driver->canCheckForUpdates());
}

TEST_F(FeedUpdateDriverTest, TheSameVersionIsUpToDateAndAnOlderSignedOneIsNeverOffered) {
    for (const char* version : {"0.1.0", "0.0.9", "0.1.0-rc.1"}) {
        FeedEntry entry = defaultEntry();
        entry.version = QString::fromLatin1(version);
        serveRelease(entry);
        presenter.notices.clear();
        auto driver = manualDriver(setup());
        QSignalSpy ended(driver.get(), &FeedUpdateDriver::roadEnded);
        driver->checkForUpdates();
        ASSERT_TRUE(waitForRoad(*driver, ended)) << version;
        EXPECT_TRUE(presenter.offers.empty()) << version;
        ASSERT_EQ(presenter.notices.size(), 1u) << version;
        EXPECT_EQ(presenter.notices[0].kind, UpdateNotice::Kind::upToDate);
        EXPECT_EQ(presenter.notices[0].text, "Vormelo 0.1.0 is the newest version.");
    }
    EXPECT_EQ(server->requests().count("/vormelo_0.2.0_amd64.deb"), 0);
    EXPECT_TRUE(installer.installed.empty());
    EXPECT_TRUE(cachedFiles().isEmpty());
}

TEST_F(FeedUpdateDriverTest, AReleaseForANewerSystemIsNotOffered) {
    FeedEntry entry = defaultEntry();
    entry.minimumSystem = QStringLiteral("6.8");
    serveRelease(entry);
    auto driver = manualDriver(setup());
    QSignalSpy ended(driver.get(), &FeedUpdateDriver::roadEnded);
    driver->checkForUpdates();
    ASSERT_TRUE(waitForRoad(*driver, ended));
    EXPECT_TRUE(presenter.offers.empty());
    ASSERT_EQ(presenter.notices.size(), 1u);
    EXPECT_EQ(presenter.notices[0].kind, UpdateNotice::Kind::upToDate);
}

// Each row breaks one thing between the feed and the installation. Every one is refused with
// its sentence: nothing is installed, nothing restarts and the cache holds no file.
TEST_F(FeedUpdateDriverTest, EveryBadFeedOrDownloadIsRefusedWithItsReason) {
    using Arrange = std::function<void(FeedUpdateDriverTest&, FeedDriverSetup&)>;
    const auto feedIs = [](QByteArray document) {
        return [document](FeedUpdateDriverTest& t, FeedDriverSetup&) {
            t.server->route("/appcast.xml", LocalFeedServer::Response::of(document));
        };
    };
    const auto entryIs = [](std::function<void(FeedUpdateDriverTest&, FeedEntry&)> change) {
        return [change](FeedUpdateDriverTest& t, FeedDriverSetup&) {
            FeedEntry entry = t.defaultEntry();
            change(t, entry);
            t.serveRelease(entry);
        };
    };
    const auto packageIs = [](LocalFeedServer::Response response) {
        return [response](FeedUpdateDriverTest& t, FeedDriverSetup&) {
            t.server->route("/vormelo_0.2.0_amd64.deb", response);
        };
    };
    const QByteArray truncatedPackage = QByteArray("!<arch>\n") + QByteArray(2992, 'p');
    const struct {
        const char* name;
        Arrange arrange;
        const char* notice;  // the notice's text, or its beginning when it ends in "…"
    } cases[] = {
        {"a bad signature", entryIs([](FeedUpdateDriverTest& t, FeedEntry& e) {
             e.signature = t.key.signatureBase64(t.package + "x");
         }),
         "Version 0.2.0 was not installed: The download's signature does not match the update "
         "key."},
        {"a signature by another key", entryIs([](FeedUpdateDriverTest& t, FeedEntry& e) {
             e.signature = testing::TestSigningKey().signatureBase64(t.package);
         }),
         "Version 0.2.0 was not installed: The download's signature does not match the update "
         "key."},
        {"a package of another length", packageIs(LocalFeedServer::Response::of(truncatedPackage)),
         "Version 0.2.0 was not installed: The download is 3000 bytes long; the feed announced "
         "5008."},
        {"a package longer than announced",
         [](FeedUpdateDriverTest& t, FeedDriverSetup&) {
             t.server->route("/vormelo_0.2.0_amd64.deb",
                             LocalFeedServer::Response::of(t.package + "extra"));
         },
         "Version 0.2.0 was not installed: The download is longer than the feed announced."},
        {"a truncated download", packageIs(LocalFeedServer::Response::of(truncatedPackage, 5008)),
         "Version 0.2.0 was not installed: The download was cut off before its end."},
        {"a missing package", packageIs(LocalFeedServer::Response::error(404, "gone")),
         "Version 0.2.0 was not installed: The update server answered the download request "
         "with status 404."},
        {"a package redirected to plain http",
         [](FeedUpdateDriverTest& t, FeedDriverSetup&) {
             t.server->route("/vormelo_0.2.0_amd64.deb",
                             LocalFeedServer::Response::redirect(
                                 302, QStringLiteral("http://127.0.0.1:%1/plain.deb")
                                          .arg(t.server->port())
                                          .toLatin1()));
         },
         "Version 0.2.0 was not installed: The server redirected from https to plain http."},
        {"a feed of 100 MB",
         [](FeedUpdateDriverTest& t, FeedDriverSetup&) {
             t.server->route("/appcast.xml", LocalFeedServer::Response::streamed(100'000'000));
         },
         "The feed is larger than 1 MiB."},
        {"a feed that is no XML", feedIs("<updates version=\"1\"><release><version>0.2"),
         "The feed is not well-formed XML (line 1: Premature end of document.)."},
        {"a feed with entities",
         feedIs("<?xml version=\"1.0\"?><!DOCTYPE updates [<!ENTITY x SYSTEM "
                "\"file:///etc/passwd\">]><updates version=\"1\"><release>&x;</release>"
                "</updates>"),
         "The feed declares a document type; entities are not accepted."},
        {"a feed redirected to plain http",
         [](FeedUpdateDriverTest& t, FeedDriverSetup&) {
             t.server->route("/appcast.xml",
                             LocalFeedServer::Response::redirect(
                                 301, QStringLiteral("http://127.0.0.1:%1/plain.xml")
                                          .arg(t.server->port())
                                          .toLatin1()));
         },
         "The server redirected from https to plain http."},
        {"a feed redirected to another scheme",
         [](FeedUpdateDriverTest& t, FeedDriverSetup&) {
             t.server->route("/appcast.xml",
                             LocalFeedServer::Response::redirect(302, "ftp://127.0.0.1/x"));
         },
         "The address the server redirected to is not an https address."},
        {"a version of 10,000 characters",
         entryIs([](FeedUpdateDriverTest&, FeedEntry& e) { e.version = QString(10000, '9'); }),
         "The feed has a version number longer than 64 characters."},
        {"release notes with a script scheme",
         entryIs([](FeedUpdateDriverTest&, FeedEntry& e) { e.notesUrl = "javascript:run()"; }),
         "The release notes address of version 0.2.0 is not a valid web address."},
        {"a package from another scheme",
         entryIs([](FeedUpdateDriverTest&, FeedEntry& e) { e.url = "file:///bin/sh"; }),
         "The download address of version 0.2.0 is not a valid web address."},
        {"an unreachable server",
         [](FeedUpdateDriverTest&, FeedDriverSetup& s) {
             QTcpServer closed;
             ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
             s.feedAddress =
                 QUrl(QStringLiteral("https://127.0.0.1:%1/appcast.xml").arg(closed.serverPort()));
         },
         "The update server could not be reached (…"},
        {"a certificate nobody trusts",
         [](FeedUpdateDriverTest&, FeedDriverSetup& s) {
             s.tls = QSslConfiguration::defaultConfiguration();
         },
         "The update server's certificate could not be verified (…"},
        {"a certificate for another host name",
         [](FeedUpdateDriverTest& t, FeedDriverSetup& s) {
             s.feedAddress =
                 QUrl(QStringLiteral("https://localhost:%1/appcast.xml").arg(t.server->port()));
         },
         "The update server's certificate could not be verified (…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveRelease(defaultEntry());
        presenter = {};
        FeedDriverSetup given = setup();
        c.arrange(*this, given);
        const qint64 servedBefore = server->bytesServed();
        auto driver = manualDriver(given);
        QSignalSpy ended(driver.get(), &FeedUpdateDriver::roadEnded);
        driver->checkForUpdates();
        ASSERT_TRUE(waitForRoad(*driver, ended));

        ASSERT_EQ(presenter.notices.size(), 1u);
        const auto& notice = presenter.notices[0];
        EXPECT_EQ(notice.kind, UpdateNotice::Kind::failed);
        const QString expected = QString::fromUtf8(c.notice);
        if (expected.endsWith(QChar(u'…')))
            EXPECT_TRUE(notice.text.startsWith(expected.chopped(1))) << notice.text.toStdString();
        else
            EXPECT_EQ(notice.text.toStdString(), c.notice);
        EXPECT_TRUE(installer.installed.empty());
        EXPECT_EQ(restarts, 0);
        EXPECT_TRUE(cachedFiles().isEmpty()) << cachedFiles().join(", ").toStdString();
        EXPECT_TRUE(driver->canCheckForUpdates());
        EXPECT_LT(server->bytesServed() - servedBefore, 50'000'000) << "reading stopped early";
    }
    EXPECT_FALSE(server->requests().contains("/plain.xml"));
    EXPECT_FALSE(server->requests().contains("/plain.deb"));
}

TEST_F(FeedUpdateDriverTest, AFeedAddressOfAnotherSchemeDoesNotStart) {
    for (const char* address : {"ftp://127.0.0.1/appcast.xml", "file:///tmp/appcast.xml",
                                "http://updates.example.org/appcast.xml", "javascript:x()"}) {
        FeedDriverSetup given = setup();
        given.feedAddress = QUrl(QString::fromLatin1(address));
        FeedUpdateDriver driver(std::move(given));
        const auto error = driver.start();
        ASSERT_TRUE(error.has_value()) << address;
        EXPECT_TRUE(QString::fromStdString(error->localizedDescription)
                        .startsWith("The feed address is not"))
            << error->localizedDescription;
        EXPECT_FALSE(driver.canCheckForUpdates());
    }
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(FeedUpdateDriverTest, TheLaunchCheckDownloadsFirstAndKeepsOnlyTheVerifiedPackage) {
    // Automatic checks and downloads are on (the defaults) and no check has run yet.
    QDir().mkpath(cacheFolder());
    QFile stale(cacheFolder() + "/vormelo-0.1.5.deb.part");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    presenter.nextAnswer = OfferAnswer::later;
    FeedUpdateDriver driver(setup());
    QSignalSpy ended(&driver, &FeedUpdateDriver::roadEnded);
    ASSERT_EQ(driver.start(), std::nullopt);
    ASSERT_TRUE(waitForRoad(driver, ended));

    ASSERT_EQ(presenter.offers.size(), 1u);
    EXPECT_TRUE(presenter.offers[0].downloaded);
    EXPECT_TRUE(installer.installed.empty()) << "Later installs nothing";
    EXPECT_EQ(cachedFiles(), QStringList{"vormelo-0.2.0.deb"});
    EXPECT_EQ(QFile::permissions(cacheFolder()) & 0x0077, 0) << "the folder is private";

    // The check is remembered: a day has not passed, so the next is not due.
    const auto remembered = loadUpdatePreferences(setup().preferencesPath);
    EXPECT_TRUE(remembered.lastCheck.isValid());
    FeedUpdateDriver next(setup());
    ASSERT_EQ(next.start(), std::nullopt);
    next.checkIfDue();
    EXPECT_FALSE(next.busy());

    // A day later it is.
    FeedDriverSetup later = setup();
    later.now = [] { return QDateTime::currentDateTimeUtc().addDays(1); };
    presenter.nextAnswer = OfferAnswer::install;
    FeedUpdateDriver dayLater(std::move(later));
    QSignalSpy laterEnded(&dayLater, &FeedUpdateDriver::roadEnded);
    ASSERT_EQ(dayLater.start(), std::nullopt);
    ASSERT_TRUE(waitForRoad(dayLater, laterEnded));
    ASSERT_EQ(installer.installed.size(), 1u);
    EXPECT_EQ(installer.installed[0].contents, package);
}

TEST_F(FeedUpdateDriverTest, ASkippedVersionIsOfferedAgainOnlyWhenAsked) {
    presenter.nextAnswer = OfferAnswer::skip;
    auto driver = manualDriver(setup());
    QSignalSpy ended(driver.get(), &FeedUpdateDriver::roadEnded);
    driver->checkForUpdates();
    ASSERT_TRUE(waitForRoad(*driver, ended));
    ASSERT_EQ(presenter.offers.size(), 1u);
    EXPECT_EQ(loadUpdatePreferences(setup().preferencesPath).skippedVersion, "0.2.0");

    // An automatic check passes it over.
    driver->setAutomaticChecks(true);
    FeedDriverSetup later = setup();
    later.now = [] { return QDateTime::currentDateTimeUtc().addDays(2); };
    FeedUpdateDriver automatic(std::move(later));
    QSignalSpy automaticEnded(&automatic, &FeedUpdateDriver::roadEnded);
    ASSERT_EQ(automatic.start(), std::nullopt);
    ASSERT_TRUE(waitForRoad(automatic, automaticEnded));
    EXPECT_EQ(presenter.offers.size(), 1u);
    EXPECT_TRUE(presenter.notices.empty());

    // "Check for Updates…" shows it again.
    presenter.nextAnswer = OfferAnswer::later;
    driver->checkForUpdates();
    ASSERT_TRUE(waitForRoad(*driver, ended, 2));
    EXPECT_EQ(presenter.offers.size(), 2u);
    EXPECT_TRUE(installer.installed.empty());
}

TEST_F(FeedUpdateDriverTest, WhereItCannotInstallItShowsTheFileAndTheCommand) {
    installer.possible = false;
    auto driver = manualDriver(setup());
    QSignalSpy ended(driver.get(), &FeedUpdateDriver::roadEnded);
    driver->checkForUpdates();
    ASSERT_TRUE(waitForRoad(*driver, ended));
    ASSERT_EQ(presenter.notices.size(), 1u);
    const auto& notice = presenter.notices[0];
    EXPECT_EQ(notice.kind, UpdateNotice::Kind::installByHand);
    EXPECT_EQ(notice.path, cacheFolder() + "/vormelo-0.2.0.deb");
    EXPECT_EQ(notice.command, "sudo apt-get install '" + cacheFolder() + "/vormelo-0.2.0.deb'");
    EXPECT_EQ(cachedFiles(), QStringList{"vormelo-0.2.0.deb"}) << "the verified file stays";
    EXPECT_EQ(restarts, 0);
}

TEST_F(FeedUpdateDriverTest, AFailedInstallationIsToldAndDoesNotRestart) {
    installer.failure = QStringLiteral("The installation was not authorised.");
    auto driver = manualDriver(setup());
    QSignalSpy ended(driver.get(), &FeedUpdateDriver::roadEnded);
    driver->checkForUpdates();
    ASSERT_TRUE(waitForRoad(*driver, ended));
    ASSERT_EQ(presenter.notices.size(), 1u);
    EXPECT_EQ(presenter.notices[0].kind, UpdateNotice::Kind::failed);
    EXPECT_EQ(presenter.notices[0].text,
              "The update was not installed: The installation was not authorised.");
    EXPECT_FALSE(presenter.notices[0].command.isEmpty());
    EXPECT_EQ(restarts, 0);
}

TEST_F(FeedUpdateDriverTest, TheControllerMirrorsTheDriverAndItsStoredPreferences) {
    auto driver = manualDriver(setup());
    FeedUpdateDriver* raw = driver.get();
    QSignalSpy ended(raw, &FeedUpdateDriver::roadEnded);
    UpdateController controller(std::move(driver), {});
    controller.start();
    ASSERT_TRUE(controller.started());
    EXPECT_EQ(controller.status(), std::nullopt);
    EXPECT_FALSE(controller.automaticUpdates()) << "both preferences were stored off";
    EXPECT_TRUE(controller.canCheckForUpdates());

    controller.setAutomaticUpdates(true);
    const auto stored = loadUpdatePreferences(setup().preferencesPath);
    EXPECT_TRUE(stored.automaticChecks);
    EXPECT_TRUE(stored.automaticDownloads);

    presenter.nextAnswer = OfferAnswer::later;
    controller.checkForUpdates();
    EXPECT_FALSE(controller.canCheckForUpdates()) << "no manual check while one runs";
    ASSERT_TRUE(waitForRoad(*raw, ended));
    EXPECT_TRUE(controller.canCheckForUpdates());
    EXPECT_EQ(presenter.offers.size(), 1u);
}

}  // namespace
}  // namespace vormelo
