/*
 * Exercises StateStore against real files in a temporary folder: what load returns, what save
 * writes, and what is on disk after a refusal. A save validates the state and encodes it before
 * the file is replaced, so a failure in those two steps leaves the earlier file byte for byte.
 * save answers with an optional error, so ASSERT_FALSE on it means success, whereas a load result
 * is true when it succeeded. The last test works on environment variables instead of files.
 */
#include "core/StateStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/StateCodec.h"
#include "core/tests/StateFixtures.h"
#include "core/tests/StoreTestSupport.h"

namespace vormelo {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using StateStoreTest = testing::StoreFolderTest;
using testing::filesIn;
using testing::modeOf;
using testing::readFile;
using testing::writeFile;

// A missing file is not an error: load hands out a new state with three projects. Loading must not
// create even the outermost folder, "data".
TEST_F(StateStoreTest, MissingFileGivesANewStateAndWritesNothing) {
    const auto loaded = StateStore(url).load();
    ASSERT_TRUE(loaded) << loaded.error().description;
    EXPECT_EQ(loaded.value().projects.size(), 3u);
    EXPECT_EQ(loaded.value().projects[1].name, "Development");
    EXPECT_FALSE(fs::exists(root / "data"));
}

// The fixture only composes the path, so save has to create both "data" and "vormelo" here. Both
// must end up as 0700, not just the innermost one.
TEST_F(StateStoreTest, SaveCreatesPrivateFolderAndFile) {
    ASSERT_FALSE(StateStore(url).save(fixtures::sampleState()));
    EXPECT_EQ(modeOf(url), 0600u);
    EXPECT_EQ(modeOf(url.parent_path()), 0700u);
    EXPECT_EQ(modeOf(url.parent_path().parent_path()), 0700u);
    EXPECT_EQ(filesIn(url.parent_path()), std::vector<std::string>{"settings.json"})
        << "no temporary file is left behind";
}

TEST_F(StateStoreTest, SaveReplacesTheFileAndKeepsItPrivate) {
    fs::create_directories(url.parent_path());
    // The old file starts out readable by others, so the test fails if save carries the mode of
    // the replaced file over to the new one.
    writeFile(url, "old");
    ::chmod(url.c_str(), 0644);
    ASSERT_FALSE(StateStore(url).save(fixtures::sampleState()));
    // This comparison also relies on the fixture being valid already: if validation changed
    // anything in it, the written bytes would differ from a direct encoding.
    EXPECT_EQ(readFile(url), encodeState(fixtures::sampleState()).value());
    EXPECT_EQ(modeOf(url), 0600u);
}

TEST_F(StateStoreTest, LoadSaveLoadRoundTrips) {
    const StateStore store(url);
    auto edited = fixtures::sampleState();
    edited.projects[0].name = "  Personal  ";  // validation trims before writing
    // The gap has an upper limit of 32, so 99 is stored as 32. The loaded state must therefore
    // equal the validated copy, not the edited one.
    edited.settings.gap = 99;
    ASSERT_FALSE(store.save(edited));
    const auto first = store.load();
    ASSERT_TRUE(first) << first.error().description;
    EXPECT_EQ(first.value(), StateStore::validated(edited).value());
    // Saving what was just loaded must give the same bytes, so validation and encoding may not
    // alter a state that has already been through them.
    const auto bytes = readFile(url);
    ASSERT_FALSE(store.save(first.value()));
    EXPECT_EQ(readFile(url), bytes);
    const auto second = store.load();
    ASSERT_TRUE(second);
    EXPECT_EQ(second.value(), first.value());
}

TEST_F(StateStoreTest, SaveRefusesAnInvalidStateAndLeavesTheFile) {
    const StateStore store(url);
    ASSERT_FALSE(store.save(fixtures::sampleState()));
    const auto before = readFile(url);
    auto invalid = fixtures::sampleState();
    // Fills the list up to 13, one more than the 12 allowed. Each added project gets its own
    // identifier, so the count is the rule that is broken.
    while (invalid.projects.size() < 13) {
        invalid.projects.push_back(
            {Identifier::random(), "More", "house", WindowLayout::grid, 0.6});
    }
    const auto error = store.save(invalid);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, StoreError::Kind::invalid);
    EXPECT_EQ(error->description, "Saved settings are invalid: expected 1\u201312 projects");
    EXPECT_EQ(readFile(url), before);
    EXPECT_EQ(filesIn(url.parent_path()), std::vector<std::string>{"settings.json"});
}

TEST_F(StateStoreTest, SaveRefusesNumbersTheFileCannotHold) {
    const StateStore store(url);
    ASSERT_FALSE(store.save(fixtures::sampleState()));
    const auto before = readFile(url);
    auto state = fixtures::sampleState();
    // Validation lets this frame value through, and the encoder refuses it because JSON has no way
    // to write NaN. That is why the kind is encode and not invalid. The fixture's first window
    // must have an originalFrame for this line to work.
    state.windows[0].originalFrame->x = std::numeric_limits<double>::quiet_NaN();
    const auto error = store.save(state);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, StoreError::Kind::encode);
    EXPECT_EQ(readFile(url), before);
}

// Every kind of unreadable file fails to load, and its bytes stay exactly as they were.
TEST_F(StateStoreTest, UnreadableFilesAreLeftUntouched) {
    // The spoiled cases start from one valid document and change a single member, so a failure can
    // be traced to that member.
    const auto golden = Json::parse(encodeState(fixtures::sampleState()).value());
    // The parameter is a plain function pointer, so the lambdas in the table cannot capture
    // anything. Each call works on its own copy and leaves golden as it was.
    auto spoiled = [&](void (*spoil)(Json&)) {
        Json json = golden;
        spoil(json);
        return json.dump(2);
    };
    // The kind tells the two stages apart: decode for bytes that cannot be turned into a state,
    // invalid for a well-formed state that breaks a validation rule, such as version 2. The text
    // is a part of the description, often the path of the offending member. The binary case gives
    // its length of 3 because the leading zero byte would otherwise end the string at once.
    // 4294967296 is 2^32, which would become 0 if it were cut to 32 bits.
    const struct {
        const char* name;
        std::string bytes;
        StoreError::Kind kind;
        const char* text;
    } cases[] = {
        {"bad JSON", "{\"version\": 1,", StoreError::Kind::decode, "not valid JSON"},
        {"binary", std::string("\x00\xff\xfe", 3), StoreError::Kind::decode, "not valid JSON"},
        {"wrong member type", spoiled([](Json& j) { j["settings"]["ridividazaEnabled"] = 1; }),
         StoreError::Kind::decode, "settings.ridividazaEnabled"},
        {"null in a required member", spoiled([](Json& j) { j["appRules"] = nullptr; }),
         StoreError::Kind::decode, "appRules: is null"},
        {"bad identifier", spoiled([](Json& j) { j["activeProjectID"] = "none"; }),
         StoreError::Kind::decode, "activeProjectID: not a valid identifier"},
        {"unknown layout", spoiled([](Json& j) { j["projects"][1]["layout"] = "tiles"; }),
         StoreError::Kind::decode, "unknown layout"},
        {"missing required member", spoiled([](Json& j) { j["projects"][0].erase("symbol"); }),
         StoreError::Kind::decode, "projects[0].symbol: missing"},
        {"processID outside 32 bits",
         spoiled([](Json& j) { j["windows"][0]["processID"] = 4294967296LL; }),
         StoreError::Kind::decode, "windows[0].processID"},
        {"version 2", spoiled([](Json& j) { j["version"] = 2; }), StoreError::Kind::invalid,
         "Saved settings are invalid: unsupported version"},
        {"no projects", spoiled([](Json& j) { j["projects"] = Json::array(); }),
         StoreError::Kind::invalid, "Saved settings are invalid: expected 1\u201312 projects"},
        {"blank project name", spoiled([](Json& j) { j["projects"][0]["name"] = " "; }),
         StoreError::Kind::invalid,
         "Saved settings are invalid: project name must have 1\u201364 characters"},
    };
    // All cases share one folder and file. Modes and bytes are set again each time, so no case
    // depends on the one before.
    for (const auto& c : cases) {
        fs::create_directories(url.parent_path());
        ::chmod(url.parent_path().c_str(), 0755);
        // Folder and file get looser modes than save gives them, 0755 and 0644 against 0700 and
        // 0600, so a repair of either would show up below.
        writeFile(url, c.bytes);
        ::chmod(url.c_str(), 0644);
        // The repairing load too: a failed load repairs nothing, not even the folder.
        const auto loaded = StateStore(url).loadRepairing();
        // A fatal check, because the lines after it read error(), which needs a failed result. It
        // ends the whole test, not just this case.
        ASSERT_FALSE(loaded) << c.name;
        EXPECT_EQ(loaded.error().kind, c.kind) << c.name;
        EXPECT_NE(loaded.error().description.find(c.text), std::string::npos)
            << c.name << ": " << loaded.error().description;
        EXPECT_EQ(readFile(url), c.bytes) << c.name;
        EXPECT_EQ(modeOf(url), 0644u) << c.name;
        EXPECT_EQ(modeOf(url.parent_path()), 0755u) << c.name;
        // Nothing may appear beside the file either, such as a backup or a temporary file.
        EXPECT_EQ(filesIn(url.parent_path()), std::vector<std::string>{"settings.json"}) << c.name;
    }
}

TEST_F(StateStoreTest, ReportsFilesThatCannotBeOpened) {
    // A folder cannot be read as a file whatever rights the user running the tests has, so this
    // does not depend on permissions.
    fs::create_directories(url);  // a folder where the file should be
    const auto loaded = StateStore(url).load();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind, StoreError::Kind::read);
    EXPECT_NE(loaded.error().description.find(url.string()), std::string::npos);

    const auto saved = StateStore(url).save(fixtures::sampleState());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->kind, StoreError::Kind::write);
    // The failed save must neither remove the folder in its way nor leave a temporary file next to
    // it.
    EXPECT_TRUE(fs::is_directory(url));
    EXPECT_EQ(filesIn(url.parent_path()), std::vector<std::string>{"settings.json"});
}

TEST_F(StateStoreTest, ReportsAFolderThatCannotBeCreated) {
    // The name "data" is taken by a file, so the folders below it cannot be made. save reports
    // this as folder, not write, and keeps that file.
    writeFile(root / "data", "a file where a folder should be");
    const auto saved = StateStore(url).save(fixtures::sampleState());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->kind, StoreError::Kind::folder);
    EXPECT_EQ(readFile(root / "data"), "a file where a folder should be");
}

// Only paths are computed here, so the temporary folder is not needed. The environment belongs to
// the whole process and has to be put back for later tests.
TEST(StateStoreLocationTest, FollowsXdgDataHome) {
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied at once, because setenv and unsetenv may invalidate what getenv returned. Afterwards
    // the two pointers serve only to tell whether the variable was set.
    const std::string data = savedData ? savedData : "";
    const std::string home = savedHome ? savedHome : "";

    ::setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
    // An absolute XDG_DATA_HOME is used as the base folder, and HOME plays no part.
    EXPECT_EQ(StateStore::defaultLocation(), fs::path("/tmp/xdg-data/vormelo/settings.json"));
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("HOME", "/home/someone", 1);
    // A relative XDG_DATA_HOME counts as unset, so the path falls back to .local/share under HOME.
    EXPECT_EQ(StateStore::defaultLocation(),
              fs::path("/home/someone/.local/share/vormelo/settings.json"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(StateStore::defaultLocation(),
              fs::path("/home/someone/.local/share/vormelo/settings.json"));
    ::unsetenv("HOME");
    // With neither variable there is no base folder, and the result is empty instead of a relative
    // path.
    EXPECT_FALSE(StateStore::defaultLocation());

    // Both variables are unset at this point, so one that was missing at the start needs nothing
    // more. The checks above are non-fatal, so this part runs even after one fails.
    if (savedData)
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    if (savedHome)
        ::setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace vormelo
