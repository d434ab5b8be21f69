#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "app/update/FeedUpdateDriver.h"
#include "app/update/tests/FeedDocuments.h"
#include "app/update/tests/LocalFeedServer.h"

namespace vormelo::testing {

// What the updater showed, answering offers as the test says (after the offer, from the event
// loop, as a dialog would).
class RecordingPresenter : public UpdatePresenting {
public:
    void offer(const UpdateOffer& offer, std::function<void(OfferAnswer)> answer) override {
        offers.push_back(offer);
        const OfferAnswer given = nextAnswer;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [answer, given] { answer(given); }, Qt::QueuedConnection);
    }
    void notify(const UpdateNotice& notice) override { notices.push_back(notice); }

    OfferAnswer nextAnswer = OfferAnswer::install;
    std::vector<UpdateOffer> offers;
    std::vector<UpdateNotice> notices;
};

// Stands in for `pkexec apt-get install`: records the package and its bytes at that moment.
class RecordingInstaller : public PackageInstalling {
public:
    bool canInstall(const QString&) const override { return possible; }
    void install(const QString& path, std::function<void(std::optional<QString>)> done) override {
        QFile file(path);
        installed.push_back({path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()});
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done, error = failure] { done(error); },
            Qt::QueuedConnection);
    }

    struct Installed {
        QString path;
        QByteArray contents;
    };
    bool possible = true;
    std::optional<QString> failure;
    std::vector<Installed> installed;
};

// A feed driver of version 0.1.0 against a local https feed that offers 0.2.0, a signed
// Debian package of 5008 bytes, with a presenter and an installer that record.
class LocalFeed {
public:
    // Starts the server; fails the test (and returns false) when it cannot.
    bool prepare() {
        EXPECT_TRUE(folder.isValid());
        QString error;
        server = LocalFeedServer::start(folder.path(), &error);
        EXPECT_TRUE(server) << error.toStdString();
        if (!server)
            return false;
        package = QByteArray("!<arch>\n") + QByteArray(5000, 'p');
        serveRelease(defaultEntry());
        return true;
    }

    FeedEntry defaultEntry() const {
        FeedEntry entry;
        entry.url = server->url(QStringLiteral("/vormelo_0.2.0_amd64.deb")).toString();
        entry.length = QString::number(package.size());
        entry.signature = key.signatureBase64(package);
        entry.notesUrl = server->url(QStringLiteral("/notes/0.2.0")).toString();
        return entry;
    }

    // The feed lists `entry`; the package is served at the default address.
    void serveRelease(const FeedEntry& entry) {
        server->route(QStringLiteral("/appcast.xml"),
                      LocalFeedServer::Response::of(feedXml({entry})));
        server->route(QStringLiteral("/vormelo_0.2.0_amd64.deb"),
                      LocalFeedServer::Response::of(package));
    }

    FeedDriverSetup setup() {
        FeedDriverSetup setup;
        setup.feedAddress = server->url(QStringLiteral("/appcast.xml"));
        setup.publicKey = key.publicKey;
        setup.currentVersion = QStringLiteral("0.1.0");
        setup.systemVersion = QStringLiteral("6.4.2");
        setup.preferencesPath = folder.filePath(QStringLiteral("config/vormelo/updates.conf"));
        setup.cacheFolder = cacheFolder();
        // Only the test's own certificate is trusted.
        setup.tls = QSslConfiguration::defaultConfiguration();
        setup.tls.setCaCertificates({server->certificate()});
        setup.presenter = &presenter;
        setup.installer = &installer;
        setup.restart = [this] { ++restarts; };
        setup.log = [this](const QString& line) { log << line; };
        setup.transferTimeoutMs = 20000;
        return setup;
    }

    // A driver whose automatic checks are off, so that only the test starts a check.
    std::unique_ptr<FeedUpdateDriver> manualDriver(FeedDriverSetup given) {
        UpdatePreferences preferences;
        preferences.automaticChecks = false;
        preferences.automaticDownloads = false;
        EXPECT_EQ(saveUpdatePreferences(given.preferencesPath, preferences), std::nullopt);
        auto driver = std::make_unique<FeedUpdateDriver>(std::move(given));
        EXPECT_EQ(driver->start(), std::nullopt);
        return driver;
    }

    // Runs the event loop until the driver's road has ended (20 s at most).
    static bool waitForRoad(FeedUpdateDriver& driver, QSignalSpy& ended, int count = 1) {
        while (ended.count() < count) {
            if (!ended.wait(20000))
                return false;
        }
        return !driver.busy();
    }

    QString cacheFolder() const { return folder.filePath(QStringLiteral("cache/vormelo/updates")); }
    QStringList cachedFiles() const {
        return QDir(cacheFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir folder;
    std::unique_ptr<LocalFeedServer> server;
    TestSigningKey key;
    QByteArray package;
    RecordingPresenter presenter;
    RecordingInstaller installer;
    int restarts = 0;
    QStringList log;
};

// The same as a test fixture; its members are public, so that the rows of table tests reach
// them from their lambdas.
class FeedDriverTest : public ::testing::Test, public LocalFeed {
public:
    void SetUp() override { ASSERT_TRUE(prepare()); }
};

}  // namespace vormelo::testing
