#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "app/update/UpdateDriving.h"

namespace vormelo {

// Connects the program to an update framework through UpdateDriving: decides whether this build
// can update itself, starts the updater at launch, mirrors the updater's two preferences as one
// automatic-updates switch and offers a manual check. Used on the main thread only.
class UpdateController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool automaticUpdates READ automaticUpdates NOTIFY automaticUpdatesChanged)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(QString status READ statusText NOTIFY statusChanged)

public:
    static inline const QString unavailableStatus = QStringLiteral(
        "Automatic updates are unavailable in this build. Download the latest version below.");
    static inline const QString startFailedStatus =
        QStringLiteral("Automatic updates could not start. Download the latest version below.");

    // Makes the driver of the updater (the program's makes a FeedUpdateDriver); called only
    // for a configured build.
    using DriverFactory = std::function<std::unique_ptr<UpdateDriving>()>;

    // `driver` given: it is used and `info` is not consulted. Otherwise a driver is made with
    // `makeDriver` when `info` is configured (isConfigured); without one the status says why.
    UpdateController(std::unique_ptr<UpdateDriving> driver, const QVariantMap& info,
                     DriverFactory makeDriver = frameworkDriverFactory(),
                     QObject* parent = nullptr);
    ~UpdateController() override;

    // Whether the build information names this program's feed and a valid public key.
    static bool isConfigured(const QVariantMap& info);
    // The factory used when none is given: it makes nothing, so the build cannot update itself.
    static DriverFactory frameworkDriverFactory();

    // Starts the updater once; after a failure a later call tries again.
    void start();
    // Writes both preferences; no effect before a successful start.
    void setAutomaticUpdates(bool enabled);
    // Starts a manual check when one is possible now.
    void checkForUpdates();

    // --- Observable ----------------------------------------------------------------------------
    bool automaticUpdates() const { return automaticUpdates_; }
    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    const std::optional<QString>& status() const { return status_; }
    QString statusText() const { return status_.value_or(QString()); }
    // The switch of the settings is enabled only once this is true.
    bool started() const { return started_; }
    bool hasDriver() const { return driver_ != nullptr; }

    // Where log lines go; the system log unless a test replaces it.
    std::function<void(const QString&)> log;

signals:
    void automaticUpdatesChanged();
    void canCheckForUpdatesChanged();
    void statusChanged();

private:
    void refresh();
    void setAutomaticUpdatesValue(bool value);
    void setCanCheckForUpdatesValue(bool value);
    void setStatus(std::optional<QString> value);

    bool automaticUpdates_ = true;
    bool canCheckForUpdates_ = false;
    std::optional<QString> status_;
    std::unique_ptr<UpdateDriving> driver_;
    std::optional<UpdateSubscription> observation_;
    bool started_ = false;
    bool changingPreferences_ = false;
};

}  // namespace vormelo
