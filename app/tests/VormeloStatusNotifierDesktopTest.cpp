// The real vormelo binary beside a StatusNotifierItem tray host, as Xfce, KDE Plasma, MATE and
// LXQt run one: a watcher (org.kde.StatusNotifierWatcher) of the test's own on a private session
// bus. The test plays the host: it reads the item Vormelo registers, its dbusmenu menu, and
// sends what a host sends on a click (AboutToShow, Event "clicked", Activate).
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>
#include <mutex>

#include "app/tests/RunningVormelo.h"
#include "app/tests/ShellDriver.h"
#include "testing/PrivateMessageBus.h"
#include "testing/XTestPointer.h"

// Checks Vormelo's tray item from the outside: what it registers, which menu it exports, and what
// clicks on it change. The fixture starts a private bus and the watcher before the program,
// because the first wait in a test is for the item's registration. The bus name from that
// registration then addresses the later calls over the host connection, while effects are read
// from the menu, the `status` command, the log or the board window. The watcher's list of
// registrations is shared between its thread and the test, and it only grows, so a test can tell a
// second registration from the first.
VORMELO_DESKTOP_TEST_ENVIRONMENT()

namespace vormelo::desktop {
namespace {

// Serves both as the bus name the watcher owns and as the interface name its messages are matched
// against.
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
// The item's object path is fixed; the menu's path is not, and is read from the item's Menu
// property.
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The watcher's side of the protocol, as far as an item uses it: items register, and a host is
// said to be there. Messages may come on any thread; the list is guarded.
class Watcher : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\">"
            "<arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<method name=\"RegisterStatusNotifierHost\">"
            "<arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "</interface>");
    }

    // Returning true means a reply was sent here; on false QtDBus answers the caller with an
    // error, so the caller does not wait for its timeout.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == watcherService &&
            message.member() == QStringLiteral("RegisterStatusNotifierItem")) {
            {
                // The entry is stored before the reply goes out, so an item that has its answer is
                // already in the list. The inner block releases the lock before anything is sent.
                const std::lock_guard lock(mutex_);
                const QVariantList arguments = message.arguments();
                registrations_.push_back(arguments.isEmpty() ? QString()
                                                             : arguments.front().toString());
            }
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() == propertiesInterface &&
            message.member() == QStringLiteral("Get")) {
            const QVariantList arguments = message.arguments();
            // Get carries an interface name and a property name. With any other number of
            // arguments the name stays empty, matches no property and the message counts as not
            // handled.
            const QString name = arguments.size() == 2 ? arguments[1].toString() : QString();
            QVariant value;
            if (name == QStringLiteral("IsStatusNotifierHostRegistered"))
                value = true;
            else if (name == QStringLiteral("ProtocolVersion"))
                value = 0;
            else if (name == QStringLiteral("RegisteredStatusNotifierItems"))
                value = QStringList(registrations().begin(), registrations().end());
            if (!value.isValid())
                return false;
            // Get must return a variant on the wire (signature v). Without the QDBusVariant the
            // reply would carry a bare b or i, which a caller of Get does not expect.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        return false;
    }

    // Returns a copy made under the lock, so the caller can index it while further items register
    // on the other thread.
    std::vector<QString> registrations() const {
        const std::lock_guard lock(mutex_);
        return registrations_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<QString> registrations_;
};

// An item of a dbusmenu layout: its id, properties and children.
struct MenuItem {
    // The handle a host sends back in Event; the position among the children plays no part there.
    int id = 0;
    QVariantMap properties;
    std::vector<MenuItem> children;

    // A property the item did not send reads as an empty string here.
    QString label() const { return properties.value(QStringLiteral("label")).toString(); }
    bool separator() const {
        return properties.value(QStringLiteral("type")).toString() == QStringLiteral("separator");
    }
    // "checkmark" items carry their state: 1 on, 0 off; -1 for items that have none.
    int toggleState() const {
        // Any toggle type counts, not just "checkmark". An item with a type but no toggle-state
        // reads as 0, since toInt of a missing value is 0.
        if (properties.value(QStringLiteral("toggle-type")).toString().isEmpty())
            return -1;
        return properties.value(QStringLiteral("toggle-state")).toInt();
    }
};

// (ia{sv}av): the children are variants holding the same structure.
MenuItem readMenuItem(const QDBusArgument& argument) {
    // Reading moves the argument's own position, const or not, so the steps must follow the
    // signature exactly and each begin needs its end before the next part is read.
    MenuItem item;
    argument.beginStructure();
    argument >> item.id;
    argument.beginMap();
    while (!argument.atEnd()) {
        QString key;
        QDBusVariant value;
        argument.beginMapEntry();
        argument >> key >> value;
        argument.endMapEntry();
        item.properties.insert(key, value.variant());
    }
    argument.endMap();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // QtDBus has no registered type for the nested structure and hands it over as a
        // QDBusArgument still to be read. The recursion ends at an item whose array of children is
        // empty.
        item.children.push_back(readMenuItem(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return item;
}

class StatusNotifierTest : public RunningVormeloTest {
protected:
    void SetUp() override {
        RunningVormeloTest::SetUp();
        // A skip or a fatal failure in the base class returns only from the base's SetUp, so it
        // has to be checked here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(bus.ready()) << "dbus-daemon did not start a private bus (is it installed?)";
        host = bus.connect(QStringLiteral("host"));
        ASSERT_TRUE(host.isConnected());
        startWatcher();
    }
    void TearDown() override {
        // The program ends first, while the watcher can still answer it. The thread must have
        // finished before its QThread is destroyed; quit and wait do no harm when SetUp stopped
        // early and it never ran.
        RunningVormeloTest::TearDown();
        watcherThread.quit();
        watcherThread.wait();
    }

    // The watcher on a connection of its own, served on a thread of its own, so that it
    // answers while the test waits for something else.
    void startWatcher() {
        watcherConnection = bus.connect(QStringLiteral("watcher"));
        ASSERT_TRUE(watcherConnection.isConnected());
        // After stopWatcher the thread is still running and the watcher already lives on it, so a
        // second call only makes a new connection and registers again.
        if (!watcherThread.isRunning())
            watcherThread.start();
        watcher.moveToThread(&watcherThread);
        // The object comes before the name: an item may call as soon as it sees the name appear,
        // and would get an error if nothing were at the path yet.
        ASSERT_TRUE(watcherConnection.registerVirtualObject(watcherPath, &watcher));
        ASSERT_TRUE(watcherConnection.registerService(watcherService));
    }
    // The tray host goes away as a program that ends: its connection closes.
    void stopWatcher() {
        // Only the connection goes. The watcher object and its list stay, which is why the
        // registration after a restart is the second one.
        watcherConnection.unregisterObject(watcherPath);
        bus.disconnect(QStringLiteral("watcher"));
    }

    void startVormeloOnTheBus() {
        SpawnOptions options;
        options.argv = {VORMELO_BINARY_PATH};
        options.logPath = logPath;
        // Points the program at the private bus, so it finds this test's watcher and not one of
        // the session the test is run from.
        options.environment = {{"DBUS_SESSION_BUS_ADDRESS", bus.address().toStdString()}};
        vormelo = ChildProcess::spawn(options);
        ASSERT_TRUE(vormelo);
    }
    // The bus name of the item Vormelo registered as the `count`th registration.
    std::optional<QString> waitForRegistration(std::size_t count = 1) {
        // Stays empty when the wait runs out, so the caller can print the log. `count` starts at
        // 1: 2 reads all[1], and 0 would wrap around.
        std::optional<QString> service;
        waitUntil([&] {
            const auto all = watcher.registrations();
            if (all.size() >= count)
                service = all[count - 1];
            return service.has_value();
        });
        return service;
    }

    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& member, const QVariantList& arguments = {}) {
        auto message = QDBusMessage::createMethodCall(service, path, interface, member);
        message.setArguments(arguments);
        // Blocks the calling thread for up to 10 seconds without running its event loop; a timeout
        // comes back as an error message, not as a reply.
        return host.call(message, QDBus::Block, 10000);
    }
    QVariant itemProperty(const QString& service, const QString& name) {
        const auto reply = call(service, itemPath, propertiesInterface, QStringLiteral("Get"),
                                {itemInterface, name});
        // EXPECT, because ASSERT can only be used in functions that return void. After a failure
        // the caller gets an invalid QVariant.
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (reply.arguments().isEmpty())
            return {};
        return reply.arguments().front().value<QDBusVariant>().variant();
    }
    std::optional<MenuItem> layout(const QString& service, const QString& menuPath) {
        // Asks from the root (id 0), at every depth (-1) and for all properties (empty list). The
        // reply holds a revision number and then the layout, hence the two arguments checked
        // below.
        const auto reply = call(service, menuPath, menuInterface, QStringLiteral("GetLayout"),
                                {0, -1, QStringList{}});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (reply.arguments().size() != 2)
            return std::nullopt;
        return readMenuItem(reply.arguments()[1].value<QDBusArgument>());
    }
    // What a host does before it shows the menu, then the menu it shows.
    std::optional<MenuItem> openMenu(const QString& service, const QString& menuPath) {
        // Gives the item the chance to bring its menu up to date before the layout is read; 0 is
        // the root menu.
        const auto shown =
            call(service, menuPath, menuInterface, QStringLiteral("AboutToShow"), {0});
        EXPECT_EQ(shown.type(), QDBusMessage::ReplyMessage) << shown.errorMessage().toStdString();
        return layout(service, menuPath);
    }
    void click(const QString& service, const QString& menuPath, int id) {
        // The argument types must give the signature isvu: the data is wrapped to travel as a
        // variant, and the timestamp is 0u because a plain 0 would be sent as a signed integer.
        // The reply confirms only that the event was taken, so tests poll for its effect.
        const auto reply =
            call(service, menuPath, menuInterface, QStringLiteral("Event"),
                 {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    std::string status() {
        // Runs the binary a second time as a command; an empty string means it could not be run,
        // which no expected text matches.
        const auto result = desktop().run({VORMELO_BINARY_PATH, "status"});
        return result ? result->output : std::string();
    }

    // A separator becomes an empty string, so one comparison checks both the texts and where the
    // groups are divided.
    static std::vector<QString> labels(const MenuItem& menu) {
        std::vector<QString> result;
        for (const MenuItem& item : menu.children)
            result.push_back(item.separator() ? QString() : item.label());
        return result;
    }
    // The pointer leads into `menu` and is valid only until that menu is assigned anew. Only the
    // top level is searched, and null means no such label.
    static const MenuItem* itemLabelled(const MenuItem& menu, const QString& label) {
        for (const MenuItem& item : menu.children) {
            if (!item.separator() && item.label() == label)
                return &item;
        }
        return nullptr;
    }

    // Declared first and so destroyed last, after the connections made on it.
    PrivateMessageBus bus;
    // QDBusConnection has no default constructor; the empty name stands for a connection that is
    // not open until SetUp assigns the real one.
    QDBusConnection host{QString()};
    QDBusConnection watcherConnection{QString()};
    Watcher watcher;
    QThread watcherThread;
};

TEST_F(StatusNotifierTest, TheItemExportsTheMenuWithTheProjectsAndItsPauseItemWorks) {
    auto state = settingsWithRules();
    // Makes the second project active, so the check mark expected below sits on row 1 and not on
    // the first row.
    state.activeProjectID = state.projects[1].id;  // Development
    ASSERT_FALSE(StateStore(settingsPath).save(state));
    startVormeloOnTheBus();
    const auto service = waitForRegistration();
    ASSERT_TRUE(service) << "Vormelo registered no item with the watcher; the log:\n"
                         << readFile(logPath);

    const auto menuPath = itemProperty(*service, QStringLiteral("Menu")).value<QDBusObjectPath>();
    ASSERT_NE(menuPath.path(), QStringLiteral("/NO_DBUSMENU")) << "the item has no menu";
    // A failed property read gives an empty path, which would pass the check above.
    ASSERT_FALSE(menuPath.path().isEmpty());

    auto menu = openMenu(*service, menuPath.path());
    ASSERT_TRUE(menu);
    const std::vector<QString> running{"Personal", "Development",       "Design",
                                       "",         "Show Projects",     "Settings…",
                                       "",         "Pause arrangement", "Restore hidden windows",
                                       "",         "Quit Vormelo"};
    EXPECT_EQ(labels(*menu), running);
    // Fatal, because the lines below index the children directly.
    ASSERT_EQ(menu->children.size(), running.size());
    EXPECT_EQ(menu->children[0].toggleState(), 0);
    EXPECT_EQ(menu->children[1].toggleState(), 1) << "the active project is checked";
    EXPECT_EQ(menu->children[2].toggleState(), 0);
    EXPECT_EQ(menu->children[4].toggleState(), -1) << "commands carry no check mark";

    const MenuItem* pause = itemLabelled(*menu, QStringLiteral("Pause arrangement"));
    ASSERT_NE(pause, nullptr);
    click(*service, menuPath.path(), pause->id);
    EXPECT_TRUE(waitUntil([&] {
        return status().find("(arrangement paused)") != std::string::npos;
    })) << status();

    menu = openMenu(*service, menuPath.path());
    ASSERT_TRUE(menu);
    auto paused = running;
    // Row 7, counting from 0 with the separators at 3 and 6 included: pausing changes this one
    // label and leaves the order alone.
    paused[7] = "Resume arrangement";
    EXPECT_EQ(labels(*menu), paused);

    // A project chosen in the tray menu is the active one at once.
    const MenuItem* design = itemLabelled(*menu, QStringLiteral("Design"));
    ASSERT_NE(design, nullptr);
    click(*service, menuPath.path(), design->id);
    // Must be found at position 0: the status has to begin with the active project, not just
    // mention it.
    EXPECT_TRUE(waitUntil([&] { return status().find("Active project: Design") == 0; }))
        << status();
    menu = openMenu(*service, menuPath.path());
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->children.size(), running.size());
    EXPECT_EQ(menu->children[1].toggleState(), 0);
    EXPECT_EQ(menu->children[2].toggleState(), 1);
}

TEST_F(StatusNotifierTest, TheItemRegistersAgainWhenTheTrayHostComesBack) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    startVormeloOnTheBus();
    const auto first = waitForRegistration();
    ASSERT_TRUE(first) << readFile(logPath);

    stopWatcher();
    startWatcher();
    // The list still holds the registration from before the restart, so the new one is number 2.
    const auto again = waitForRegistration(2);
    ASSERT_TRUE(again) << "no new registration after the host came back; the log:\n"
                       << readFile(logPath);
    // An equal name shows that the running item registered again, not a new one under another
    // name.
    EXPECT_EQ(*again, *first) << "the same item";
    const auto menuPath = itemProperty(*again, QStringLiteral("Menu")).value<QDBusObjectPath>();
    EXPECT_NE(menuPath.path(), QStringLiteral("/NO_DBUSMENU"));
}

// A host that gets a left click calls Activate on the item; the click's press went to the
// host's panel, outside the board, and Vormelo hears of it there too, on another connection and
// maybe later. Each click toggles the board, whichever Vormelo handles first.
TEST_F(StatusNotifierTest, ALeftClickOnTheItemTogglesTheBoard) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    startVormeloOnTheBus();
    const auto service = waitForRegistration();
    ASSERT_TRUE(service) << readFile(logPath);
    const ShellDriver shell(desktop());
    const auto board = shell.waitForVisibleWindow("Vormelo Projects");
    ASSERT_TRUE(board) << readFile(logPath);
    // The first step expects a click to hide the board, so it must start from a board that is
    // completely shown.
    ASSERT_TRUE(waitUntil([&] { return shell.fullyOpaque(*board); }));
    auto pointer = testing::XTestPointer::open(desktop().display());
    ASSERT_TRUE(pointer);
    // Counts the log's dismissal lines instead of looking for one, because the log keeps those of
    // earlier steps.
    const auto dismissals = [&] {
        const std::string log = readFile(logPath);
        std::size_t count = 0;
        for (auto at = log.find("Vormelo UI outside dismissal"); at != std::string::npos;
             at = log.find("Vormelo UI outside dismissal", at + 1)) {
            ++count;
        }
        return count;
    };

    // `pressHandledFirst` makes the step wait for the dismissal in the log before it sends
    // Activate; `shown` is the state the board must end in.
    struct Step {
        const char* what;
        bool pressHandledFirst;
        bool shown;
    };
    // The steps build on each other from a visible board: hidden, shown, hidden, shown. In the
    // first, the press alone has already closed the board, and an Activate that simply toggled
    // would open it again.
    const Step steps[] = {
        {"hidden: the press closed it, the report keeps it closed", true, false},
        {"shown", false, true},
        {"hidden: the report may come before the press", false, false},
        {"shown again", false, true},
    };
    // Where a panel's icon would be: the top right corner, away from the board.
    const int x = 1900, y = 10;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Taken before the press; counted afterwards, a quickly handled press would already be
        // included and the wait would never see an increase.
        const std::size_t before = dismissals();
        ASSERT_TRUE(pointer->move(x, y));
        ASSERT_TRUE(pointer->press());
        ASSERT_TRUE(pointer->release());
        if (step.pressHandledFirst) {
            ASSERT_TRUE(waitUntil([&] { return dismissals() > before; }))
                << "the press did not reach Vormelo; the log:\n"
                << readFile(logPath);
        }
        // Vormelo has handled the report once it answers.
        const auto activated =
            call(*service, itemPath, itemInterface, QStringLiteral("Activate"), {x, y});
        ASSERT_EQ(activated.type(), QDBusMessage::ReplyMessage)
            << activated.errorMessage().toStdString();
        // Waiting for full opacity as well lets the next step click on a settled board, not one
        // still fading in.
        if (step.shown) {
            EXPECT_TRUE(waitUntil([&] {
                return shell.viewable(*board) && shell.fullyOpaque(*board);
            })) << "the log:\n"
                << readFile(logPath);
        } else {
            EXPECT_TRUE(waitUntil([&] { return !shell.viewable(*board); })) << "the log:\n"
                                                                            << readFile(logPath);
        }
        // The press may be handled after the report, so the state just reached could still flip.
        // The round trip gives late events time to arrive before the board is checked once more.
        desktop().windowManagerRoundTrip();
        EXPECT_EQ(shell.viewable(*board), step.shown) << "the click undid itself";
    }
}

}  // namespace
}  // namespace vormelo::desktop
