/*
 * Runs one update road from a check to an installation, each step starting the next from a
 * network, presenter or installer callback. check() fetches the feed and feedArrived() picks a
 * release; then either the user is asked first and download() follows the answer, or the download
 * runs first and the offer comes after it. busy_ is set by check() and cleared by endRoad(), so
 * each way out of a step has to reach endRoad(), directly or through fail(), or no later check can
 * start. Refusals travel as a property on the reply, which the finished handlers read.
 */
#include "app/update/FeedUpdateDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QStandardPaths>
#include <algorithm>
#include <utility>

#include "app/update/FeedAddress.h"
#include "app/update/SignatureCheck.h"

namespace vormelo {

namespace {

constexpr const char* refusalProperty = "vormeloRefusal";
constexpr const char* addressProperty = "vormeloAddress";
constexpr int hourMs = 60 * 60 * 1000;

// Why a reply failed, in one sentence for the user.
QString replyFailure(QNetworkReply* reply, const QString& what) {
    // The recorded refusal comes first because refuse() also aborts the reply, and the resulting
    // OperationCanceledError could otherwise be reported below as a server that did not answer in
    // time.
    if (const auto refusal = reply->property(refusalProperty); refusal.isValid())
        return refusal.toString();
    const auto error = reply->error();
    if (error == QNetworkReply::SslHandshakeFailedError) {
        return QStringLiteral("The update server's certificate could not be verified (%1).")
            .arg(reply->errorString());
    }
    // Without an HTTP response the attribute is invalid and toInt() gives 0, so both status tests
    // are passed over and the network error decides the sentence.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
        // A redirect Qt would not follow at all (another scheme) ends here.
        const QUrl target = reply->url().resolved(
            QUrl::fromEncoded(reply->rawHeader("Location"), QUrl::StrictMode));
        if (auto refusal = redirectRefusal(reply->url(), target))
            return *refusal;
    }
    // A 404 is named by its number here, and so is a 3xx whose target redirectRefusal() does not
    // object to.
    if (status >= 300) {
        return QStringLiteral("The update server answered the %1 request with status %2.")
            .arg(what)
            .arg(status);
    }
    // A transfer timeout aborts the request, so it can show up as a cancelled operation.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        return QStringLiteral("The update server did not answer in time.");
    return QStringLiteral("The update server could not be reached (%1).").arg(reply->errorString());
}

// Keeps the first reason given. The property must be set before abort(), because abort() emits
// finished() and the handler reads it. Callers return right after this call, since that handler
// may already have ended the road.
void refuse(QNetworkReply* reply, const QString& why) {
    if (!reply->property(refusalProperty).isValid())
        reply->setProperty(refusalProperty, why);
    // A finished reply is judged by its refusal; aborting it would finish it a second time.
    if (!reply->isFinished())
        reply->abort();
}

// Version 1.4.0 with a download path ending in .deb gives vormelo-1.4.0.deb; another ending gives
// vormelo-1.4.0.package, which PkexecInstaller::canInstall() turns down, so the user gets the
// command instead.
QString fileNameFor(const FeedRelease& release) {
    // Our own name: the version is letters, digits, dots and dashes only.
    const bool debian = release.download.path().endsWith(QStringLiteral(".deb"));
    return QStringLiteral("vormelo-") + release.version.text +
           (debian ? QStringLiteral(".deb") : QStringLiteral(".package"));
}

}  // namespace

// The state of the one download in progress, held in download_ from the moment the part file is
// open until the reply has ended. written counts only bytes stored in the part file. done gets the
// final path once the check has passed and is not called after a failure.
struct FeedUpdateDriver::Download {
    FeedRelease release;
    QString partPath;
    QString finalPath;
    std::unique_ptr<QFile> file;
    qint64 written = 0;
    std::function<void(std::optional<QString>)> done;
};

QString defaultUpdateCacheFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/vormelo/updates");
}

FeedUpdateDriver::FeedUpdateDriver(FeedDriverSetup setup, QObject* parent)
    : QObject(parent),
      setup_(std::move(setup)),
      network_(std::make_unique<QNetworkAccessManager>()) {
    // An empty log function is replaced by one that does nothing, so the other methods can call it
    // without a test.
    if (!setup_.log)
        setup_.log = [](const QString&) {};
    preferences_ = loadUpdatePreferences(setup_.preferencesPath);
    // Ticks every hour, whatever the timer's name; automaticCheckIsDue() decides whether a tick
    // leads to a check. A tick that falls into a running road is passed over and the next one
    // tries again.
    dailyTimer_.setInterval(hourMs);
    connect(&dailyTimer_, &QTimer::timeout, this, &FeedUpdateDriver::checkIfDue);
}

FeedUpdateDriver::~FeedUpdateDriver() {
    // Nothing of a road in flight calls back into a driver that is going.
    if (reply_) {
        // Disconnecting has to come before abort(): abort() emits finished(), and the handler
        // would otherwise carry on the road from inside the destructor.
        disconnect(reply_, nullptr, this, nullptr);
        reply_->abort();
        delete reply_;
    }
    if (download_ && download_->file) {
        download_->file->close();
        QFile::remove(download_->partPath);
    }
}

// An unchanged value is neither saved nor signalled. Switching checks on does not start one; the
// next hourly tick does if a check is due.
void FeedUpdateDriver::setAutomaticChecks(bool enabled) {
    if (preferences_.automaticChecks == enabled)
        return;
    preferences_.automaticChecks = enabled;
    savePreferences();
    signalChanges();
}

void FeedUpdateDriver::setAutomaticDownloads(bool enabled) {
    if (preferences_.automaticDownloads == enabled)
        return;
    preferences_.automaticDownloads = enabled;
    savePreferences();
    signalChanges();
}

// Calls onChange once straight away, so an observer begins with the present state. The
// subscription may outlive the driver, so it holds a QPointer and does nothing once the driver is
// gone.
UpdateSubscription FeedUpdateDriver::changes(std::function<void()> onChange) {
    const int id = nextObserver_++;
    observers_[id] = onChange;
    onChange();
    QPointer<FeedUpdateDriver> self(this);
    return UpdateSubscription([self, id] {
        if (self)
            self->observers_.erase(id);
    });
}

void FeedUpdateDriver::signalChanges() {
    // Walks a copy, because an observer may subscribe or unsubscribe while it is called, which
    // would disturb a loop over observers_ itself.
    const auto observers = observers_;
    for (const auto& [id, observer] : observers)
        observer();
}

// The setup is checked before the disk is touched, and started_ is set only once everything has
// passed, so a refused start can be tried again. A second call after a success changes nothing.
std::optional<UpdateStartError> FeedUpdateDriver::start() {
    if (started_)
        return std::nullopt;
    if (auto refusal = addressRefusal(setup_.feedAddress, QStringLiteral("The feed address")))
        return UpdateStartError{refusal->toStdString()};
    if (setup_.publicKey.size() != 32)
        return UpdateStartError{"The update key is not 32 bytes long."};
    if (!setup_.presenter || !setup_.installer)
        return UpdateStartError{"The updater has no windows to show."};
    if (!QDir().mkpath(setup_.cacheFolder) ||
        !QFile::setPermissions(setup_.cacheFolder,
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        return UpdateStartError{"The update folder " + setup_.cacheFolder.toStdString() +
                                " could not be made."};
    }
    // What an earlier run left half done is of no use; verified packages stay until replaced.
    const auto leftovers =
        QDir(setup_.cacheFolder)
            .entryInfoList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const auto& file : leftovers)
        QFile::remove(file.absoluteFilePath());
    started_ = true;
    // The timer first fires after a full hour, hence the separate launch check, which waits for
    // the event loop.
    dailyTimer_.start();
    // The launch check, once the program is up.
    QTimer::singleShot(0, this, &FeedUpdateDriver::checkIfDue);
    signalChanges();
    return std::nullopt;
}

void FeedUpdateDriver::checkForUpdates() {
    if (canCheckForUpdates())
        check(true);
}

void FeedUpdateDriver::checkIfDue() {
    if (started_ && !busy_ && preferences_.automaticChecks &&
        automaticCheckIsDue(preferences_.lastCheck, setup_.now()))
        check(false);
}

// Builds the request shared by the feed and the package download. The caller connects its own
// finished handler and has to release the reply.
QNetworkReply* FeedUpdateDriver::get(const QUrl& address) {
    QNetworkRequest request(address);
    QSslConfiguration tls = setup_.tls;
    // Set after the setup's configuration is copied, so peer verification and TLS 1.2 hold
    // whatever the setup chose for them.
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    request.setSslConfiguration(tls);
    // Under this policy Qt waits at each redirect until redirectAllowed() is emitted, so the
    // handler below judges a target before it is requested.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(setup_.transferTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Vormelo/") + setup_.currentVersion);
    QNetworkReply* reply = network_->get(request);
    // The address each redirect starts from: the reply's own may already name the target.
    reply->setProperty(addressProperty, address);
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        // For a chain from A to B to C, the first call compares A with B and then stores B, so the
        // second compares B with C.
        const QUrl from = reply->property(addressProperty).toUrl();
        if (auto refusal = redirectRefusal(from, target)) {
            refuse(reply, *refusal);
            return;
        }
        reply->setProperty(addressProperty, target);
        emit reply->redirectAllowed();
    });
    return reply;
}

// manual travels with the finished handler: it decides whether an up-to-date result or a failure
// is shown to the user, and whether a skipped version is offered again.
void FeedUpdateDriver::check(bool manual) {
    if (busy_)
        return;
    setBusy(true);
    setup_.log(QStringLiteral("Vormelo updater checking %1").arg(setup_.feedAddress.toString()));
    QNetworkReply* reply = get(setup_.feedAddress);
    reply_ = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply] {
        // Content-Length allows a refusal before the body arrives, but it may be absent, so the
        // received bytes are counted as well. Exactly 1,048,576 bytes still pass.
        const auto length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > longestFeed)
            refuse(reply, QStringLiteral("The feed is larger than 1 MiB."));
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > longestFeed)
            refuse(reply, QStringLiteral("The feed is larger than 1 MiB."));
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, manual] { feedArrived(reply, manual); });
}

void FeedUpdateDriver::feedArrived(QNetworkReply* reply, bool manual) {
    // deleteLater() leaves the reply readable for the rest of this handler. reply_ is cleared so
    // that the destructor does not abort a reply that has ended.
    reply->deleteLater();
    reply_ = nullptr;
    if (reply->error() != QNetworkReply::NoError || reply->property(refusalProperty).isValid()) {
        fail(replyFailure(reply, QStringLiteral("feed")), manual);
        return;
    }
    // Reads one byte past the limit, so a longer feed reaches the parser as 1,048,577 bytes
    // instead of being cut to a length that looks allowed.
    const QByteArray document = reply->read(longestFeed + 1);
    const auto releases = parseFeed(document);
    if (!releases) {
        fail(releases.error(), manual);
        return;
    }
    // Recorded only after the feed has been parsed. A failed check leaves the old time in place,
    // so the next hourly tick can try again.
    preferences_.lastCheck = setup_.now();
    savePreferences();

    const auto current = parseReleaseVersion(setup_.currentVersion);
    const auto system = parseReleaseVersion(setup_.systemVersion);
    const FeedRelease* newest = nullptr;
    // With 1.3.0 running on Qt 6.5 and a feed of 1.3.0, 1.4.0 and 1.5.0, the last needing 6.8, the
    // first is not newer, the last is passed over and 1.4.0 is chosen. Of two equal versions the
    // earlier entry stays.
    for (const auto& release : releases.value()) {
        if (!current || compareVersions(release.version, *current) <= 0)
            continue;
        if (release.minimumSystem && system && compareVersions(*release.minimumSystem, *system) > 0)
            continue;
        if (!newest || compareVersions(release.version, newest->version) > 0)
            newest = &release;
    }
    if (!newest) {
        setup_.log(
            QStringLiteral("Vormelo updater: %1 is the newest version").arg(setup_.currentVersion));
        if (manual) {
            setup_.presenter->notify(
                {UpdateNotice::Kind::upToDate,
                 QStringLiteral("Vormelo %1 is the newest version.").arg(setup_.currentVersion),
                 {},
                 {}});
        }
        endRoad();
        return;
    }
    // A skipped version is offered again only when the user asks.
    if (!manual && newest->version.text == preferences_.skippedVersion) {
        endRoad();
        return;
    }
    // Copied because newest points into releases, which ends with this function, while the
    // callbacks below run later.
    const FeedRelease release = *newest;
    setup_.log(QStringLiteral("Vormelo updater found version %1").arg(release.version.text));
    if (!manual && preferences_.automaticDownloads) {
        // The user is asked only after the package has been verified. A failed download ends the
        // road in fail() and is shown even though the check was automatic.
        download(release, [this, release](std::optional<QString> path) {
            if (path)
                offer(release, path);
        });
        return;
    }
    offer(release, std::nullopt);
}

// The road stays busy until the presenter calls back. The answer may come after the driver is
// gone, so the callback holds a QPointer and its own copy of the release.
void FeedUpdateDriver::offer(const FeedRelease& release, std::optional<QString> downloaded) {
    UpdateOffer offer{release.version.text, setup_.currentVersion, release.published,
                      release.notes,        release.notesAddress,  downloaded.has_value()};
    QPointer<FeedUpdateDriver> self(this);
    setup_.presenter->offer(offer, [self, release, downloaded](OfferAnswer answer) {
        if (self)
            self->answered(release, answer, downloaded);
    });
}

// Later keeps a package that is already downloaded, while skip deletes it and remembers the
// version. Install downloads first unless the offer came with a path.
void FeedUpdateDriver::answered(const FeedRelease& release, OfferAnswer answer,
                                std::optional<QString> downloaded) {
    switch (answer) {
        case OfferAnswer::later:
            endRoad();
            return;
        case OfferAnswer::skip:
            preferences_.skippedVersion = release.version.text;
            savePreferences();
            emptyCache();
            endRoad();
            return;
        case OfferAnswer::install:
            if (downloaded) {
                install(*downloaded);
                return;
            }
            download(release, [this](std::optional<QString> path) {
                if (path)
                    install(*path);
            });
            return;
    }
}

void FeedUpdateDriver::download(const FeedRelease& release,
                                std::function<void(std::optional<QString>)> done) {
    // Clears the way for the new files: NewOnly fails on an existing part file, and
    // QFile::rename() does not replace an existing target.
    emptyCache();
    auto state = std::make_unique<Download>();
    state->release = release;
    state->finalPath = setup_.cacheFolder + QLatin1Char('/') + fileNameFor(release);
    state->partPath = state->finalPath + QStringLiteral(".part");
    state->file = std::make_unique<QFile>(state->partPath);
    state->done = std::move(done);
    if (!state->file->open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !state->file->setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        fail(QStringLiteral("The update could not be saved in %1.").arg(setup_.cacheFolder), true);
        return;
    }
    // Handed over only once the file is open, so the failure above leaves no download behind in
    // download_.
    download_ = std::move(state);
    setup_.log(QStringLiteral("Vormelo updater downloading %1").arg(release.download.toString()));

    QNetworkReply* reply = get(release.download);
    reply_ = reply;
    const qint64 length = release.length;
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, length] {
        const auto announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > length)
            refuse(reply, QStringLiteral("The download is longer than the feed announced."));
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { takeBytes(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        reply_ = nullptr;
        // Takes bytes still waiting when the reply ends. A refusal made here only sets the
        // property, since the reply is already finished, so the property is tested after this
        // call.
        if (reply->error() == QNetworkReply::NoError)
            takeBytes(reply);
        if (reply->error() != QNetworkReply::NoError ||
            reply->property(refusalProperty).isValid()) {
            // Status 200 together with an error and no refusal means that the answer had begun but
            // the transfer broke off.
            const bool cut =
                !reply->property(refusalProperty).isValid() &&
                reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
            const QString why = cut ? QStringLiteral("The download was cut off before its end.")
                                    : replyFailure(reply, QStringLiteral("download"));
            // Copied before reset() destroys the release it belongs to.
            const QString version = download_->release.version.text;
            download_->file->close();
            QFile::remove(download_->partPath);
            download_.reset();
            fail(QStringLiteral("Version %1 was not installed: %2").arg(version, why), true);
            return;
        }
        downloadFinished();
    });
}

void FeedUpdateDriver::takeBytes(QNetworkReply* reply) {
    const QByteArray bytes = reply->readAll();
    // An error page is not the release; the failure is judged when the reply ends.
    if (!download_ || reply->property(refusalProperty).isValid() ||
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    // Checked before writing, so the part file cannot outgrow the announced length: with 1000
    // announced and 900 written, 100 more bytes are stored and 101 are refused.
    if (download_->written + bytes.size() > download_->release.length) {
        refuse(reply, QStringLiteral("The download is longer than the feed announced."));
        return;
    }
    // A short write counts as a failure too. Here as above, refuse() can run the finished handler,
    // which resets download_, so nothing may use it afterwards.
    if (download_->file->write(bytes) != bytes.size()) {
        refuse(reply, QStringLiteral("The update could not be saved: %1")
                          .arg(download_->file->errorString()));
        return;
    }
    download_->written += bytes.size();
}

void FeedUpdateDriver::downloadFinished() {
    // Taken out of download_ first, so the member is already empty when done or fail() leads on to
    // other steps.
    auto state = std::move(download_);
    // Buffered bytes must be on file before downloadRefusal() opens the same path and compares its
    // size and signature.
    const bool flushed = state->file->flush();
    state->file->close();
    std::optional<QString> refusal;
    if (!flushed)
        refusal = QStringLiteral("The update could not be saved.");
    else
        refusal = downloadRefusal(state->partPath, state->release.length, state->release.signature,
                                  setup_.publicKey);
    // The file loses its .part ending only after the check, so a package under its final name has
    // been verified.
    if (!refusal && !QFile::rename(state->partPath, state->finalPath))
        refusal = QStringLiteral("The update could not be kept in %1.").arg(setup_.cacheFolder);
    if (refusal) {
        QFile::remove(state->partPath);
        fail(QStringLiteral("Version %1 was not installed: %2")
                 .arg(state->release.version.text, *refusal),
             true);
        return;
    }
    setup_.log(QStringLiteral("Vormelo updater verified %1").arg(state->finalPath));
    state->done(state->finalPath);
}

// Ends the road at once if the package cannot be installed from here; otherwise the installer's
// callback ends it. In both failing cases the package stays in the cache, because the notice names
// its path.
void FeedUpdateDriver::install(const QString& path) {
    if (!setup_.installer->canInstall(path)) {
        setup_.presenter->notify(
            {UpdateNotice::Kind::installByHand,
             QStringLiteral("The update is downloaded and verified, but it cannot be installed "
                            "from here. Install it with the command below."),
             path, manualInstallCommand(path)});
        endRoad();
        return;
    }
    setup_.log(QStringLiteral("Vormelo updater installing %1").arg(path));
    QPointer<FeedUpdateDriver> self(this);
    setup_.installer->install(path, [self, path](std::optional<QString> error) {
        if (!self)
            return;
        if (error) {
            self->setup_.presenter->notify(
                {UpdateNotice::Kind::failed,
                 QStringLiteral("The update was not installed: ") + *error, path,
                 manualInstallCommand(path)});
            self->endRoad();
            return;
        }
        self->setup_.log(QStringLiteral("Vormelo updater installed %1; restarting").arg(path));
        // The package is no longer needed once installed. The road ends before the restart, so
        // observers and roadEnded() listeners hear of it first.
        self->emptyCache();
        self->endRoad();
        if (self->setup_.restart)
            self->setup_.restart();
    });
}

// Ends the road after logging. tell is false for an automatic check, whose failure is then only
// logged; download failures pass true.
void FeedUpdateDriver::fail(const QString& text, bool tell) {
    setup_.log(QStringLiteral("Vormelo updater: %1").arg(text));
    if (tell)
        setup_.presenter->notify({UpdateNotice::Kind::failed, text, {}, {}});
    endRoad();
}

void FeedUpdateDriver::endRoad() {
    setBusy(false);
    emit roadEnded();
}

void FeedUpdateDriver::setBusy(bool busy) {
    // exchange() stores the new value and returns the old one, so observers are called only on a
    // real change and already see the new state.
    if (std::exchange(busy_, busy) != busy)
        signalChanges();
}

// A failed save is only logged; the changed preferences stay in force for this run.
void FeedUpdateDriver::savePreferences() {
    if (auto error = saveUpdatePreferences(setup_.preferencesPath, preferences_))
        setup_.log(QStringLiteral("Vormelo updater: %1").arg(*error));
}

void FeedUpdateDriver::emptyCache(const QString& keep) {
    const auto files =
        QDir(setup_.cacheFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const auto& file : files) {
        if (file.absoluteFilePath() != keep)
            QFile::remove(file.absoluteFilePath());
    }
}

}  // namespace vormelo
