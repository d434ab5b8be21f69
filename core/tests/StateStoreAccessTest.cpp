// What the store does when something other than the user's own regular file stands at the
// settings path: it never waits, never reads without bound, never uses another user's folder or
// file, and leaves whatever it refused exactly as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>

#include "core/StateCodec.h"
#include "core/StateStore.h"
#include "core/tests/StateFixtures.h"
#include "core/tests/StoreTestSupport.h"

namespace vormelo {
namespace {

namespace fs = std::filesystem;
using testing::filesIn;
using testing::modeOf;
using testing::readFile;
using testing::writeFile;

// chown takes the number, so no such account has to exist. The expected messages below spell out
// 65534, so they have to change with it.
constexpr uid_t nobody = 65534;

// Everything lstat and stat say about a path that a load could have changed.
struct PathFacts {
    bool exists = false;
    mode_t linkMode = 0, targetMode = 0;
    uid_t linkOwner = 0, targetOwner = 0;
    off_t size = 0;
    std::string linkTarget;
    // The defaulted comparison takes in each member, so a fact added above is compared without
    // further code.
    bool operator==(const PathFacts&) const = default;
};

// lstat describes the path itself and stat what it leads to, so a link's owner and its target's
// owner are recorded apart. Neither call opens the path, so this cannot hang on a FIFO. A missing
// path gives the default values.
PathFacts factsOf(const fs::path& path) {
    PathFacts facts;
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0)
        return facts;
    facts.exists = true;
    facts.linkMode = link.st_mode;
    facts.linkOwner = link.st_uid;
    if (S_ISLNK(link.st_mode))
        facts.linkTarget = fs::read_symlink(path).string();
    struct stat target {};
    // A dangling link is no error: it exists, but its target fields stay zero.
    if (::stat(path.c_str(), &target) == 0) {
        facts.targetMode = target.st_mode;
        facts.targetOwner = target.st_uid;
        // Only a regular file's size is kept; what other kinds report depends on the file system.
        facts.size = S_ISREG(target.st_mode) ? target.st_size : 0;
    }
    return facts;
}

std::string validBytes() {
    return encodeState(fixtures::sampleState()).value();
}

class StateStoreAccessTest : public testing::StoreFolderTest {
protected:
    fs::path folder() const { return url.parent_path(); }

    // A fresh settings folder (mode 0777) holding a valid settings file (mode 0644): everything
    // a successful repairing load would change.
    void makeOpenSettings() {
        // An earlier case may have left links or files of another user. remove_all deletes a link
        // but not what it leads to, so the elsewhere folder has to be cleared separately.
        fs::remove_all(root / "data");
        fs::remove_all(root / "elsewhere");
        fs::create_directories(folder());
        fs::create_directories(root / "elsewhere");
        // The mode is set after creation because the umask cuts the mode a new folder or file
        // gets, while chmod sets it exactly.
        ASSERT_EQ(::chmod(folder().c_str(), 0777), 0);
        writeFile(url, validBytes());
        ASSERT_EQ(::chmod(url.c_str(), 0644), 0);
    }

    // The load, which must come back within a generous deadline; a FIFO it hangs on is
    // opened for writing once the deadline passed, so the test ends either way.
    Result<LoadedState, StoreError> loadPromptly() {
        // The load runs on its own thread so that this one can keep the time.
        auto pending =
            std::async(std::launch::async, [this] { return StateStore(url).loadRepairing(); });
        if (pending.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the load did not come back";
            // Opening a FIFO for writing releases a reader stuck in open, and closing it again
            // gives that reader end of file. O_NONBLOCK keeps this call from hanging in turn: with
            // no reader, it fails at once.
            const int writer = ::open(url.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        // get() waits without a limit, and so would the destructor of a future from std::async. A
        // stuck load therefore has to be released before this point.
        return pending.get();
    }
};

// Making another user's files needs root.
#define REQUIRE_ROOT()    \
    if (::geteuid() != 0) \
    GTEST_SKIP() << "making another user's files needs root"

void makeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array. Strictly less leaves room for the terminating zero that
    // strcpy adds.
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    // bind creates the socket's entry in the file system, and closing the descriptor does not
    // remove it, so it is still there when the load runs.
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// Each case puts another kind of entry at the settings path and expects a read error with the
// exact reason. Opening the FIFO could wait forever for a writer, and /dev/zero never ends, so the
// kind has to be settled before any reading.
TEST_F(StateStoreAccessTest, OnlyARegularFileWithinTheCapIsRead) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    } cases[] = {
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "it is a FIFO, not a regular file"},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "it is a character device, not a regular file"},
        {"character device",
         [](const fs::path& p) {
             // Containers may forbid mknod even to root; /dev/null is a character device too.
             if (::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0)
                 fs::create_symlink("/dev/null", p);
         },
         "it is a character device, not a regular file"},
        {"folder", [](const fs::path& p) { fs::create_directory(p); },
         "it is a folder, not a regular file"},
        {"socket", makeSocket, "it is a socket, not a regular file"},
        {"file over the cap",
         [](const fs::path& p) {
             writeFile(p, "{");
             // One byte past the cap is the smallest size that must be refused. With the 256 MiB
             // named in the message, that is 268435457 bytes.
             fs::resize_file(p, StateStore::maxFileBytes + 1);  // sparse: costs no disk
         },
         "it is larger than 256 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "data");
        fs::create_directories(folder());
        c.make(url);
        const auto before = factsOf(url);
        // An ASSERT inside make only leaves that function, not this test, so this confirms that
        // the entry was really created.
        ASSERT_TRUE(before.exists);

        const auto loaded = loadPromptly();
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().kind, StoreError::Kind::read);
        EXPECT_EQ(loaded.error().description, "Could not read " + url.string() + ": " + c.reason);
        EXPECT_EQ(factsOf(url), before);
        // The refused entry is still the only one in the folder: it was not moved aside, and no
        // backup or temporary file appeared next to it.
        EXPECT_EQ(filesIn(folder()), std::vector<std::string>{"settings.json"});
    }
}

TEST_F(StateStoreAccessTest, AnotherUsersFolderOrFileIsRefusedAndLeftAlone) {
    // Stands directly in the test body because GTEST_SKIP returns from the function it is used in.
    REQUIRE_ROOT();
    const auto elsewhere = [this] { return root / "elsewhere" / "settings.json"; };
    const struct {
        const char* name;
        std::function<void()> make;
        std::function<std::string()> reason;
    } cases[] = {
        {"folder of another user", [&] { ASSERT_EQ(::chown(folder().c_str(), nobody, -1), 0); },
         [&] {
             return "The settings folder " + folder().string() +
                    " belongs to another user (uid 65534), so Vormelo does not use it.";
         }},
        {"file of another user", [&] { ASSERT_EQ(::chown(url.c_str(), nobody, -1), 0); },
         [&] {
             return "The settings file " + url.string() +
                    " belongs to another user (uid 65534), so Vormelo does not use it.";
         }},
        {"another user's link to the user's file",
         [&] {
             // Moving keeps the file's owner and mode, so only the link differs from a normal
             // setup. lchown changes the link itself; chown would follow it and give away the
             // file.
             fs::rename(url, elsewhere());
             fs::create_symlink(elsewhere(), url);
             ASSERT_EQ(::lchown(url.c_str(), nobody, -1), 0);
         },
         [&] {
             return "The settings file " + url.string() +
                    " is a link that belongs to another user (uid 65534), so Vormelo does not "
                    "use it.";
         }},
        {"the user's link to another user's file",
         [&] {
             fs::rename(url, elsewhere());
             // The reverse of the case above: the link stays the user's own and only its target
             // changes hands, so checking the link's owner alone would not be enough.
             ASSERT_EQ(::chown(elsewhere().c_str(), nobody, -1), 0);
             fs::create_symlink(elsewhere(), url);
         },
         [&] {
             return "The settings file " + url.string() +
                    " leads to a file that belongs to another user (uid 65534), so Vormelo does "
                    "not use it.";
         }},
        {"another user's link in place of the folder",
         [&] {
             // fs::remove deletes a folder only when it is empty, so the file has to move out
             // first. The link then leads to a folder and a file that the user owns, which leaves
             // the link's owner as the only ground for refusal.
             fs::rename(url, elsewhere());
             fs::remove(folder());
             fs::create_symlink(root / "elsewhere", folder());
             ASSERT_EQ(::lchown(folder().c_str(), nobody, -1), 0);
         },
         [&] {
             return "The settings folder " + folder().string() +
                    " is a link that belongs to another user (uid 65534), so Vormelo does not "
                    "use it.";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings start with modes 0777 and 0644, so a load that repaired before it checked
        // the owner would show up in the facts compared below.
        makeOpenSettings();
        c.make();
        // Recorded after make, because make itself changes owners and links.
        const auto folderBefore = factsOf(folder());
        const auto fileBefore = factsOf(url);

        const auto loaded = loadPromptly();
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().kind, StoreError::Kind::foreign);
        EXPECT_EQ(loaded.error().description, c.reason());
        EXPECT_EQ(factsOf(folder()), folderBefore) << "not repaired, not changed";
        EXPECT_EQ(factsOf(url), fileBefore);
        // The test runs as root here, so it can read the file whoever owns it.
        EXPECT_EQ(readFile(url), validBytes());
    }
}

TEST_F(StateStoreAccessTest, TheUsersOwnOpenFolderAndFileAreMadePrivateAndSaidSo) {
    makeOpenSettings();
    // The plain load comes first; after the repairing one, both modes would already be private and
    // there would be nothing to tell the two apart.
    const auto plain = StateStore(url).load();
    ASSERT_TRUE(plain) << plain.error().description;
    EXPECT_EQ(modeOf(folder()), 0777u) << "a plain load changes nothing";
    EXPECT_EQ(modeOf(url), 0644u);

    const auto loaded = StateStore(url).loadRepairing();
    ASSERT_TRUE(loaded) << loaded.error().description;
    EXPECT_EQ(loaded.value().state, fixtures::sampleState());
    // The order is part of the check: folder first, then file, each with the mode it had before.
    EXPECT_EQ(loaded.value().repairs,
              (std::vector<std::string>{
                  "The settings folder " + folder().string() +
                      " was open to other users (mode 0777); it is now private (0700).",
                  "The settings file " + url.string() +
                      " was open to other users (mode 0644); it is now private (0600)."}));
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(modeOf(url), 0600u);
    EXPECT_EQ(readFile(url), validBytes());

    // A repair is reported only when something was changed, so the second load has nothing to say.
    const auto again = StateStore(url).loadRepairing();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again.value().repairs.empty());
}

TEST_F(StateStoreAccessTest, AnOpenFolderWithoutAFileIsMadePrivate) {
    fs::create_directories(folder());
    ASSERT_EQ(::chmod(folder().c_str(), 0777), 0);
    const auto loaded = StateStore(url).loadRepairing();
    ASSERT_TRUE(loaded) << loaded.error().description;
    // A missing file is not an error: the load gives the default state with its three projects,
    // while the folder is still repaired. The last check shows that loading does not create the
    // file.
    EXPECT_EQ(loaded.value().state.projects.size(), 3u) << "the first-start state";
    ASSERT_EQ(loaded.value().repairs.size(), 1u);
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_TRUE(filesIn(folder()).empty());
}

// Dotfile managers link the settings file (or its folder) into place; links the user owns to
// what the user owns keep working.
TEST_F(StateStoreAccessTest, TheUsersOwnLinksAreFollowed) {
    const auto kept = root / "dotfiles" / "vormelo";
    fs::create_directories(kept);
    // Folder and file get private modes up front, so that a load through the links finds nothing
    // to repair.
    ASSERT_EQ(::chmod(kept.c_str(), 0700), 0);
    writeFile(kept / "settings.json", validBytes());
    ASSERT_EQ(::chmod((kept / "settings.json").c_str(), 0600), 0);

    fs::create_directories(folder());
    fs::create_symlink(kept / "settings.json", url);
    auto loaded = StateStore(url).loadRepairing();
    ASSERT_TRUE(loaded) << loaded.error().description;
    EXPECT_EQ(loaded.value().state, fixtures::sampleState());

    // Deletes the folder and the link in it but not the linked file, which frees the path for a
    // link to the whole folder.
    fs::remove_all(folder());
    fs::create_directory_symlink(kept, folder());
    loaded = StateStore(url).loadRepairing();
    ASSERT_TRUE(loaded) << loaded.error().description;
    EXPECT_EQ(loaded.value().state, fixtures::sampleState());
    // Checked only in this half: the folder made for the first half got its mode from the umask
    // and may have needed a repair.
    EXPECT_TRUE(loaded.value().repairs.empty());
}

TEST_F(StateStoreAccessTest, SaveWritesOnlyIntoTheUsersOwnFolder) {
    REQUIRE_ROOT();
    const auto target = root / "elsewhere";
    const struct {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"folder of another user",
         [&] {
             fs::create_directories(folder());
             ASSERT_EQ(::chown(folder().c_str(), nobody, -1), 0);
         },
         " belongs to another user (uid 65534)"},
        {"another user's link in place of the folder",
         [&] {
             // Only the parent is created, because the folder's own path has to be free for the
             // link.
             fs::create_directories(folder().parent_path());
             fs::create_directory_symlink(target, folder());
             ASSERT_EQ(::lchown(folder().c_str(), nobody, -1), 0);
         },
         " is a link that belongs to another user (uid 65534)"},
        {"the user's link to another user's folder",
         [&] {
             fs::create_directories(folder().parent_path());
             fs::create_directory_symlink(target, folder());
             ASSERT_EQ(::chown(target.c_str(), nobody, -1), 0);
         },
         " leads to a folder that belongs to another user (uid 65534)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both trees are rebuilt for each case, so ownership given away in one case cannot cause
        // the refusal in another.
        fs::remove_all(root / "data");
        fs::remove_all(target);
        fs::create_directories(target);
        c.make();
        const auto error = StateStore(url).save(fixtures::sampleState());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, StoreError::Kind::foreign);
        EXPECT_EQ(error->description, "The settings folder " + folder().string() + c.reason +
                                          ", so Vormelo does not use it.");
        EXPECT_TRUE(filesIn(target).empty()) << "nothing written through the link";
        // symlink_status does not follow links, so this holds only where the folder is a real one.
        // For the linked cases, the check on target has already covered where a write would land.
        if (fs::is_directory(fs::symlink_status(folder()))) {
            EXPECT_TRUE(filesIn(folder()).empty());
        }
    }
}

TEST_F(StateStoreAccessTest, SaveMakesTheUsersOpenFolderPrivate) {
    fs::create_directories(folder());
    ASSERT_EQ(::chmod(folder().c_str(), 0777), 0);
    // save returns an error or nothing, so a false result means success.
    ASSERT_FALSE(StateStore(url).save(fixtures::sampleState()));
    EXPECT_EQ(modeOf(folder()), 0700u);
    // No file existed before, so 0600 is the mode the save itself gives a new file, not a repair
    // of an old one.
    EXPECT_EQ(modeOf(url), 0600u);
    EXPECT_EQ(readFile(url), validBytes());
}

}  // namespace
}  // namespace vormelo
