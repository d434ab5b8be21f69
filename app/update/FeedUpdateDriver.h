#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/update/FeedParser.h"
#include "app/update/PackageInstaller.h"
#include "app/update/UpdateDriving.h"
#include "app/update/UpdatePreferences.h"
#include "app/update/UpdatePresenting.h"

class QNetworkAccessManager;
class QNetworkReply;
class QFile;

namespace vormelo {

// What the feed driver works with.
struct FeedDriverSetup {
    QUrl feedAddress;
    QByteArray publicKey;    // Ed25519, 32 bytes
    QString currentVersion;  // this program's version
    QString systemVersion;   // the Qt the program runs on, compared with a minimum system
    QString preferencesPath = defaultUpdatePreferencesPath();
    QString cacheFolder;  // where downloads go; made private (0700)
    // Certificates the server's is checked against; verification is always on.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    UpdatePresenting* presenter = nullptr;
    PackageInstalling* installer = nullptr;
    // Quits in order and starts the installed program.
    std::function<void()> restart;
    std::function<void(const QString&)> log;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    int transferTimeoutMs = 30000;
};

// `$XDG_CACHE_HOME/vormelo/updates` (else ~/.cache/vormelo/updates).
QString defaultUpdateCacheFolder();

// The updater behind UpdateDriving: reads the signed feed over https (Qt Network), offers a
// newer release, downloads it into the cache folder, checks its length and Ed25519 signature,
// and installs it. One road runs at a time (check, offer, download, installation); no check
// can start while one runs. Used on the main thread.
class FeedUpdateDriver : public QObject, public UpdateDriving {
    Q_OBJECT

public:
    explicit FeedUpdateDriver(FeedDriverSetup setup, QObject* parent = nullptr);
    ~FeedUpdateDriver() override;

    bool automaticChecks() const override { return preferences_.automaticChecks; }
    void setAutomaticChecks(bool enabled) override;
    bool automaticDownloads() const override { return preferences_.automaticDownloads; }
    void setAutomaticDownloads(bool enabled) override;
    bool canCheckForUpdates() const override { return started_ && !busy_; }
    UpdateSubscription changes(std::function<void()> onChange) override;
    std::optional<UpdateStartError> start() override;
    void checkForUpdates() override;

    // Runs an automatic check when one is due (at start and every hour).
    void checkIfDue();
    bool busy() const { return busy_; }

signals:
    // A road (check, offer, download, installation) has ended, however it ended.
    void roadEnded();

private:
    struct Download;

    void check(bool manual);
    void feedArrived(QNetworkReply* reply, bool manual);
    void offer(const FeedRelease& release, std::optional<QString> downloaded);
    void answered(const FeedRelease& release, OfferAnswer answer,
                  std::optional<QString> downloaded);
    void download(const FeedRelease& release,
                  std::function<void(std::optional<QString> path)> done);
    void takeBytes(QNetworkReply* reply);
    void downloadFinished();
    void install(const QString& path);
    void fail(const QString& text, bool tell);
    void endRoad();
    void setBusy(bool busy);
    void savePreferences();
    void emptyCache(const QString& keep = {});
    QNetworkReply* get(const QUrl& address);
    void signalChanges();

    FeedDriverSetup setup_;
    UpdatePreferences preferences_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<Download> download_;
    QTimer dailyTimer_;
    bool started_ = false;
    bool busy_ = false;
    std::map<int, std::function<void()>> observers_;
    int nextObserver_ = 0;
};

}  // namespace vormelo
