/*
 * Runs the logind sleep watcher, alone and wired to the gesture controller, against a private
 * message bus instead of the system one. A test connection owns logind's bus name and sends the
 * sleep and wake signals. They travel through the bus to the watcher's own connection and show up
 * in handlers or the controller once Qt events are processed, so the tests send first, then pump
 * events until the expected state appears.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <chrono>
#include <vector>

#include "access/fake/ManualScheduler.h"
#include "gestures/TrackpadGestureController.h"
#include "gestures/fake/FakeGestureInput.h"
#include "gestures/x11/LogindSleepWatcher.h"
#include "manager/fake/ManualQueues.h"
#include "testing/PrivateMessageBus.h"
#include "testing/WaitFor.h"

namespace vormelo {
namespace {

using PrivateBus = desktop::PrivateMessageBus;

class LogindSleepWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running, so the tests may rely on a
        // working bus.
        if (!bus.ready()) {
            GTEST_SKIP() << "dbus-daemon could not be started for a private bus";
        }
        logind = bus.connect(QStringLiteral("logind"));
        ASSERT_TRUE(logind.isConnected());
        ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    }
    // Returns once the signal is handed to the connection, before the watcher has seen it; callers
    // must pump events before checking its effect. A failed assertion here leaves only this
    // helper, not the calling test.
    void prepareForSleep(bool start) {
        auto message = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                  QStringLiteral("org.freedesktop.login1.Manager"),
                                                  QStringLiteral("PrepareForSleep"));
        message << start;
        ASSERT_TRUE(logind.send(message));
    }
    // Processes pending Qt events before each check, because the signal's effects arrive through
    // this thread's event loop.
    bool waitFor(const std::function<bool()>& fact) {
        return desktop::waitUntil([&] {
            QCoreApplication::processEvents();
            return fact();
        });
    }

    PrivateBus bus;
    // QDBusConnection has no default constructor, so this starts out disconnected until SetUp
    // assigns the real connection.
    QDBusConnection logind{QString()};
};

TEST_F(LogindSleepWatcherTest, SleepAndWakeReachTheController) {
    LogindSleepWatcher watcher(bus.connect(QStringLiteral("vormelo")));
    ASSERT_TRUE(watcher.isListening());

    FakeGestureInput input;
    ManualMainThread mainThread;
    ManualScheduler timers;
    // Declared last, so it is destroyed before the watcher and the fakes it was given.
    TrackpadGestureController controller({input, mainThread, timers, &watcher});
    controller.configure(true, 0.12, false, true);
    const auto key = controller.sessionKey();
    ASSERT_EQ(input.liveCount(), 1);

    prepareForSleep(true);
    ASSERT_TRUE(waitFor([&] { return controller.isSleeping(); }));
    EXPECT_EQ(input.liveCount(), 0);

    prepareForSleep(false);
    ASSERT_TRUE(waitFor([&] { return !controller.isSleeping(); }));
    EXPECT_EQ(input.liveCount(), 1);
    // Waking must start a new session, not resume the one whose key was saved before sleep.
    EXPECT_NE(controller.sessionKey(), key);
    controller.stop();
}

TEST_F(LogindSleepWatcherTest, OtherSendersAndUnwatchedHandlersAreIgnored) {
    LogindSleepWatcher watcher(bus.connect(QStringLiteral("vormelo")));
    std::vector<bool> seen;
    const auto id = watcher.watch([&](bool start) { seen.push_back(start); });

    // The same signal from someone who is not logind.
    auto impostor = bus.connect(QStringLiteral("impostor"));
    auto message = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                              QStringLiteral("org.freedesktop.login1.Manager"),
                                              QStringLiteral("PrepareForSleep"));
    message << true;
    ASSERT_TRUE(impostor.send(message));
    prepareForSleep(false);  // logind's own, sent after the impostor's
    ASSERT_TRUE(waitFor([&] { return !seen.empty(); }));
    // Had the impostor's signal been accepted first, this would hold {true} or {true, false}.
    EXPECT_EQ(seen, std::vector<bool>{false});

    watcher.unwatch(id);
    prepareForSleep(true);
    prepareForSleep(false);
    // Round trip through the bus: once a later call is answered, the signals have been handled.
    auto ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    bus.connect(QStringLiteral("vormelo")).call(ping);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, std::vector<bool>{false});
}

TEST(LogindSleepWatcherNoBusTest, ADisconnectedBusReportsNothing) {
    // No connection of this name was ever opened, so the object is disconnected and the test needs
    // no bus daemon.
    LogindSleepWatcher watcher(QDBusConnection(QStringLiteral("nowhere")));
    EXPECT_FALSE(watcher.isListening());
    bool called = false;
    watcher.unwatch(watcher.watch([&](bool) { called = true; }));
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace vormelo
