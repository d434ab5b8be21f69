// The command line against the real vormelo program on the private desktop: every command goes
// through the running program's own operations, and whatever comes over its socket is checked.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstring>

#include "app/SingleInstance.h"
#include "app/tests/RunningVormelo.h"

VORMELO_DESKTOP_TEST_ENVIRONMENT();

namespace vormelo::desktop {
namespace {

// Sends `request` as it stands over the running program's socket and gives the first answer
// line (empty when none came).
std::string rawRequest(const std::string& request) {
    const auto path = singleInstanceSetup().socketPath.toStdString();
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    std::string answer;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::size_t sent = 0;
        while (sent < request.size()) {
            const auto n =
                ::send(socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;  // the program let go of a caller that sent too much
            sent += static_cast<std::size_t>(n);
        }
        timeval timeout{30, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        char buffer[4096];
        while (answer.find('\n') == std::string::npos) {
            const auto n = ::recv(socket, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(socket);
    return answer.substr(0, answer.find('\n'));
}

QJsonObject jsonOf(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

using CommandLineDesktopTest = RunningVormeloTest;

TEST_F(CommandLineDesktopTest, WithNoRunningVormeloACommandSaysSoAndFails) {
    const auto result = vormeloCommand("switch 2");
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_NE(result.output.find("Vormelo is not running on this display."), std::string::npos)
        << result.output;
}

TEST_F(CommandLineDesktopTest, SwitchListPauseResumeAndQuitGoThroughTheRunningProgram) {
    const auto [editor, viewer] = startWithTheViewerHidden();
    ASSERT_FALSE(HasFailure());

    const auto switched = vormeloCommand("switch design");  // any case
    EXPECT_EQ(switched.exitCode, 0) << switched.output;
    EXPECT_TRUE(waitForState(viewer, normalState)) << readFile(logPath);
    EXPECT_TRUE(waitForState(editor, iconicState));

    const auto list = vormeloCommand("list --json");
    ASSERT_EQ(list.exitCode, 0) << list.output;
    const auto projects = jsonOf(list.output).value("projects").toArray();
    ASSERT_EQ(projects.size(), 3) << list.output;
    const auto design = projects[2].toObject();
    EXPECT_EQ(design.value("name").toString(), "Design");
    EXPECT_TRUE(design.value("active").toBool());
    EXPECT_FALSE(projects[1].toObject().value("active").toBool());
    ASSERT_EQ(design.value("windows").toArray().size(), 1);
    EXPECT_EQ(design.value("windows").toArray()[0].toObject().value("title").toString(), "picture");

    EXPECT_EQ(vormeloCommand("pause").exitCode, 0);
    EXPECT_TRUE(jsonOf(vormeloCommand("status --json").output).value("paused").toBool());
    EXPECT_EQ(vormeloCommand("resume").exitCode, 0);
    EXPECT_FALSE(jsonOf(vormeloCommand("status --json").output).value("paused").toBool());

    EXPECT_EQ(vormeloCommand("switch 2").exitCode, 0);  // by number
    EXPECT_TRUE(waitForState(editor, normalState));
    EXPECT_TRUE(waitForState(viewer, iconicState));

    const auto quit = vormeloCommand("quit");
    EXPECT_EQ(quit.exitCode, 0) << quit.output;
    EXPECT_EQ(vormelo->waitForExit(std::chrono::seconds(20)), 0) << readFile(logPath);
    EXPECT_EQ(wmState(editor), normalState);
    EXPECT_EQ(wmState(viewer), normalState);
}

// `focus` does what a click on a window's row does: the window's project comes back and the
// window gets the focus, by the id `list --json` gives in either spelling.
TEST_F(CommandLineDesktopTest, FocusShowsTheWindowsProjectAndFocusesIt) {
    const auto [editor, viewer] = startWithTheViewerHidden();
    ASSERT_FALSE(HasFailure());
    const auto list = jsonOf(vormeloCommand("list --json").output);
    const auto design = list.value("projects").toArray()[2].toObject();
    const auto id = design.value("windows").toArray()[0].toObject().value("window").toString();
    EXPECT_EQ(id, QStringLiteral("0x") + QString::number(viewer, 16));

    const auto focused = vormeloCommand("focus " + id.toStdString());
    EXPECT_EQ(focused.exitCode, 0) << focused.output;
    // The answer comes once the window manager has made the window active.
    EXPECT_EQ(desktop().activeWindow(), viewer) << focused.output;
    EXPECT_EQ(wmState(viewer), normalState);
    EXPECT_TRUE(waitForState(editor, iconicState));
    EXPECT_TRUE(waitUntil([&] { return desktop().activeWindow() == viewer; }));
    EXPECT_EQ(jsonOf(vormeloCommand("status --json").output).value("activeProject").toString(),
              "Design");

    EXPECT_EQ(vormeloCommand("focus " + std::to_string(editor)).exitCode, 0);  // decimal
    EXPECT_TRUE(waitForState(editor, normalState));
    EXPECT_TRUE(waitUntil([&] { return desktop().activeWindow() == editor; }));

    for (const char* bad : {"0x0", "0x1ffffffff", "12ab", "-5", "0x", "99999999"}) {
        SCOPED_TRACE(bad);
        const auto refused = vormeloCommand(std::string("focus ") + bad);
        EXPECT_EQ(refused.exitCode, 1) << refused.output;
    }
    EXPECT_EQ(desktop().activeWindow(), editor);
}

// A window that takes no keyboard input (ICCCM: input hint false, no WM_TAKE_FOCUS) is never made
// the active one: the command says so instead of claiming that it moved the focus.
TEST_F(CommandLineDesktopTest, FocusSaysSoWhenTheWindowManagerDoesNotFocusTheWindow) {
    ASSERT_FALSE(StateStore(settingsPath).save(settingsWithRules()));
    const auto editor = openWindow("notes", "Editor");
    auto client = TestClient::start({"--title", "picture", "--class", "picture,Viewer",
                                     "--property32", "WM_HINTS", "WM_HINTS", "3,0,1,0,0,0,0,0,0"});
    ASSERT_TRUE(client);
    const auto viewer = client->nextManagedWindow(desktop());
    ASSERT_TRUE(viewer);
    clients.push_back(std::move(*client));
    startVormelo();
    ASSERT_TRUE(waitUntilTracking(2));
    press("ctrl+alt+2");
    ASSERT_TRUE(waitForState(*viewer, iconicState));

    const auto refused = vormeloCommand("focus " + std::to_string(*viewer));
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    char id[16];
    std::snprintf(id, sizeof id, "0x%x", *viewer);
    EXPECT_NE(refused.output.find(std::string("Window ") + id +
                                  " is shown with its project, but the window manager did not "
                                  "focus it."),
              std::string::npos)
        << refused.output;
    EXPECT_NE(desktop().activeWindow(), viewer);
    EXPECT_EQ(wmState(*viewer), normalState) << "shown with its project all the same";
    EXPECT_TRUE(waitForState(editor, iconicState));
}

// Everything that comes over the socket is checked; nothing bad changes anything.
TEST_F(CommandLineDesktopTest, BadRequestsAreAnsweredWithAClearErrorAndChangeNothing) {
    const auto [editor, viewer] = startWithTheViewerHidden();
    ASSERT_FALSE(HasFailure());
    struct Case {
        const char* what;
        std::string request;
        const char* error;
    };
    const Case cases[] = {
        {"not JSON", "switch 2\n", "The request is not a JSON object."},
        {"another protocol version",
         R"({"vormelo": 2, "command": "quit"})"
         "\n",
         "this Vormelo speaks version 1"},
        {"no version",
         R"({"command": "quit"})"
         "\n",
         "no protocol version"},
        {"an unknown command",
         R"({"vormelo": 1, "command": "format"})"
         "\n",
         "There is no command"},
        {"an unknown project",
         R"({"vormelo": 1, "command": "switch", "arguments": ["Dev"]})"
         "\n",
         "There is no project \"Dev\""},
        {"a number out of range",
         R"({"vormelo": 1, "command": "switch", "arguments": ["13"]})"
         "\n",
         "There is no project"},
        {"control characters",
         "{\"vormelo\": 1, \"command\": \"switch\", \"arguments\": [\"De\\u001bsign\"]}\n",
         "control characters"},
        {"too many arguments",
         R"({"vormelo": 1, "command": "quit", "arguments": ["now"]})"
         "\n",
         "takes 0 arguments"},
        {"a line of 10 MB", std::string(10 * 1024 * 1024, 'x') + "\n", "too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto answer = jsonOf(rawRequest(c.request));
        EXPECT_EQ(answer.value("ok"), QJsonValue(false));
        EXPECT_TRUE(answer.value("error").toString().contains(QString::fromUtf8(c.error)))
            << answer.value("error").toString().toStdString();
    }
    EXPECT_TRUE(vormelo->running()) << readFile(logPath);
    EXPECT_EQ(wmState(editor), normalState);
    EXPECT_EQ(wmState(viewer), iconicState);
    EXPECT_EQ(jsonOf(vormeloCommand("status --json").output).value("activeProject").toString(),
              "Development");
    // The command line checks its own arguments before sending anything.
    EXPECT_EQ(vormeloCommand("switch").exitCode, 2);
    EXPECT_EQ(vormeloCommand("frobnicate").exitCode, 2);
    EXPECT_EQ(vormeloCommand("switch Nowhere").exitCode, 1);
}

// Another user of the machine reaches no Vormelo of this user: its socket lies in a folder only
// this user enters, and the program answers only its own user.
TEST_F(CommandLineDesktopTest, AnotherUserGetsNoAnswer) {
    if (::getuid() != 0)
        GTEST_SKIP() << "only root can run a command as another user";
    startWithTheViewerHidden();
    ASSERT_FALSE(HasFailure());
    const auto result = vormeloCommand("status --json");  // sanity: this user is answered
    ASSERT_EQ(result.exitCode, 0);
    const auto other = runCommand({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                   VORMELO_BINARY_PATH, "quit"},
                                  std::chrono::seconds(30));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->exitCode, 3);
    EXPECT_TRUE(vormelo->running());
}

}  // namespace
}  // namespace vormelo::desktop
