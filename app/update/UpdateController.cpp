/*
 * Decides when a controller is built whether it has a driver at all, then keeps the controller's
 * values in step with that driver. start() must succeed first: it starts the driver and subscribes
 * to its changes. From then on each change signal runs refresh(), which reads the driver and
 * passes the values to the private setters, and these emit only on a real change. Writes travel
 * the other way, into the driver, and come back through the same refresh().
 */
#include "app/update/UpdateController.h"

#include <syslog.h>

#include <QPointer>
#include <utility>

#include "app/update/BuildInformation.h"
#include "app/update/UpdateConfiguration.h"

namespace vormelo {

UpdateController::UpdateController(std::unique_ptr<UpdateDriving> driver, const QVariantMap& info,
                                   DriverFactory makeDriver, QObject* parent)
    : QObject(parent),
      log([](const QString& line) { ::syslog(LOG_ERR, "%s", line.toUtf8().constData()); }) {
    if (driver) {
        driver_ = std::move(driver);
        return;
    }
    // An empty makeDriver is tested because calling an empty std::function throws.
    if (isConfigured(info) && makeDriver)
        driver_ = makeDriver();
    // A configured build without an update framework is as unable to update as any other.
    if (!driver_)
        status_ = unavailableStatus;
}

UpdateController::~UpdateController() {
    // The observation goes before the driver it observes.
    observation_.reset();
}

bool UpdateController::isConfigured(const QVariantMap& info) {
    return updateInfoIsConfigured(info, build::builtInFeedAddress());
}

UpdateController::DriverFactory UpdateController::frameworkDriverFactory() {
    return [] { return std::unique_ptr<UpdateDriving>(); };
}

void UpdateController::start() {
    // started_ stays false after a failure, so a later call passes this test and tries again.
    if (started_ || !driver_)
        return;
    if (auto error = driver_->start()) {
        setStatus(startFailedStatus);
        setCanCheckForUpdatesValue(false);
        log(QStringLiteral("Vormelo updater could not start: %1")
                .arg(QString::fromStdString(error->localizedDescription)));
        return;
    }
    // Set before subscribing: changes() calls back at once, and refresh() returns early while
    // started_ is false.
    started_ = true;
    setStatus(std::nullopt);
    QPointer<UpdateController> self(this);
    observation_ = driver_->changes([self] {
        if (self)
            self->refresh();
    });
    refresh();
}

void UpdateController::refresh() {
    if (!driver_ || !started_ || changingPreferences_)
        return;
    const bool checks = driver_->automaticChecks();
    const bool downloads = driver_->automaticDownloads();
    // With checks on and downloads off, this writes off to both. The refresh() at the end of that
    // call then finds them equal and publishes off, so nothing is left to do here.
    if (checks != downloads) {
        // The two preferences always end up equal: a mismatch switches both off.
        setAutomaticUpdates(false);
        return;
    }
    setAutomaticUpdatesValue(checks && downloads);
    setCanCheckForUpdatesValue(driver_->canCheckForUpdates());
}

void UpdateController::setAutomaticUpdates(bool enabled) {
    if (!driver_ || !started_)
        return;
    // refresh() ignores the change signals of our own writes until both are written.
    changingPreferences_ = true;
    // Without the flag, switching on from off would undo itself: the first write signals while
    // checks are on and downloads still off, and refresh() would take that for a mismatch and
    // switch both off.
    driver_->setAutomaticChecks(enabled);
    driver_->setAutomaticDownloads(enabled);
    changingPreferences_ = false;
    refresh();
}

void UpdateController::checkForUpdates() {
    // The value tested is the one refresh() stored last; it begins as false, so nothing happens
    // before a successful start.
    if (canCheckForUpdates_ && driver_)
        driver_->checkForUpdates();
}

// The new value is stored before the signal goes out, so a slot that reads the property sees it.
void UpdateController::setAutomaticUpdatesValue(bool value) {
    if (std::exchange(automaticUpdates_, value) != value)
        emit automaticUpdatesChanged();
}

void UpdateController::setCanCheckForUpdatesValue(bool value) {
    if (std::exchange(canCheckForUpdates_, value) != value)
        emit canCheckForUpdatesChanged();
}

void UpdateController::setStatus(std::optional<QString> value) {
    if (status_ == value)
        return;
    status_ = std::move(value);
    emit statusChanged();
}

}  // namespace vormelo
