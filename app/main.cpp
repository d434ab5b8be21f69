// vormelo: groups other applications' windows into projects on an X11 desktop.
#include <signal.h>
#include <syslog.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "access/DesktopSpaceTransition.h"
#include "access/QtMainThreadScheduler.h"
#include "access/x11/X11AccessibilityClient.h"
#include "access/x11/X11AnchorWindow.h"
#include "access/x11/X11GlobalShortcuts.h"
#include "access/x11/X11WindowEvents.h"
#include "app/BoardScreens.h"
#include "app/MainThreadStallProbe.h"
#include "app/QtDisplays.h"
#include "app/SignalQuitter.h"
#include "app/SingleInstance.h"
#include "app/VormeloAppDelegate.h"
#include "app/control/CommandLine.h"
#include "app/control/ControlClient.h"
#include "app/control/ControlCommands.h"
#include "app/control/ControlProtocol.h"
#include "app/update/BuildInformation.h"
#include "app/update/FeedUpdateDriver.h"
#include "app/update/PackageInstaller.h"
#include "app/update/UpdateConfiguration.h"
#include "app/update/UpdateController.h"
#include "app/x11/CompositingManager.h"
#include "app/x11/X11ClickMonitor.h"
#include "gestures/TrackpadGestureController.h"
#include "gestures/x11/LogindSleepWatcher.h"
#include "gestures/x11/X11GestureInput.h"
#include "manager/QtMainThread.h"
#include "manager/ThreadTaskQueue.h"
#include "manager/WindowManager.h"
#include "notch/LocalMouseMonitor.h"
#include "notch/x11/X11MouseMonitor.h"
#include "ui/AppIcon.h"
#include "ui/ProjectBoard.h"
#include "ui/SettingsView.h"
#include "ui/UpdateWindows.h"
#include "ui/WindowAccessHelp.h"

using namespace vormelo;

// Qt's X11 platform and tray open libdbus, which keeps process-wide data until dbus_shutdown();
// Qt never calls that, so a leak-checking build would blame the program for libdbus's buffer.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

bool processExists(std::int32_t pid) {
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// The updater over the feed the build names, with its windows and the system's installer.
std::unique_ptr<UpdateDriving> makeUpdateDriver(const QVariantMap& info,
                                                UpdatePresenting& presenter,
                                                PackageInstalling& installer,
                                                std::function<void()> restart) {
    FeedDriverSetup setup;
    setup.feedAddress =
        QUrl(info.value(QString::fromLatin1(updateFeedAddressKey)).toString(), QUrl::StrictMode);
    setup.publicKey =
        QByteArray::fromBase64(info.value(QString::fromLatin1(updatePublicKeyKey)).toByteArray());
    setup.currentVersion = QString::fromStdString(programVersion());
    setup.systemVersion = QString::fromLatin1(qVersion());
    setup.presenter = &presenter;
    setup.installer = &installer;
    setup.restart = std::move(restart);
    setup.log = [](const QString& line) { ::syslog(LOG_NOTICE, "%s", qPrintable(line)); };
    return std::make_unique<FeedUpdateDriver>(std::move(setup));
}

int runProgram(int argc, char** argv, std::string& restartPath);

}  // namespace

int main(int argc, char** argv) {
    // A command for the running program, --help or --version: answered without starting it.
    const auto choice = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (choice.kind) {
        case CommandLineChoice::Kind::printText:
            std::fputs(choice.text.c_str(), stdout);
            return exitSuccess;
        case CommandLineChoice::Kind::usageError:
            std::fprintf(stderr, "%s\nTry 'vormelo --help'.\n", choice.text.c_str());
            return exitUsage;
        case CommandLineChoice::Kind::sendRequest: {
            QCoreApplication core(argc, argv);
            const auto setup = singleInstanceSetup();
            return runControlClient(setup.socketPath, setup.user, choice, stdout, stderr);
        }
        case CommandLineChoice::Kind::startProgram:
            break;
    }

    std::string restartPath;
    const int status = runProgram(argc, argv, restartPath);
    if (!restartPath.empty()) {
        // An update was installed and this run has ended in order (every hidden window back,
        // the state saved, the single-instance socket closed): the new program takes over.
        ::execl(restartPath.c_str(), restartPath.c_str(), static_cast<char*>(nullptr));
        ::syslog(LOG_ERR, "Vormelo could not restart itself: %s", std::strerror(errno));
    }
    return status;
}

namespace {

// The program from start to quit. `restartPath` is set when it should start again afterwards
// (an update was installed).
int runProgram(int argc, char** argv, std::string& restartPath) {
    // Window access is X11 only; Qt must not pick a Wayland session's native platform.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Vormelo places other programs' windows in the X server's pixels and its own in Qt's. A text
    // size setting (Xft.dpi 100, as MATE's settings daemon publishes) would give Qt a scale of
    // 1.04 and every tile 4 % too small: whole scales keep both the same at the usual settings
    // (the rest of the text size goes to the fonts).
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    QApplication application(argc, argv);
    // Read now: once an update has replaced the program's file, /proc/self/exe names the old,
    // deleted one.
    const std::string programPath = QCoreApplication::applicationFilePath().toStdString();
    QApplication::setApplicationName("Vormelo");
    // The desktop entry and icon the package installs; window lists and task bars show them.
    QApplication::setDesktopFileName("vormelo");
    QApplication::setWindowIcon(QIcon(":/vormelo/vormelo.svg"));
    // The board and the settings window only hide; the program lives in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    // Messages also go to standard error, where a terminal or the session log shows them.
    ::openlog("vormelo", LOG_PID | LOG_PERROR, LOG_USER);

    SingleInstance instance;
    switch (instance.claim()) {
        case SingleInstance::Role::secondary:
            std::fprintf(stderr, "Vormelo is already running.\n");
            return 0;
        case SingleInstance::Role::failed:
            ::syslog(LOG_WARNING,
                     "Could not claim the single-instance socket %s; running without the "
                     "single-instance check",
                     instance.socketPath().isEmpty() ? "(no private folder for it)"
                                                     : qPrintable(instance.socketPath()));
            break;
        case SingleInstance::Role::primary:
            break;
    }
    // Only when VORMELO_STALL_LOG names a file: the stalls of the main thread, for benchmarks.
    const auto stallProbe = MainThreadStallProbe::fromEnvironment();

    // Declared so that the queue stops (and finishes its jobs) before what its jobs use goes.
    x11::X11AccessibilityClient client;
    QtMainThread mainThread;
    QtMainThreadScheduler timers;
    QtDisplays displays;
    auto events = X11WindowEvents::start(nullptr, ::getpid());
    auto shortcuts = X11GlobalShortcuts::connect(nullptr);
    ThreadTaskQueue queue("local.vormelo.accessibility");
    ThreadTaskQueue saveQueue("local.vormelo.settings");

    WindowManager manager({.client = client,
                           .queue = queue,
                           .mainThread = mainThread,
                           .timers = timers,
                           .displays = displays,
                           .events = events.get(),
                           .shortcuts = shortcuts.get(),
                           .processExists = processExists,
                           .ownPID = ::getpid(),
                           .saveQueue = &saveQueue});
    // Qt may hear of a display change after the manager's own display event did: the scan this
    // asks for sees the new displays and places the windows again.
    displays.watch([&manager] { manager.refreshWindows(); });
    QObject::connect(&manager, &WindowManager::messageChanged, [&manager] {
        if (manager.message())
            ::syslog(LOG_NOTICE, "%s", manager.message()->c_str());
    });
    if (manager.message())
        ::syslog(LOG_NOTICE, "%s", manager.message()->c_str());
    constexpr const char* noWindowManager =
        "No EWMH window manager answers on this display; waiting for one";
    if (!manager.isTrusted())
        ::syslog(LOG_WARNING, "%s", noWindowManager);
    // A window manager that dies or is replaced while Vormelo runs is worth a line as well.
    QObject::connect(&manager, &WindowManager::isTrustedChanged, [&manager, noWindowManager] {
        if (manager.isTrusted())
            ::syslog(LOG_NOTICE, "A window manager answers on this display again");
        else
            ::syslog(LOG_WARNING, "%s", noWindowManager);
    });
    // Applications with neither a desktop-entry nor a theme icon show their windows' icon.
    setWindowIconSource([&manager](const std::string& bundleID, int size) {
        return manager.applicationWindowIcon(bundleID, size);
    });

    // Before an activating switch (a swipe), leave a full-screen window through the anchor.
    std::optional<WindowEventsSpaceChanges> spaceChanges;
    if (events)
        spaceChanges.emplace(*events);
    DesktopSpaceTransition transition({
        .frontmostFullScreenState = [&client] { return client.frontmostFullScreenState(); },
        .makeAnchor = []() -> std::unique_ptr<SpaceAnchor> {
            return X11AnchorWindow::create(nullptr);
        },
        .mainScreenVisibleFrame = [&displays]() -> std::optional<Rect> {
            const auto list = displays.displays();
            if (list.empty())
                return std::nullopt;
            return accessibilityFrame(list.front().visibleFrame, list);
        },
        .spaceChanges = spaceChanges ? &*spaceChanges : nullptr,
        .scheduler = &timers,
    });
    manager.onPrepareProjectSwitch = [&transition](std::function<void(bool)> completion) {
        transition.begin(std::move(completion));
    };
    manager.onCancelProjectSwitch = [&transition] { transition.dropCompletion(); };

    // Alt + two-finger swipes switch projects when the setting is on (wired by the delegate).
    X11GestureInput gestureInput;
    auto sleepWatcher = LogindSleepWatcher::onSystemBus();
    TrackpadGestureController gestures({gestureInput, mainThread, timers, sleepWatcher.get()});
    // The updater's windows, and the restart once an update is installed; `delegate` is set
    // below, before the updater can start.
    ui::UpdateWindows updateWindows;
    PkexecInstaller installer;
    VormeloAppDelegate* quitting = nullptr;
    bool restart = false;
    UpdateController updates(nullptr, build::information(), [&]() {
        return makeUpdateDriver(build::information(), updateWindows, installer, [&] {
            restart = true;
            if (quitting)
                quitting->quit();
        });
    });
    QtBoardScreens screens(&displays);
    const bool compositing = compositingManagerRunning({}).value_or(false);

    VormeloAppDelegate delegate({
        .manager = manager,
        .updates = updates,
        .gestures = gestures,
        .desktopTransition = transition,
        .screens = screens,
        .makeTray = makeSystemTray,
        .makeBoardContent = [&manager](QWidget* parent) -> QWidget* {
            return new ProjectBoard(manager, parent);
        },
        .makeSettingsContent = [&](QWidget* parent) -> QWidget* {
            auto* view = new SettingsView(manager, gestures, updates, parent);
            if (const auto configHome = LoginAutostart::configHomeFromEnvironment()) {
                view->loginAutostart.emplace(*configHome,
                                             QCoreApplication::applicationFilePath().toStdString());
            }
            return view;
        },
        .log = [](const std::string& line) { ::syslog(LOG_NOTICE, "%s", line.c_str()); },
        .panelEnvironment = nullptr,
        .compositing = [compositing] { return compositing; },
        .makeClickMonitor = []() -> std::unique_ptr<GlobalClickMonitor> {
            auto monitor = X11ClickMonitor::start({});
            if (!monitor) {
                ::syslog(LOG_WARNING, "Vormelo UI no click monitor: %s", monitor.error().c_str());
                return nullptr;
            }
            return std::move(monitor).value();
        },
        .showWindowAccessHelp = [](QWidget* parent) { showWindowAccessHelp(parent); },
        // exit, not quit: quit asks every window to close, and the board and the settings
        // window refuse (they only hide).
        .terminate = [] { QCoreApplication::exit(0); },
        .makeRidividaza =
            [&]() {
                return std::make_unique<RidividazaController>(RidividazaEnvironment{
                    .manager = manager,
                    .windowAccess = client,
                    .timers = timers,
                    .screens =
                        [&displays] {
                            std::vector<ControllerScreen> list;
                            for (const auto& display : displays.displays()) {
                                NotchScreen screen;
                                screen.frame = display.frame;
                                screen.visibleFrame = display.visibleFrame;
                                list.push_back({screen, screenID(display)});
                            }
                            return list;
                        },
                    .mouseLocation = [&screens] { return screens.mouseLocation(); },
                    .makeGlobalMonitor = []() -> std::unique_ptr<MouseEventSource> {
                        auto monitor = X11MouseMonitor::start({});
                        if (!monitor) {
                            ::syslog(LOG_WARNING, "Vormelo UI no mouse monitor: %s",
                                     monitor.error().c_str());
                            return nullptr;
                        }
                        return std::move(monitor).value();
                    },
                    .makeLocalMonitor = []() -> std::unique_ptr<MouseEventSource> {
                        return std::make_unique<LocalMouseMonitor>();
                    },
                    .panelEnvironment = nullptr,
                    .compositing = [compositing] { return compositing; },
                    .log =
                        [](const std::string& line) { ::syslog(LOG_NOTICE, "%s", line.c_str()); },
                });
            },
        .instance = &instance,
    });

    // The command line's requests go through the same operations as the board and the menus.
    ControlTarget control{
        .manager = manager,
        .showBoard = [&delegate] { delegate.showBoard(); },
        .showSettings = [&delegate] { delegate.showSettings(); },
        // After the answer has gone out: quitting ends the event loop.
        .quit = [&delegate] { QTimer::singleShot(0, &delegate, [&delegate] { delegate.quit(); }); },
        .activeWindow = [&client] { return client.activeWindow(); },
        .events = events.get(),
    };
    instance.setRequestHandler(
        [&control](QByteArrayView line, const SingleInstance::Answer& answer) {
            const auto request = parseControlRequest(line);
            if (const auto* error = std::get_if<std::string>(&request)) {
                answer(encodeControlAnswer({false, *error, {}}));
                return;
            }
            answerControlCommand(
                std::get<ControlRequest>(request), control,
                [answer](const ControlAnswer& result) { answer(encodeControlAnswer(result)); });
        },
        longestControlRequest, encodeControlAnswer({false, "The request is too long.", {}}));

    // SIGTERM, SIGINT and SIGHUP take the same road as "Quit Vormelo".
    SignalQuitter quitter;
    QObject::connect(&quitter, &SignalQuitter::quitRequested, &delegate,
                     [&delegate](int) { delegate.quit(); });

    quitting = &delegate;
    delegate.applicationDidFinishLaunching();
    const int status = QCoreApplication::exec();
    // In order: no more swipes, no pending transition, then every hidden window back and saved.
    delegate.applicationWillTerminate();
    if (restart)
        restartPath = programPath;
    return status;
}

}  // namespace
