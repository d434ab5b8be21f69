// The single-instance socket: where it lives, what it is called, and whom it talks to. Runs on a
// private folder standing in for XDG_RUNTIME_DIR, TMPDIR and XDG_CACHE_HOME; the cases with a
// process of another user need root (fork, then setuid to nobody).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/DisplayKey.h"
#include "app/SingleInstance.h"
#include "app/SocketFolder.h"

// Failures show paths as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace vormelo {
namespace {

namespace fs = std::filesystem;

// Serves as both user and group id; the number also appears in the expected messages.
constexpr uid_t nobody = 65534;

mode_t modeOf(const fs::path& path) {
    // lstat looks at a link itself, not at its target. The mask drops the file type: 040700
    // becomes 0700. After a failed call the result is 0, with the failure recorded.
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

uid_t ownerOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_uid;
}

void makeFolder(const fs::path& path, mode_t mode) {
    // mkdir fails when the path exists, so callers remove what an earlier case left there.
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;  // beyond the umask
}

std::optional<sockaddr_un> socketAddress(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // The path needs room for its final zero, which comes from the zeroed struct, so a path that
    // exactly fills sun_path is refused as well.
    if (encoded.size() >= qsizetype(sizeof address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    return address;
}

// A process of user nobody listening on `path` (bound while still root, so in a folder only root
// can enter). With `giveFileAway` the socket file belongs to nobody too. Ends with the object.
class ForeignListener {
public:
    // Two pipes tie the processes together: the child sends one byte through `ready` once it
    // listens, and lives for as long as this side keeps its end of `hold` open. Gives nothing when
    // any step fails.
    static std::optional<ForeignListener> start(const QString& path, bool giveFileAway) {
        // Worked out before the fork, so that the child has only system calls to make.
        const auto address = socketAddress(path);
        int ready[2];
        int hold[2];
        if (!address || ::pipe(ready) != 0 || ::pipe(hold) != 0)
            return std::nullopt;
        const pid_t pid = ::fork();
        // The child has to close its own copy of hold[1]; otherwise its read below would never see
        // the end of the pipe and the process would not finish.
        if (pid == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 ||
                ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
                ::_exit(1);
            // Giving the file away needs root, as do the changes of group and user below, so it
            // comes first. The group is changed before the user, because afterwards the process
            // would lack the right to do it.
            if (giveFileAway && ::chown(address->sun_path, nobody, nobody) != 0)
                ::_exit(2);
            // The listening credentials are the ones a caller sees through SO_PEERCRED.
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0 || ::listen(fd, 8) != 0)
                ::_exit(3);
            char signal = 'x';
            // Sent only after listen has succeeded, so the test cannot connect too early.
            if (::write(ready[1], &signal, 1) != 1)
                ::_exit(4);
            // Until the test closes its end.
            while (::read(hold[0], &signal, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        char signal = 0;
        // If the child exits early, the last write end of `ready` closes and read returns 0
        // instead of blocking.
        const bool listening = pid > 0 && ::read(ready[0], &signal, 1) == 1;
        ::close(ready[0]);
        // Built before the result is checked, so that on failure too the destructor closes the
        // pipe and collects the child.
        ForeignListener listener(pid, hold[1]);
        if (!listening)
            return std::nullopt;
        return listener;
    }
    // The source is left with -1 in both members, so its destructor neither ends the child nor
    // waits for it.
    ForeignListener(ForeignListener&& other) noexcept
        : pid_(std::exchange(other.pid_, -1)), hold_(std::exchange(other.hold_, -1)) {}
    ForeignListener& operator=(ForeignListener&&) = delete;
    ~ForeignListener() {
        // Closing comes first: it ends the child's read and so the child. Waiting first would
        // block forever.
        if (hold_ >= 0)
            ::close(hold_);
        // The check matters because waitpid with -1 would wait for any child of the test.
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }

private:
    ForeignListener(pid_t pid, int hold) : pid_(pid), hold_(hold) {}
    pid_t pid_;
    int hold_;
};

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds
        // the real name.
        std::string pattern = (fs::temp_directory_path() / "vormelo-instance-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        runtime = folder / "runtime";
        temp = folder / "tmp";
        // Only named here, not created: code that falls back to the cache has to make it itself.
        cache = folder / "cache";
        makeFolder(runtime, 0700);
        makeFolder(temp, 0755);
        // An unset variable is stored as empty optional, apart from one set to an empty text, so
        // that TearDown can restore either.
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME", "DISPLAY"})
            saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                                     : std::nullopt);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
        qputenv("TMPDIR", QByteArray::fromStdString(temp.string()));
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.string()));
        // A fixed display makes ":7" the expected key on every machine. No X server has to answer
        // there.
        qputenv("DISPLAY", ":7");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
        // With an error code, a failed cleanup does not throw out of TearDown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // For user 1000 and key ":7" the file name is "vormelo-1000-:7.socket".
    QString expectedSocket(const fs::path& in, const QString& key) const {
        return QString::fromStdString(in.string()) + "/vormelo-" + QString::number(::getuid()) +
               "-" + key + ".socket";
    }
    // The folder used when the runtime folder is not acceptable, for example "vormelo-1000" below
    // the temporary folder.
    fs::path ourTempFolder() const { return temp / ("vormelo-" + std::to_string(::getuid())); }

    fs::path folder, runtime, temp, cache;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
};

// --- The socket's name

TEST_F(SingleInstanceTest, EverySpellingOfADisplayGetsThatDisplaysSocket) {
    // Screens of one display share a socket, so ":12.3" becomes ":12". Protocol and unix prefixes
    // are dropped and host names are lower-cased, but "localhost:10" keeps its host and so stays
    // apart from ":10".
    const struct {
        const char* display;
        const char* key;
    } cases[] = {
        {":0", ":0"},
        {":0.0", ":0"},
        {":0.1", ":0"},
        {"unix:0", ":0"},
        {"unix/:0", ":0"},
        {":12.3", ":12"},
        {"localhost:10.0", "localhost:10"},
        {"Host.Example:3", "host.example:3"},
        {"tcp/host:1", "host:1"},
        // Not parsable: still one safe name each, without slashes.
        {"", "none"},
        {"garbage", "unparsed-garbage"},
        {"/tmp/.X11-unix/X0", "unparsed-_tmp_.X11-unix_X0"},
    };
    for (const auto& row : cases) {
        // Set before the instance is constructed, because its path depends on DISPLAY.
        qputenv("DISPLAY", row.display);
        EXPECT_EQ(SingleInstance().socketPath(), expectedSocket(runtime, row.key)) << row.display;
    }
}

TEST_F(SingleInstanceTest, ALongUnparsableDisplayGetsAShortDistinctName) {
    // The two differ only after 200 equal characters, so merely cutting them to 40 would give the
    // same key twice.
    const QString first = QString(200, u'/') + "first";
    const QString second = QString(200, u'/') + "second";
    const QString firstKey = canonicalDisplayKey(first);
    EXPECT_LE(firstKey.size(), 40);
    EXPECT_FALSE(firstKey.contains(u'/'));
    EXPECT_NE(firstKey, canonicalDisplayKey(second));
    // The key must be repeatable, or a second start would look for another socket.
    EXPECT_EQ(firstKey, canonicalDisplayKey(first));
}

// --- The socket's folder

TEST_F(SingleInstanceTest, ARuntimeFolderThatIsNotPrivateIsNotUsed) {
    const struct {
        const char* name;
        // Gets the runtime folder and the folder around it, and spoils one thing about a setup
        // that is otherwise accepted.
        void (*spoil)(const fs::path& runtime, const fs::path& folder);
    } cases[] = {
        {"mode 0777",
         [](const fs::path& r, const fs::path&) { fs::permissions(r, fs::perms::all); }},
        {"mode 0750",
         [](const fs::path& r, const fs::path&) {
             // Others in the group could enter but not write; that is already enough for a
             // refusal.
             fs::permissions(r,
                             fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
         }},
        {"a link to a private folder",
         [](const fs::path& r, const fs::path& f) {
             fs::remove(r);
             fs::create_directory(f / "elsewhere");
             // The target itself is private, so the link is the only reason left to refuse.
             fs::permissions(f / "elsewhere", fs::perms::owner_all);
             fs::create_directory_symlink(f / "elsewhere", r);
         }},
        {"a file",
         [](const fs::path& r, const fs::path&) {
             fs::remove(r);
             std::ofstream(r) << "x";
         }},
        {"relative",
         [](const fs::path&, const fs::path&) { qputenv("XDG_RUNTIME_DIR", "runtime"); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::error_code ignored;
        // Removes a link without following it, which is why its target is removed separately.
        fs::remove_all(runtime, ignored);
        fs::remove_all(folder / "elsewhere", ignored);
        // Removed for each row, so that each one shows the fallback folder being created with the
        // right mode.
        fs::remove_all(ourTempFolder(), ignored);
        makeFolder(runtime, 0700);
        // Set again each time, because a row may spoil the variable instead of the folder.
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
        row.spoil(runtime, folder);

        EXPECT_EQ(SingleInstance().socketPath(), expectedSocket(ourTempFolder(), ":7"));
        EXPECT_EQ(modeOf(ourTempFolder()), 0700u);
        EXPECT_EQ(ownerOf(ourTempFolder()), ::getuid());
    }
}

TEST_F(SingleInstanceTest, ARuntimeFolderOfAnotherUserIsNotUsed) {
    if (::getuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    // The mode stays 0700, so the owner alone decides.
    ASSERT_EQ(::chown(runtime.c_str(), nobody, nobody), 0);
    EXPECT_EQ(SingleInstance().socketPath(), expectedSocket(ourTempFolder(), ":7"));
}

TEST_F(SingleInstanceTest, OurFolderIsMadePrivateAndRefusedWhenSomeoneElseMadeIt) {
    const auto user = ::getuid();
    const QString ourTemp = QString::fromStdString(ourTempFolder().string());
    const QString ourCache =
        QString::fromStdString((cache / ("vormelo-" + std::to_string(user) + "-sockets")).string());
    // `tempUsed` tells whether our folder below the temporary one is taken or the one in the
    // cache. `refusal` is a part of the expected reason and is looked at only when the cache is
    // used. "Ours but open" is accepted because the folder is tightened to 0700, whereas an open
    // runtime folder is passed over.
    const struct {
        const char* name;
        bool needsRoot;
        void (*prepare)(const fs::path& ours, const fs::path& folder);
        bool tempUsed;
        const char* refusal;
    } cases[] = {
        {"missing", false, [](const fs::path&, const fs::path&) {}, true, ""},
        {"ours but open", false,
         [](const fs::path& ours, const fs::path&) { makeFolder(ours, 0777); }, true, ""},
        {"a link", false,
         [](const fs::path& ours, const fs::path& f) {
             makeFolder(f / "elsewhere", 0700);
             fs::create_directory_symlink(f / "elsewhere", ours);
         },
         false, "symbolic link"},
        {"a file", false, [](const fs::path& ours, const fs::path&) { std::ofstream(ours) << "x"; },
         false, "not a folder"},
        {"another user's", true,
         [](const fs::path& ours, const fs::path&) {
             makeFolder(ours, 0700);
             ASSERT_EQ(::chown(ours.c_str(), nobody, nobody), 0);
         },
         false, "belongs to user 65534"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Leaves out just this row; GTEST_SKIP would end the test and drop the others.
        if (row.needsRoot && user != 0)
            continue;
        std::error_code ignored;
        // The cache folder is not removed between rows, so the first refusal creates it and later
        // ones find it already there.
        fs::remove_all(ourTempFolder(), ignored);
        fs::remove_all(folder / "elsewhere", ignored);
        row.prepare(ourTempFolder(), folder);
        // An empty runtime folder makes the choice begin with the temporary one.
        const auto choice = chooseSocketFolder({.runtimeDir = {},
                                                .tempDir = QString::fromStdString(temp.string()),
                                                .cacheDir = QString::fromStdString(cache.string())},
                                               user);

        ASSERT_TRUE(choice.folder);
        EXPECT_EQ(*choice.folder, row.tempUsed ? ourTemp : ourCache);
        EXPECT_EQ(modeOf(choice.folder->toStdString()), 0700u);
        if (!row.tempUsed) {
            // Exactly one: the empty runtime folder is not listed as a refusal.
            ASSERT_EQ(choice.refusals.size(), 1);
            EXPECT_TRUE(choice.refusals[0].startsWith(ourTemp + " is not private: "))
                << choice.refusals[0].toStdString();
            EXPECT_TRUE(choice.refusals[0].contains(row.refusal))
                << choice.refusals[0].toStdString();
        }
    }
}

TEST_F(SingleInstanceTest, AFolderOthersCanRenameIsRefused) {
    // Mode 0777 without the sticky bit lets any user rename or remove entries, whoever owns them.
    makeFolder(folder / "open", 0777);
    const auto folderInOpen = QString::fromStdString((folder / "open" / "ours").string());
    const auto result = privateFolder(folderInOpen, ::getuid(), FolderOwnership::ours);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().contains("others may rename it")) << result.error().toStdString();
    // The parent is judged before anything is created in it.
    EXPECT_FALSE(fs::exists(folder / "open" / "ours"));
}

TEST_F(SingleInstanceTest, WithNoPrivateFolderItRunsWithoutTheCheck) {
    // Each of the three candidates is spoiled in turn: the runtime folder by its mode, the
    // temporary one by a file under our name, and the cache by a parent that others can write to.
    fs::permissions(runtime, fs::perms::all);
    std::ofstream(ourTempFolder()) << "x";
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((folder / "open").string()));
    makeFolder(folder / "open", 0777);

    SingleInstance instance;
    // An empty path tells that there is no socket at all.
    EXPECT_TRUE(instance.socketPath().isEmpty());
    EXPECT_EQ(instance.claim(), SingleInstance::Role::failed);
}

// --- Whom it talks to

TEST_F(SingleInstanceTest, AStaleSocketIsReplaced) {
    // Constructing an instance does not claim the socket, so its path can be used to prepare the
    // scene first.
    SingleInstance first;
    const auto address = socketAddress(first.socketPath());
    ASSERT_TRUE(address);
    {
        // Bound and never listened on: what a crashed instance leaves behind.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // bind creates the file and close does not remove it, so the path exists but nobody
        // answers there.
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address), 0);
        ::close(fd);
    }
    ASSERT_TRUE(fs::exists(address->sun_path));

    EXPECT_EQ(first.claim(), SingleInstance::Role::primary);
    // The spy has to exist before the second start, or the signal could be missed.
    QSignalSpy reopened(&first, &SingleInstance::reopenRequested);
    EXPECT_EQ(SingleInstance().claim(), SingleInstance::Role::secondary);
    // wait runs the event loop, in which the first instance reads the request. It counts only
    // signals emitted while it waits.
    EXPECT_TRUE(reopened.wait(10000));
}

TEST_F(SingleInstanceTest, AnotherUsersListenerDoesNotStopTheStart) {
    if (::getuid() != 0)
        GTEST_SKIP() << "a listener of another user needs root";
    SingleInstance first;
    // The listener is another user's, but the file still belongs to this user, which is what
    // allows it to be replaced.
    auto listener = ForeignListener::start(first.socketPath(), false);
    ASSERT_TRUE(listener);

    ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
    // A later start of ours finds us, not the stranger.
    QSignalSpy reopened(&first, &SingleInstance::reopenRequested);
    EXPECT_EQ(SingleInstance().claim(), SingleInstance::Role::secondary);
    EXPECT_TRUE(reopened.wait(10000));
}

TEST_F(SingleInstanceTest, ASocketFileOfAnotherUserIsLeftAlone) {
    if (::getuid() != 0)
        GTEST_SKIP() << "a socket of another user needs root";
    QStringList lines;
    // Keeps the normal path and user and replaces only the log.
    auto setup = singleInstanceSetup();
    setup.log = [&](const QString& line) { lines.push_back(line); };
    SingleInstance instance(setup);
    // Here the file changes owner as well, and that turns the result from primary into failed.
    auto listener = ForeignListener::start(instance.socketPath(), true);
    ASSERT_TRUE(listener);

    EXPECT_EQ(instance.claim(), SingleInstance::Role::failed) << "runs, without the check";
    EXPECT_EQ(ownerOf(instance.socketPath().toStdString()), nobody);
    // The listener is judged first, then the file. One arg call fills in both places marked %1.
    EXPECT_EQ(lines.join('\n').toStdString(),
              (QString("user 65534 listens on %1, not this user; starting anyway\n"
                       "%1 is not a socket of this user; leaving it alone")
                   .arg(instance.socketPath()))
                  .toStdString());
}

// Without root: an instance set up for another user sees this process as the stranger.
TEST_F(SingleInstanceTest, CallersOfAnotherUserAreTurnedAway) {
    // Declared before the instance, whose log function refers to it.
    QStringList lines;
    const QString path = QString::fromStdString((runtime / "stranger.socket").string());
    SingleInstance primary({.socketPath = path,
                            .user = ::getuid() + 1,
                            .log = [&](const QString& line) { lines.push_back(line); }});
    // Nothing exists at the path yet, so the claim meets no listener to compare with.
    ASSERT_EQ(primary.claim(), SingleInstance::Role::primary);
    QSignalSpy reopened(&primary, &SingleInstance::reopenRequested);

    QLocalSocket caller;
    caller.connectToServer(path);
    ASSERT_TRUE(caller.waitForConnected(10000));
    caller.write("reopen\n");
    // Turned away before it is heard: the server closes the connection.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return caller.state() == QLocalSocket::UnconnectedState; }, 10000));
    EXPECT_EQ(lines,
              QStringList{QString("Ignoring a caller of user %1 on %2").arg(::getuid()).arg(path)});
    // Another round, so that a request still waiting would show up in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(reopened.count(), 0);
}

TEST_F(SingleInstanceTest, AListenerOfAnotherUserIsNotHandedOverTo) {
    SingleInstance running;
    ASSERT_EQ(running.claim(), SingleInstance::Role::primary);
    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);

    QStringList lines;
    // Both instances share one path and differ only in the user they expect there.
    SingleInstance stranger({.socketPath = running.socketPath(),
                             .user = ::getuid() + 1,
                             .log = [&](const QString& line) { lines.push_back(line); }});
    EXPECT_EQ(stranger.claim(), SingleInstance::Role::failed) << "runs, without the check";
    // value gives an empty text when nothing was logged, so the comparison fails instead of
    // reading past the end. Later lines are not compared.
    EXPECT_EQ(lines.value(0), QString("user %1 listens on %2, not this user; starting anyway")
                                  .arg(::getuid())
                                  .arg(running.socketPath()));
    // The running instance's socket stays, and a start of its own user still reaches it.
    EXPECT_EQ(SingleInstance().claim(), SingleInstance::Role::secondary);
    EXPECT_TRUE(reopened.wait(10000));
    // The one request comes from the start of the same user; the stranger's attempt must not have
    // added another.
    EXPECT_EQ(reopened.count(), 1);
}

}  // namespace
}  // namespace vormelo
