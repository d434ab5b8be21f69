#include "app/update/UpdateController.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QSignalSpy>
#include <memory>

#include "app/update/BuildInformation.h"
#include "app/update/UpdateConfiguration.h"
#include "app/update/tests/FakeUpdateDriver.h"

namespace vormelo {
namespace {

using testing::FakeUpdateDriver;

class UpdateControllerTest : public ::testing::Test {
protected:
    // A controller with the fake driver injected; `driver` stays usable while it lives.
    std::unique_ptr<UpdateController> makeController() {
        auto fake = std::make_unique<FakeUpdateDriver>(record);
        driver = fake.get();
        auto controller = std::make_unique<UpdateController>(std::move(fake), QVariantMap{});
        controller->log = [this](const QString& line) { logLines << line; };
        return controller;
    }

    FakeUpdateDriver::Record record;
    FakeUpdateDriver* driver = nullptr;
    QStringList logLines;
};

TEST_F(UpdateControllerTest, WithoutConfigurationThereIsNoDriverAndTheStatusSaysSo) {
    int factoryCalls = 0;
    UpdateController::DriverFactory factory = [&] {
        ++factoryCalls;
        return std::unique_ptr<UpdateDriving>(std::make_unique<FakeUpdateDriver>(record));
    };
    QVariantMap otherHost{
        {QString(updateFeedAddressKey), "https://elsewhere.example.net/appcast.xml"},
        {QString(updatePublicKeyKey), QString(QByteArray(32, 'k').toBase64())}};
    UpdateController controller(nullptr, otherHost, factory);
    EXPECT_EQ(factoryCalls, 0);
    EXPECT_FALSE(controller.hasDriver());
    EXPECT_EQ(controller.status(), UpdateController::unavailableStatus);
    EXPECT_EQ(controller.statusText(),
              "Automatic updates are unavailable in this build. Download the latest version "
              "below.");
    EXPECT_TRUE(controller.automaticUpdates());
    EXPECT_FALSE(controller.canCheckForUpdates());

    // Nothing the settings can do has an effect.
    controller.start();
    controller.setAutomaticUpdates(false);
    controller.checkForUpdates();
    EXPECT_FALSE(controller.started());
    EXPECT_TRUE(controller.automaticUpdates());
    EXPECT_EQ(record.starts, 0);
}

TEST_F(UpdateControllerTest, WithoutAFactoryNoDriverIsMade) {
    // The default factory makes nothing: even this build's own information gives no driver.
    UpdateController controller(nullptr, build::information());
    EXPECT_FALSE(controller.hasDriver());
    EXPECT_EQ(controller.status(), UpdateController::unavailableStatus);
}

TEST_F(UpdateControllerTest, AnInjectedDriverIsUsedWithoutLookingAtTheInformation) {
    auto controller = makeController();
    EXPECT_TRUE(controller->hasDriver());
    EXPECT_EQ(controller->status(), std::nullopt);
    EXPECT_FALSE(controller->started());
    EXPECT_TRUE(controller->automaticUpdates());
    EXPECT_FALSE(controller->canCheckForUpdates());
}

TEST_F(UpdateControllerTest, StartMirrorsTheDriverAndFollowsItsChanges) {
    auto controller = makeController();
    driver->updaterSets(true, true, false);
    QSignalSpy canCheckChanges(controller.get(), &UpdateController::canCheckForUpdatesChanged);

    controller->start();
    EXPECT_TRUE(controller->started());
    EXPECT_EQ(record.starts, 1);
    EXPECT_EQ(record.liveSubscriptions, 1);
    EXPECT_FALSE(controller->canCheckForUpdates());

    driver->updaterSets(true, true, true);
    EXPECT_TRUE(controller->canCheckForUpdates());
    EXPECT_EQ(canCheckChanges.count(), 1);

    driver->updaterSets(false, false, true);
    EXPECT_FALSE(controller->automaticUpdates());

    controller->checkForUpdates();
    EXPECT_EQ(record.checks, 1);
    driver->updaterSets(false, false, false);
    controller->checkForUpdates();
    EXPECT_EQ(record.checks, 1) << "no manual check while the updater cannot check";
}

TEST_F(UpdateControllerTest, AMismatchOfThePreferencesSwitchesBothOff) {
    auto controller = makeController();
    controller->start();
    ASSERT_TRUE(controller->automaticUpdates());
    record.writes.clear();
    QSignalSpy changes(controller.get(), &UpdateController::automaticUpdatesChanged);

    driver->updaterSets(true, false, true);

    EXPECT_FALSE(controller->automaticUpdates());
    EXPECT_FALSE(driver->automaticChecks());
    EXPECT_FALSE(driver->automaticDownloads());
    EXPECT_EQ(record.writes, (std::vector<std::string>{"checks=0", "downloads=0"}));
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(UpdateControllerTest, SetAutomaticUpdatesWritesChecksThenDownloads) {
    auto controller = makeController();
    controller->start();
    record.writes.clear();

    controller->setAutomaticUpdates(false);
    EXPECT_EQ(record.writes, (std::vector<std::string>{"checks=0", "downloads=0"}));
    EXPECT_FALSE(controller->automaticUpdates());

    // Between the two writes the driver reports a mismatch; that signal must not switch
    // anything off.
    record.writes.clear();
    controller->setAutomaticUpdates(true);
    EXPECT_EQ(record.writes, (std::vector<std::string>{"checks=1", "downloads=1"}));
    EXPECT_TRUE(controller->automaticUpdates());
    EXPECT_TRUE(driver->automaticChecks());
    EXPECT_TRUE(driver->automaticDownloads());
}

TEST_F(UpdateControllerTest, TheSwitchDoesNothingBeforeASuccessfulStart) {
    auto controller = makeController();
    controller->setAutomaticUpdates(false);
    EXPECT_TRUE(record.writes.empty());
    EXPECT_TRUE(controller->automaticUpdates());

    driver->failuresLeft = 1;
    controller->start();
    controller->setAutomaticUpdates(false);
    controller->setAutomaticUpdates(true);
    EXPECT_TRUE(record.writes.empty());
    EXPECT_TRUE(controller->automaticUpdates());
}

TEST_F(UpdateControllerTest, AFailedStartIsReportedAndTriedAgainLater) {
    auto controller = makeController();
    driver->failuresLeft = 1;
    QSignalSpy statusChanges(controller.get(), &UpdateController::statusChanged);

    controller->start();
    EXPECT_FALSE(controller->started());
    EXPECT_EQ(controller->status(), UpdateController::startFailedStatus);
    EXPECT_EQ(controller->statusText(),
              "Automatic updates could not start. Download the latest version below.");
    EXPECT_FALSE(controller->canCheckForUpdates());
    EXPECT_EQ(logLines,
              QStringList{"Vormelo updater could not start: The feed could not be reached."});
    EXPECT_EQ(record.liveSubscriptions, 0);
    EXPECT_EQ(statusChanges.count(), 1);

    controller->start();
    EXPECT_EQ(record.starts, 2);
    EXPECT_TRUE(controller->started());
    EXPECT_EQ(controller->status(), std::nullopt);
    EXPECT_TRUE(controller->canCheckForUpdates());
    EXPECT_EQ(statusChanges.count(), 2);
}

TEST_F(UpdateControllerTest, ASecondStartAfterSuccessDoesNothing) {
    auto controller = makeController();
    controller->start();
    controller->start();
    EXPECT_EQ(record.starts, 1);
    EXPECT_EQ(record.liveSubscriptions, 1);
}

TEST_F(UpdateControllerTest, TheObservationEndsWithTheController) {
    auto controller = makeController();
    controller->start();
    ASSERT_EQ(record.liveSubscriptions, 1);
    controller.reset();
    EXPECT_EQ(record.liveSubscriptions, 0);
}

}  // namespace
}  // namespace vormelo
